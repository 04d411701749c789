// The words page: adding a word with its guards, the topic list, and switching topics.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from './fakeBridge';
import { fieldByLabel, renderApp } from './renderApp';

const topics = [
  { id: 3, topic: 'food', is_active: true },
  { id: 1, topic: 'general', is_active: false },
];

function form() {
  const card = screen.getByRole('heading', { name: 'Add a Word' }).closest<HTMLElement>('.card')!;
  return {
    word: fieldByLabel(card, 'Word'),
    meaning: fieldByLabel(card, 'Meaning'),
    topic: fieldByLabel(card, 'Topic'),
    submit: within(card).getByRole('button'),
  };
}

function fill(values: { word?: string; meaning?: string; topic?: string }) {
  const fields = form();
  for (const [key, value] of Object.entries(values)) {
    fireEvent.change(fields[key as 'word' | 'meaning' | 'topic'], { target: { value } });
  }
  return fields;
}

describe('words page', () => {
  it('starts with empty fields, "general" as topic, and the empty-list text', async () => {
    const { bridge } = renderApp('/');
    const fields = form();
    expect([fields.word.value, fields.meaning.value, fields.topic.value]).toEqual(['', '', 'general']);
    expect([fields.word.placeholder, fields.meaning.placeholder, fields.topic.placeholder]).toEqual([
      'e.g. hello',
      'e.g. bonjour',
      'general',
    ]);
    expect([fields.word.required, fields.meaning.required, fields.topic.required]).toEqual([true, true, false]);
    expect(fields.submit).toHaveTextContent('Add Word');
    expect(fields.submit).toHaveAttribute('type', 'submit');
    await waitFor(() => expect(bridge.callsOf('get_topics')).toEqual([{}]));
    expect(screen.getByText('No topics yet. Add a word to create your first topic.')).toBeInTheDocument();
  });

  it('shows one card per topic, linking to its word book, with its switch', async () => {
    renderApp('/', (fake) => fake.reply('get_topics', topics));
    const food = await screen.findByRole('link', { name: 'food' });
    expect(food).toHaveAttribute('href', '/wordbook/3');
    expect(food).toHaveAttribute('class', 'link link-primary font-medium truncate');
    expect(screen.getByRole('link', { name: 'general' })).toHaveAttribute('href', '/wordbook/1');
    const switches = screen.getAllByRole('checkbox');
    expect(switches.map((element) => (element as HTMLInputElement).checked)).toEqual([true, false]);
    expect(switches[0]).toHaveAttribute('class', 'toggle toggle-primary');
    expect(screen.queryByText(/No topics yet/)).not.toBeInTheDocument();
  });

  it('keeps the empty-list text and logs when the topics cannot be loaded', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderApp('/', (fake) => fake.fail('get_topics', 'disk I/O error'));
    await waitFor(() => expect(errors).toHaveBeenCalledWith('Failed to fetch topics:', 'disk I/O error'));
    expect(screen.getByText('No topics yet. Add a word to create your first topic.')).toBeInTheDocument();
  });

  it.each([
    { name: 'the default topic', input: { word: 'hello', meaning: 'bonjour' }, sent: { word: 'hello', meaning: 'bonjour', topic: 'general' } },
    { name: 'an emptied topic', input: { word: 'hello', meaning: 'bonjour', topic: '' }, sent: { word: 'hello', meaning: 'bonjour', topic: 'general' } },
    { name: 'a topic of blanks', input: { word: 'hello', meaning: 'bonjour', topic: '   ' }, sent: { word: 'hello', meaning: 'bonjour', topic: 'general' } },
    {
      name: 'texts with blanks around them',
      input: { word: '  Hund ', meaning: '\tdog \n', topic: ' Animals  ' },
      sent: { word: 'Hund', meaning: 'dog', topic: 'Animals' },
    },
  ])('adds a word with $name', async ({ input, sent }) => {
    const { bridge } = renderApp('/', (fake) => fake.reply('add_word', null));
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(1));
    const fields = fill(input);
    fireEvent.click(fields.submit);
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(2));
    expect(bridge.callsOf('add_word')).toEqual([sent]);
    expect([fields.word.value, fields.meaning.value]).toEqual(['', '']);
    expect(fields.topic.value).toBe(input.topic ?? 'general');
  });

  it('shows a new topic after the reload that follows an addition', async () => {
    let stored: typeof topics = [];
    const { bridge } = renderApp('/', (fake) => {
      fake.on('get_topics', () => stored);
      fake.on('add_word', () => {
        stored = [{ id: 9, topic: 'verbs', is_active: false }];
        return null;
      });
    });
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(1));
    fireEvent.click(fill({ word: 'run', meaning: 'laufen', topic: 'verbs' }).submit);
    expect(await screen.findByRole('link', { name: 'verbs' })).toBeInTheDocument();
    expect(screen.getByRole('checkbox')).not.toBeChecked();
  });

  it.each([
    { name: 'a word of blanks', input: { word: '   ', meaning: 'x' } },
    { name: 'a meaning of blanks', input: { word: 'x', meaning: ' \t ' } },
  ])('sends nothing and shows nothing for $name', async ({ input }) => {
    const { bridge } = renderApp('/');
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(1));
    fireEvent.submit(fill(input).submit.closest('form')!);
    await act(async () => {});
    expect(bridge.callsOf('add_word')).toHaveLength(0);
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('disables the button as "Adding..." until the addition and the reload are done', async () => {
    const addition = deferred();
    const reload = deferred();
    let topicLoads = 0;
    const { bridge } = renderApp('/', (fake) => {
      fake.on('add_word', () => addition.promise);
      fake.on('get_topics', () => (++topicLoads === 1 ? [] : reload.promise));
    });
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(1));
    const fields = fill({ word: 'a', meaning: 'b' });
    fireEvent.click(fields.submit);
    expect(fields.submit).toHaveTextContent('Adding...');
    expect(fields.submit).toBeDisabled();
    fireEvent.click(fields.submit);
    await act(async () => addition.resolve(null));
    expect(fields.submit).toHaveTextContent('Adding...');
    await act(async () => reload.resolve([]));
    expect(fields.submit).toHaveTextContent('Add Word');
    expect(fields.submit).toBeEnabled();
    expect(bridge.callsOf('add_word')).toHaveLength(1);
  });

  it('keeps all three fields and shows one error toast when the addition fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { bridge } = renderApp('/', (fake) => fake.fail('add_word', 'database is locked'));
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(1));
    const fields = fill({ word: 'hello', meaning: 'hallo', topic: 'greetings' });
    fireEvent.click(fields.submit);
    expect(await screen.findByText('Failed to add word')).toBeInTheDocument();
    expect(screen.getAllByRole('status')).toHaveLength(1);
    expect(errors).toHaveBeenCalledWith('Failed to add word:', 'database is locked');
    expect([fields.word.value, fields.meaning.value, fields.topic.value]).toEqual(['hello', 'hallo', 'greetings']);
    expect(fields.submit).toHaveTextContent('Add Word');
    expect(bridge.callsOf('get_topics')).toHaveLength(1);
  });

  it('switches a topic by its name, and shows the new state only once the command answered', async () => {
    const answer = deferred();
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('get_topics', topics);
      fake.on('toggle_topic', () => answer.promise);
    });
    await screen.findByRole('link', { name: 'general' });
    const generalSwitch = screen.getAllByRole('checkbox')[1];
    fireEvent.click(generalSwitch);
    expect(bridge.callsOf('toggle_topic')).toEqual([{ topic: 'general' }]);
    expect(generalSwitch).not.toBeChecked();
    await act(async () => answer.resolve(false));
    expect(generalSwitch).toBeChecked();
    expect(screen.getAllByRole('checkbox')[0]).toBeChecked();
  });

  it('inverts once per answer when a switch is clicked twice', async () => {
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('get_topics', topics);
      fake.reply('toggle_topic', true);
    });
    await screen.findByRole('link', { name: 'food' });
    const foodSwitch = screen.getAllByRole('checkbox')[0];
    fireEvent.click(foodSwitch);
    fireEvent.click(foodSwitch);
    await waitFor(() => expect(bridge.callsOf('toggle_topic')).toHaveLength(2));
    await act(async () => {});
    expect(foodSwitch).toBeChecked();
  });

  it('leaves the switch as it was, without a toast, when switching fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderApp('/', (fake) => {
      fake.reply('get_topics', topics);
      fake.fail('toggle_topic', 'poisoned lock: another task failed inside');
    });
    await screen.findByRole('link', { name: 'food' });
    fireEvent.click(screen.getAllByRole('checkbox')[0]);
    await waitFor(() =>
      expect(errors).toHaveBeenCalledWith('Failed to toggle topic:', 'poisoned lock: another task failed inside'),
    );
    expect(screen.getAllByRole('checkbox')[0]).toBeChecked();
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('starts afresh when the route is entered again', async () => {
    const { bridge } = renderApp('/');
    fill({ word: 'half', meaning: 'typed', topic: 'x' });
    fireEvent.click(screen.getByRole('link', { name: 'Settings' }));
    await screen.findByRole('heading', { name: 'Settings' });
    fireEvent.click(screen.getByRole('link', { name: 'Words' }));
    const fields = form();
    expect([fields.word.value, fields.meaning.value, fields.topic.value]).toEqual(['', '', 'general']);
    await waitFor(() => expect(bridge.callsOf('get_topics')).toHaveLength(2));
  });
});
