// The account state of the main window: the signed-in user's profile, signing in and signing out.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import * as commands from '../../bridge/commands';
import type { UserProfile } from '../../shared/records';
import { subscribe } from '../subscription';

export type LoginResult = { success: true; user: UserProfile } | { success: false; message: string };

export interface AccountState {
  isUserLoggedIn: boolean;
  userData: UserProfile | null;
  login(email: string, password: string): Promise<LoginResult>;
  logout(): Promise<void>;
}

const AppContext = createContext<AccountState | null>(null);

export function AppProvider({ children }: { children: ReactNode }) {
  const [userData, setUserData] = useState<UserProfile | null>(null);

  const loadUserData = useCallback(async () => {
    try {
      setUserData((await commands.getUserData()) ?? null);
    } catch (error) {
      console.error('Failed to load user data:', error);
    }
  }, []);

  useEffect(() => {
    // Subscribing before the first load means that a sign-in restore which ends in between is
    // not missed: the program stores the profile before it sends the event.
    const subscription = subscribe('auth-state-changed', () => void loadUserData());
    void subscription.ready.then(loadUserData);
    return () => subscription.end();
  }, [loadUserData]);

  const login = useCallback(async (email: string, password: string): Promise<LoginResult> => {
    try {
      const user = await commands.login(email, password);
      setUserData(user);
      return { success: true, user };
    } catch (error) {
      return { success: false, message: typeof error === 'string' ? error : 'Login failed' };
    }
  }, []);

  const logout = useCallback(async () => {
    try {
      await commands.logout();
    } catch (error) {
      console.error('Logout error:', error);
    }
    setUserData(null);
  }, []);

  const value = useMemo(
    () => ({ isUserLoggedIn: userData !== null, userData, login, logout }),
    [userData, login, logout],
  );
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useAppContext(): AccountState {
  const value = useContext(AppContext);
  if (!value) throw new Error('useAppContext must be used within an AppProvider');
  return value;
}
