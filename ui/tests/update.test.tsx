// The update notice: found at start or announced by the event, shown once at a time.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderApp } from './renderApp';

const pending = { latestVersion: '0.4.0', showNotification: true };

function notice(): HTMLElement {
  return screen.getByText('Update Available!').closest<HTMLElement>('.velmor-toast')!;
}

describe('update notice', () => {
  it('subscribes to the event before it asks for a pending update', async () => {
    const { bridge } = renderApp('/');
    await waitFor(() => expect(bridge.callsOf('get_pending_update')).toHaveLength(1));
    const order = bridge.log.filter((entry) => entry.includes('update'));
    expect(order).toEqual(['listen update-available', 'invoke get_pending_update']);
  });

  it('shows the notice for a pending update, with its texts and no close button of the area', async () => {
    renderApp('/', (fake) => fake.reply('get_pending_update', pending));
    expect(await screen.findByText('Update Available!')).toHaveClass('font-bold text-base');
    const box = notice();
    expect(within(box).getByText("Get the newest features and fixes. Update now or see what's new.")).toBeInTheDocument();
    expect(within(box).getByRole('button', { name: 'Dismiss update notification' })).toHaveAttribute(
      'class',
      'btn btn-neutral btn-xs btn-ghost btn-circle',
    );
    expect(within(box).getByRole('button', { name: "See what's new" })).toHaveAttribute('class', 'btn btn-neutral btn-sm btn-ghost');
    expect(within(box).getByRole('button', { name: 'Update now' })).toHaveAttribute('class', 'btn btn-primary btn-sm');
    expect(within(box).queryByRole('button', { name: 'Close notification' })).not.toBeInTheDocument();
    fireEvent.click(box);
    expect(screen.getByText('Update Available!')).toBeInTheDocument();
  });

  it.each([
    { name: 'no pending update', prepare: () => {}, logged: false },
    { name: 'a failed query', prepare: 'fail', logged: true },
  ])('shows nothing for $name', async ({ prepare, logged }) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { bridge } = renderApp('/', (fake) => {
      if (prepare === 'fail') fake.fail('get_pending_update', 'Command get_pending_update not found');
    });
    await waitFor(() => expect(bridge.callsOf('get_pending_update')).toHaveLength(1));
    await act(async () => {});
    expect(screen.queryByText('Update Available!')).not.toBeInTheDocument();
    if (logged) expect(errors).toHaveBeenCalledWith('Failed to check for update:', 'Command get_pending_update not found');
  });

  it('shows one notice when the query and the event both report the update', async () => {
    const { bridge } = renderApp('/', (fake) => fake.reply('get_pending_update', pending));
    await screen.findByText('Update Available!');
    act(() => bridge.emit('update-available', pending));
    act(() => bridge.emit('update-available', pending));
    expect(screen.getAllByText('Update Available!')).toHaveLength(1);
  });

  it('shows the notice again for an event after the user closed it', async () => {
    const { bridge } = renderApp('/', (fake) => fake.reply('get_pending_update', pending));
    fireEvent.click(await screen.findByRole('button', { name: 'Dismiss update notification' }));
    expect(screen.queryByText('Update Available!')).not.toBeInTheDocument();
    act(() => bridge.emit('update-available', pending));
    expect(screen.getAllByText('Update Available!')).toHaveLength(1);
  });

  it.each([
    { button: "See what's new", url: 'https://velmor.app/changelog' },
    { button: 'Update now', url: 'https://velmor.app/install' },
  ])('"$button" opens $url and closes the notice at once', async ({ button, url }) => {
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('get_pending_update', pending);
      fake.on('plugin:opener|open_url', () => new Promise(() => {}));
    });
    fireEvent.click(await screen.findByRole('button', { name: button }));
    expect(bridge.callsOf('plugin:opener|open_url')).toEqual([{ url }]);
    expect(screen.queryByText('Update Available!')).not.toBeInTheDocument();
  });

  it('reports nothing when the browser cannot be opened', async () => {
    const errors = vi.spyOn(console, 'error');
    const { bridge } = renderApp('/', (fake) => {
      fake.reply('get_pending_update', pending);
      fake.fail('plugin:opener|open_url', 'Not allowed to open url https://velmor.app/install');
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Update now' }));
    await waitFor(() => expect(bridge.callsOf('plugin:opener|open_url')).toHaveLength(1));
    await act(async () => {});
    expect(errors).not.toHaveBeenCalled();
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });
});
