// What the page tells the shell before it gives back a hidden window's memory: a page that holds
// typed text, an open dialog, a search, a sort or a scroll position is kept; a page at rest is not.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { rowControls } from '../src/main/pages/WordRows';
import type { Word } from '../src/shared/records';
import type { FakeBridge } from './fakeBridge';
import { dialogByTitle, fieldByLabel, renderApp } from './renderApp';

const topics = [{ id: 3, topic: 'food', is_active: true }];
const words: Word[] = [
  { id: 1, word: 'apple', meaning: 'Apfel', topic: 'food', times_shown: 0, last_shown: null, created_at: '2024-01-01 10:00:00' },
];

function prepare(fake: FakeBridge) {
  fake.reply('get_topics', topics);
  fake.reply('get_words', words);
  fake.reply('add_word', null);
  fake.reply('update_settings', null);
  fake.reply('get_settings', { id: 1, interval_minutes: 30, is_active: true });
}

const typeInto = (field: HTMLElement, text: string) => userEvent.setup().type(field, text);
const click = (element: HTMLElement) => userEvent.setup().click(element);
const main = () => document.querySelector('main') as HTMLElement;

interface Case {
  name: string;
  path: string;
  // Waits for the screen, then leaves something on it.
  leave: () => Promise<void>;
}

const cases: Case[] = [
  {
    name: 'a word typed into "Add a Word"',
    path: '/',
    leave: async () => typeInto(fieldByLabel(main(), 'Word'), 'hello'),
  },
  {
    name: 'a meaning typed into "Add a Word"',
    path: '/',
    leave: async () => typeInto(fieldByLabel(main(), 'Meaning'), 'bonjour'),
  },
  {
    name: 'a topic other than the default',
    path: '/',
    leave: async () => typeInto(fieldByLabel(main(), 'Topic'), 's'),
  },
  {
    name: 'a search typed into the word book',
    path: '/wordbook/3',
    leave: async () => typeInto(await screen.findByPlaceholderText('Search words...'), 'ap'),
  },
  {
    name: 'the word book sorted by meaning',
    path: '/wordbook/3',
    leave: async () => click(await screen.findByRole('button', { name: /^Meaning/ })),
  },
  {
    name: 'the word book sorted by word, descending',
    path: '/wordbook/3',
    leave: async () => click(await screen.findByRole('button', { name: /^Word/ })),
  },
  {
    name: 'an open Edit dialog',
    path: '/wordbook/3',
    leave: async () => {
      await screen.findByText('apple');
      await click(screen.getByRole('button', { name: rowControls.edit }));
    },
  },
  {
    name: 'an open Delete dialog',
    path: '/wordbook/3',
    leave: async () => {
      await screen.findByText('apple');
      await click(screen.getByRole('button', { name: rowControls.delete }));
    },
  },
  {
    name: 'the word book scrolled',
    path: '/wordbook/3',
    leave: async () => {
      await screen.findByText('apple');
      const table = document.querySelector('.overflow-x-auto') as HTMLElement;
      act(() => void (table.scrollTop = 120));
    },
  },
  {
    name: 'an interval changed and not saved',
    path: '/settings',
    leave: async () => {
      const field = await screen.findByRole('spinbutton');
      fireEvent.change(field, { target: { value: '45' } });
    },
  },
  {
    name: 'an e-mail address typed into the sign-in form',
    path: '/login',
    leave: async () => {
      await screen.findByRole('heading', { name: 'Log In' });
      await typeInto(fieldByLabel(main(), 'Email'), 'a@b.example');
    },
  },
];

describe('the page asked whether a reload would lose anything', () => {
  it.each(['/', '/wordbook/3', '/settings', '/login'])('answers no on %s as it loads', async (path) => {
    const { bridge } = renderApp(path, prepare);
    await waitFor(() => expect(bridge.calls.length).toBeGreaterThan(0));
    await act(async () => {});
    expect(bridge.holdsState()).toBe(false);
  });

  it.each(cases)('answers yes with $name', async ({ path, leave }) => {
    const { bridge } = renderApp(path, prepare);
    await leave();
    await waitFor(() => expect(bridge.holdsState()).toBe(true));
  });

  it('answers no again once the typed word is added and the form is empty', async () => {
    const { bridge } = renderApp('/', prepare);
    await typeInto(fieldByLabel(main(), 'Word'), 'hello');
    await typeInto(fieldByLabel(main(), 'Meaning'), 'bonjour');
    expect(bridge.holdsState()).toBe(true);
    await click(screen.getByRole('button', { name: 'Add Word' }));
    await waitFor(() => expect(bridge.callsOf('add_word')).toHaveLength(1));
    await waitFor(() => expect(bridge.holdsState()).toBe(false));
  });

  it('answers no again once the changed settings are saved', async () => {
    const { bridge } = renderApp('/settings', prepare);
    fireEvent.change(await screen.findByRole('spinbutton'), { target: { value: '45' } });
    expect(bridge.holdsState()).toBe(true);
    await click(screen.getByRole('button', { name: 'Save Settings' }));
    await screen.findByText('Saved!');
    expect(bridge.holdsState()).toBe(false);
  });

  it('answers no again once the dialog is closed', async () => {
    const { bridge } = renderApp('/wordbook/3', prepare);
    await screen.findByText('apple');
    await click(screen.getByRole('button', { name: rowControls.delete }));
    expect(bridge.holdsState()).toBe(true);
    await click(within(dialogByTitle(document.body, 'Delete word')).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(bridge.holdsState()).toBe(false));
  });
});
