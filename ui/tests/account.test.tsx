// The account state: profile loads, the auth event, and the results of signing in and out.
import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AppProvider, useAppContext, type AccountState } from '../src/main/account/AppProvider';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const profile = { id: 'u1', email: 'ana@example.com', role: 'user', isEmailVerified: true };

function renderAccount(prepare: (bridge: FakeBridge) => void) {
  const bridge = installFakeBridge();
  prepare(bridge);
  const wrapper = ({ children }: { children: ReactNode }) => <AppProvider>{children}</AppProvider>;
  const view = renderHook(() => useAppContext(), { wrapper });
  return { bridge, account: () => view.result.current, unmount: view.unmount };
}

describe('AppProvider', () => {
  it('fails with its text when used outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useAppContext())).toThrow('useAppContext must be used within an AppProvider');
  });

  it('subscribes to the auth event before it loads the profile', async () => {
    const { bridge, account } = renderAccount((fake) => fake.reply('get_user_data', profile));
    await waitFor(() => expect(account().userData).toEqual(profile));
    expect(account().isUserLoggedIn).toBe(true);
    expect(bridge.log).toEqual(['listen auth-state-changed', 'invoke get_user_data']);
  });

  it('stays signed out and logs the failure when the profile load fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { account } = renderAccount((fake) => fake.fail('get_user_data', 'poisoned lock: another task failed inside'));
    await waitFor(() =>
      expect(errors).toHaveBeenCalledWith('Failed to load user data:', 'poisoned lock: another task failed inside'),
    );
    expect(account().userData).toBeNull();
    expect(account().isUserLoggedIn).toBe(false);
  });

  it('loads the profile exactly once more for each auth event', async () => {
    let answer: typeof profile | null = null;
    const { bridge, account } = renderAccount((fake) => fake.on('get_user_data', () => answer));
    await waitFor(() => expect(bridge.callsOf('get_user_data')).toHaveLength(1));
    answer = profile;
    act(() => bridge.emit('auth-state-changed'));
    await waitFor(() => expect(account().userData).toEqual(profile));
    expect(bridge.callsOf('get_user_data')).toHaveLength(2);
    act(() => bridge.emit('auth-state-changed'));
    await waitFor(() => expect(bridge.callsOf('get_user_data')).toHaveLength(3));
  });

  it('ends its subscription when removed', async () => {
    const { bridge, unmount } = renderAccount((fake) => fake.reply('get_user_data', null));
    await waitFor(() => expect(bridge.subscriptions('auth-state-changed')).toBe(1));
    unmount();
    await waitFor(() => expect(bridge.subscriptions('auth-state-changed')).toBe(0));
  });

  it('signs in with the texts unchanged and keeps the profile', async () => {
    const { bridge, account } = renderAccount((fake) => {
      fake.reply('get_user_data', null);
      fake.reply('login', profile);
    });
    await waitFor(() => expect(bridge.callsOf('get_user_data')).toHaveLength(1));
    let result: Awaited<ReturnType<AccountState['login']>> | undefined;
    await act(async () => {
      result = await account().login(' ana@example.com', '  secret ');
    });
    expect(bridge.callsOf('login')).toEqual([{ email: ' ana@example.com', password: '  secret ' }]);
    expect(result).toEqual({ success: true, user: profile });
    expect(account().userData).toEqual(profile);
  });

  it.each([
    { error: 'SERVER_ERROR_401: Invalid credentials', message: 'SERVER_ERROR_401: Invalid credentials' },
    { error: 'NETWORK_ERROR', message: 'NETWORK_ERROR' },
    { error: 'Command login not found', message: 'Command login not found' },
    { error: { code: 7 }, message: 'Login failed' },
    { error: null, message: 'Login failed' },
  ])('turns a refused sign-in ($error) into a failure with "$message"', async ({ error, message }) => {
    const errors = vi.spyOn(console, 'error');
    const { bridge, account } = renderAccount((fake) => {
      fake.reply('get_user_data', profile);
      fake.fail('login', error);
    });
    await waitFor(() => expect(account().userData).toEqual(profile));
    let result: unknown;
    await act(async () => {
      result = await account().login('ana@example.com', 'pw');
    });
    expect(result).toEqual({ success: false, message });
    expect(account().userData).toEqual(profile);
    expect(bridge.callsOf('login')).toHaveLength(1);
    expect(errors).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'succeeds', prepare: (fake: FakeBridge) => fake.reply('logout', null), logged: false },
    { name: 'is refused', prepare: (fake: FakeBridge) => fake.fail('logout', 'KEYRING_ERROR: locked'), logged: true },
  ])('signs out even when the command $name', async ({ prepare, logged }) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { account } = renderAccount((fake) => {
      fake.reply('get_user_data', profile);
      prepare(fake);
    });
    await waitFor(() => expect(account().isUserLoggedIn).toBe(true));
    await act(() => account().logout());
    expect(account().userData).toBeNull();
    expect(account().isUserLoggedIn).toBe(false);
    if (logged) expect(errors).toHaveBeenCalledWith('Logout error:', 'KEYRING_ERROR: locked');
    else expect(errors).not.toHaveBeenCalled();
  });

  it('lets a profile load answered after a sign-out overwrite it', async () => {
    const bridge = installFakeBridge();
    let answerLoad: (value: unknown) => void = () => {};
    bridge.on('get_user_data', () => new Promise((resolve) => (answerLoad = resolve)));
    bridge.reply('logout', null);
    let account: AccountState | undefined;
    function Probe() {
      const value = useAppContext();
      useEffect(() => {
        account = value;
      });
      return <span>{value.userData?.email ?? 'signed out'}</span>;
    }
    render(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    await waitFor(() => expect(bridge.callsOf('get_user_data')).toHaveLength(1));
    await act(() => account!.logout());
    await act(async () => answerLoad(profile));
    expect(screen.getByText('ana@example.com')).toBeInTheDocument();
  });
});
