// The main window's frame: navigation rules, routes, the About button and the page starts.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from './fakeBridge';
import { renderApp } from './renderApp';

function navLink(name: string): HTMLElement {
  return screen.getByRole('link', { name });
}

describe('navigation bar', () => {
  it.each([
    { path: '/', words: true, settings: false },
    { path: '/settings', words: false, settings: true },
    { path: '/SETTINGS', words: false, settings: true },
    { path: '/wordbook/7', words: false, settings: false },
    { path: '/login', words: false, settings: false },
  ])('on $path marks Words $words and Settings $settings', async ({ path, words, settings }) => {
    renderApp(path);
    await screen.findByRole('navigation');
    expect(navLink('Words')).toHaveAttribute('class', words ? 'menu-active' : '');
    expect(navLink('Settings')).toHaveAttribute('class', settings ? 'menu-active' : '');
    expect(navLink('Words').textContent).toBe(' Words');
    expect(navLink('Settings').textContent).toBe(' Settings');
    expect(navLink('Words')).toHaveAttribute('href', '/');
    expect(navLink('Settings')).toHaveAttribute('href', '/settings');
  });

  it('moves the highlight when a link is followed', async () => {
    renderApp('/');
    fireEvent.click(await screen.findByRole('link', { name: 'Settings' }));
    expect(await screen.findByRole('heading', { name: 'Settings' })).toBeInTheDocument();
    expect(navLink('Settings')).toHaveClass('menu-active');
    expect(navLink('Words')).not.toHaveClass('menu-active');
  });

  it('shows the logo and a round About button', async () => {
    renderApp('/');
    expect(await screen.findByAltText('Velmor')).toHaveAttribute('src', '/velmor_logo_1024_square.png');
    const about = screen.getByRole('button', { name: 'About Velmor' });
    expect(about).toHaveAttribute('title', 'About Velmor');
    expect(about).toHaveAttribute('class', 'btn btn-neutral btn-sm btn-ghost btn-circle');
  });
});

describe('routes', () => {
  it('shows neither a screen nor the bar on a path without a route, while the notice still works', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { bridge } = renderApp('/nowhere', (fake) => fake.reply('get_pending_update', { latestVersion: '0.4.0', showNotification: true }));
    expect(await screen.findByText('Update Available!')).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).not.toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Add a Word' })).not.toBeInTheDocument();
    expect(bridge.callsOf('get_topics')).toHaveLength(0);
  });
});

describe('About button', () => {
  it('focuses the About window when it is open, and creates none', async () => {
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('plugin:window|get_all_windows', ['main', 'about']);
      fake.reply('plugin:window|set_focus', null);
    });
    fireEvent.click(await screen.findByRole('button', { name: 'About Velmor' }));
    await waitFor(() => expect(bridge.callsOf('plugin:window|set_focus')).toEqual([{ label: 'about' }]));
    expect(bridge.callsOf('plugin:webview|create_webview_window')).toHaveLength(0);
  });

  it('creates the About window with its options when none is open', async () => {
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('plugin:window|get_all_windows', ['main']);
      fake.reply('plugin:webview|create_webview_window', null);
    });
    fireEvent.click(await screen.findByRole('button', { name: 'About Velmor' }));
    await waitFor(() =>
      expect(bridge.callsOf('plugin:webview|create_webview_window')).toEqual([
        {
          options: {
            label: 'about',
            url: 'about.html',
            title: 'About Velmor',
            width: 360,
            height: 260,
            resizable: false,
            center: true,
          },
        },
      ]),
    );
    expect(bridge.callsOf('plugin:window|set_focus')).toHaveLength(0);
  });

  it('reports nothing when listing or creating fails', async () => {
    const errors = vi.spyOn(console, 'error');
    const { bridge } = renderApp('/', (fake) => {
      fake.fail('plugin:window|get_all_windows', 'Command plugin:window|get_all_windows not allowed by ACL');
      fake.fail('plugin:webview|create_webview_window', 'a window with label about already exists');
    });
    fireEvent.click(await screen.findByRole('button', { name: 'About Velmor' }));
    await waitFor(() => expect(bridge.callsOf('plugin:webview|create_webview_window')).toHaveLength(1));
    expect(errors).not.toHaveBeenCalled();
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });
});

describe('page start', () => {
  it.each([
    { page: 'main', module: '../src/main/main.tsx', shows: 'Add a Word' },
    { page: 'About', module: '../src/about/about.tsx', shows: 'Velmor' },
  ])('the $page page cancels the right-click menu and renders into #root', async ({ module, shows }) => {
    const fake = installFakeBridge();
    fake.reply('get_user_data', null);
    fake.reply('get_pending_update', null);
    fake.reply('get_topics', []);
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);
    vi.resetModules();
    await act(() => import(module));
    expect(await within(root).findByRole('heading', { name: shows })).toBeInTheDocument();
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    root.querySelector('h1, h2')!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    root.remove();
  });
});
