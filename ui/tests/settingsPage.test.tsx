// The settings screen: loading the stored settings, the interval's limits, saving, and the profile.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred, type FakeBridge } from './fakeBridge';
import { fieldByLabel, renderApp } from './renderApp';

const profile = { id: 'u1', email: 'ana@example.com', role: 'user', isEmailVerified: true };

async function renderSettings(prepare: (bridge: FakeBridge) => void = () => {}) {
  const view = renderApp('/settings', prepare);
  await screen.findByRole('heading', { name: 'Settings' });
  const card = screen.getByRole('heading', { name: 'Notification Settings' }).closest<HTMLElement>('.card')!;
  return {
    ...view,
    interval: fieldByLabel(card, 'Notification Interval (minutes)'),
    reminders: within(card).getByRole('checkbox') as HTMLInputElement,
    save: within(card).getByRole('button', { name: 'Save Settings' }),
  };
}

const flush = () => act(async () => {});

describe('settings page', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('shows only "Loading..." until the settings arrive, then the stored values', async () => {
    const answer = deferred();
    renderApp('/settings', (fake) => fake.on('get_settings', () => answer.promise));
    expect(screen.getByText('Loading...')).toHaveClass('flex justify-center p-8');
    expect(screen.queryByRole('heading', { name: 'Settings' })).not.toBeInTheDocument();
    await act(async () => answer.resolve({ id: 1, interval_minutes: 45, is_active: true }));
    const card = screen.getByRole('heading', { name: 'Notification Settings' }).closest<HTMLElement>('.card')!;
    expect(fieldByLabel(card, 'Notification Interval (minutes)').value).toBe('45');
    expect(within(card).getByRole('checkbox')).toBeChecked();
    expect(screen.queryByText('Loading...')).not.toBeInTheDocument();
  });

  it('shows 60 minutes and reminders off, telling only the console, when loading fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { interval, reminders } = await renderSettings((fake) => fake.fail('get_settings', 'no such table: settings'));
    expect(interval.value).toBe('60');
    expect(reminders).not.toBeChecked();
    expect(errors).toHaveBeenCalledWith('Failed to load settings:', 'no such table: settings');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('offers a whole-number field from 1 to 1440 with its help line and the version', async () => {
    const { interval } = await renderSettings();
    expect(interval).toHaveAttribute('type', 'number');
    expect(interval).toHaveAttribute('min', '1');
    expect(interval).toHaveAttribute('max', '1440');
    expect(interval).not.toHaveAttribute('step');
    expect(interval.required).toBe(false);
    expect(screen.getByText('Between 1 and 1440 minutes (24 hours)')).toHaveClass('label');
    expect(screen.getByText('v0.3.2')).toHaveClass('text-left text-xs text-base-content/60 mt-4');
  });

  it('shows "0" in an emptied field and then refuses to save', async () => {
    const { bridge, interval, save } = await renderSettings((fake) => fake.reply('update_settings', null));
    fireEvent.change(interval, { target: { value: '' } });
    expect(interval.value).toBe('0');
    fireEvent.click(save);
    await flush();
    expect(bridge.callsOf('update_settings')).toHaveLength(0);
  });

  it.each([
    { typed: '1', sent: 1 },
    { typed: '1440', sent: 1440 },
    { typed: '0', sent: null },
    { typed: '1441', sent: null },
    { typed: '2.5', sent: null },
  ])('saves an interval of $typed only within the limits', async ({ typed, sent }) => {
    const { bridge, interval, save } = await renderSettings((fake) => fake.reply('update_settings', null));
    fireEvent.change(interval, { target: { value: typed } });
    fireEvent.click(save);
    await flush();
    expect(bridge.callsOf('update_settings')).toEqual(sent === null ? [] : [{ intervalMinutes: sent, isActive: false }]);
  });

  it('sends both values together and shows "Saved!" for 2000 ms', async () => {
    const { bridge, interval, reminders, save } = await renderSettings((fake) => fake.reply('update_settings', null));
    vi.useFakeTimers();
    fireEvent.change(interval, { target: { value: '30' } });
    fireEvent.click(reminders);
    expect(bridge.callsOf('update_settings')).toHaveLength(0);
    fireEvent.click(save);
    await flush();
    expect(bridge.callsOf('update_settings')).toEqual([{ intervalMinutes: 30, isActive: true }]);
    expect(screen.getByText('Saved!')).toHaveClass('text-success font-medium');
    await act(async () => void vi.advanceTimersByTime(1999));
    expect(screen.getByText('Saved!')).toBeInTheDocument();
    await act(async () => void vi.advanceTimersByTime(1));
    expect(screen.queryByText('Saved!')).not.toBeInTheDocument();
    expect(interval.value).toBe('30');
    expect(bridge.callsOf('get_settings')).toHaveLength(1);
  });

  it('lets the first of two saves 1.5 s apart end the notice', async () => {
    const { bridge, save } = await renderSettings((fake) => fake.reply('update_settings', null));
    vi.useFakeTimers();
    fireEvent.click(save);
    await flush();
    await act(async () => void vi.advanceTimersByTime(1500));
    fireEvent.click(save);
    await flush();
    expect(bridge.callsOf('update_settings')).toHaveLength(2);
    await act(async () => void vi.advanceTimersByTime(500));
    expect(screen.queryByText('Saved!')).not.toBeInTheDocument();
  });

  it('keeps the values and shows a toast, but no "Saved!", when saving fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { interval, save } = await renderSettings((fake) => fake.fail('update_settings', 'database is locked'));
    fireEvent.change(interval, { target: { value: '15' } });
    fireEvent.click(save);
    expect(await screen.findByText('Failed to save settings')).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith('Failed to save settings:', 'database is locked');
    expect(screen.queryByText('Saved!')).not.toBeInTheDocument();
    expect(interval.value).toBe('15');
  });

  it('discards unsaved changes when the page is left, and reads the settings again', async () => {
    const { bridge, interval } = await renderSettings();
    fireEvent.change(interval, { target: { value: '5' } });
    fireEvent.click(screen.getByRole('link', { name: 'Words' }));
    fireEvent.click(await screen.findByRole('link', { name: 'Settings' }));
    const card = (await screen.findByRole('heading', { name: 'Notification Settings' })).closest<HTMLElement>('.card')!;
    expect(fieldByLabel(card, 'Notification Interval (minutes)').value).toBe('60');
    expect(bridge.callsOf('get_settings')).toHaveLength(2);
    expect(bridge.callsOf('update_settings')).toHaveLength(0);
  });

  it('is not rebuilt by its own navigation link', async () => {
    const { bridge, interval } = await renderSettings();
    fireEvent.change(interval, { target: { value: '5' } });
    fireEvent.click(screen.getByRole('link', { name: 'Settings' }));
    await flush();
    expect(interval.value).toBe('5');
    expect(bridge.callsOf('get_settings')).toHaveLength(1);
  });
});

describe('profile card', () => {
  it('shows the signed-out block with "Log In" leading to the sign-in screen', async () => {
    await renderSettings();
    expect(screen.getByText('You are not signed in.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Log In' }));
    expect(await screen.findByRole('heading', { name: 'Log In' })).toBeInTheDocument();
    expect(window.location.pathname).toBe('/login');
  });

  it('switches to the e-mail address as soon as the profile arrives', async () => {
    const answer = deferred();
    await renderSettings((fake) => fake.on('get_user_data', () => answer.promise));
    expect(screen.getByText('You are not signed in.')).toBeInTheDocument();
    await act(async () => answer.resolve(profile));
    expect(screen.getByText('ana@example.com')).toHaveClass('font-medium');
    expect(screen.getByText('Email')).toHaveClass('text-sm text-base-content/60');
    expect(screen.getByRole('button', { name: 'Log Out' })).toHaveAttribute('class', 'btn btn-neutral btn-outline');
  });

  it.each([
    { name: 'succeeds', prepare: (fake: FakeBridge) => fake.reply('logout', null) },
    { name: 'is refused', prepare: (fake: FakeBridge) => fake.fail('logout', 'KEYRING_ERROR: locked') },
  ])('signs out with the toast "Signed out" when the command $name', async ({ prepare }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderSettings((fake) => {
      fake.reply('get_user_data', profile);
      prepare(fake);
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Log Out' }));
    expect(await screen.findByText('Signed out')).toBeInTheDocument();
    expect(screen.getByText('You are not signed in.')).toBeInTheDocument();
  });
});
