// The sign-in screen: guards, what is sent, the toasts of each result, and the sign-up link.
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { deferred, type FakeBridge } from './fakeBridge';
import { fieldByLabel, renderApp } from './renderApp';

const profile = { id: 'u1', email: 'ana@example.com', role: 'user', isEmailVerified: false };

async function renderLogin(prepare: (bridge: FakeBridge) => void = () => {}) {
  const view = renderApp('/login', prepare);
  const card = (await screen.findByRole('heading', { name: 'Account' })).closest<HTMLElement>('.card')!;
  const email = fieldByLabel(card, 'Email');
  const password = fieldByLabel(card, 'Password');
  const submit = screen.getByRole('button', { name: 'Log In' });
  const signIn = (values: { email: string; password: string }) => {
    fireEvent.change(email, { target: { value: values.email } });
    fireEvent.change(password, { target: { value: values.password } });
    fireEvent.click(submit);
  };
  return { ...view, email, password, submit, signIn };
}

const flush = () => act(async () => {});

describe('sign-in page', () => {
  it('offers a required e-mail field and a hidden, required password field', async () => {
    const { email, password, submit } = await renderLogin();
    expect(screen.getByRole('heading', { level: 1, name: 'Log In' })).toHaveClass('text-2xl font-bold mb-4');
    expect(email).toHaveAttribute('type', 'email');
    expect(password).toHaveAttribute('type', 'password');
    expect([email.required, password.required]).toEqual([true, true]);
    expect([email.value, password.value]).toEqual(['', '']);
    expect(submit).toHaveAttribute('type', 'submit');
  });

  it.each([
    { name: 'both fields empty', email: '', password: '' },
    { name: 'an empty password', email: 'ana@example.com', password: '' },
    { name: 'a malformed address', email: 'ana', password: 'pw' },
  ])('sends nothing with $name', async (values) => {
    const { bridge, signIn } = await renderLogin();
    signIn(values);
    await flush();
    expect(bridge.callsOf('login')).toHaveLength(0);
  });

  it.each([
    { name: 'the address trimmed and the password untouched', email: '  ana@example.com ', password: ' secret  ', sent: { email: 'ana@example.com', password: ' secret  ' } },
    { name: 'a password of spaces', email: 'ana@example.com', password: '   ', sent: { email: 'ana@example.com', password: '   ' } },
    { name: 'a domain without a dot', email: 'ana@localhost', password: 'pw', sent: { email: 'ana@localhost', password: 'pw' } },
  ])('signs in with $name, says so and moves to the words screen', async ({ email, password, sent }) => {
    const { bridge, signIn } = await renderLogin((fake) => fake.reply('login', profile));
    signIn({ email, password });
    expect(await screen.findByText('Signed in')).toBeInTheDocument();
    expect(bridge.callsOf('login')).toEqual([sent]);
    expect(await screen.findByRole('heading', { name: 'Add a Word' })).toBeInTheDocument();
    expect(window.location.pathname).toBe('/');
  });

  it.each([
    { error: 'SERVER_ERROR_401: Invalid email or password', shown: 'SERVER_ERROR_401: Invalid email or password' },
    { error: 'NETWORK_ERROR', shown: 'NETWORK_ERROR' },
    { error: 'Command login not found', shown: 'Command login not found' },
    { error: '', shown: 'Login failed' },
    { error: 42, shown: 'Login failed' },
  ])('shows "$shown" for a refused sign-in and keeps both fields', async ({ error, shown }) => {
    const errors = vi.spyOn(console, 'error');
    const { email, password, submit, signIn } = await renderLogin((fake) => fake.fail('login', error));
    signIn({ email: 'ana@example.com', password: 'pw' });
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.getAllByRole('status')).toHaveLength(1);
    expect([email.value, password.value]).toEqual(['ana@example.com', 'pw']);
    expect(submit).toBeEnabled();
    expect(window.location.pathname).toBe('/login');
    expect(errors).not.toHaveBeenCalled();
  });

  it('starts no second sign-in while one runs', async () => {
    const answer = deferred();
    const { bridge, submit, signIn } = await renderLogin((fake) => fake.on('login', () => answer.promise));
    signIn({ email: 'ana@example.com', password: 'pw' });
    expect(submit).toBeDisabled();
    expect(submit).toHaveTextContent('Log In');
    fireEvent.click(submit);
    await act(async () => answer.reject('NETWORK_ERROR'));
    expect(bridge.callsOf('login')).toHaveLength(1);
    expect(submit).toBeEnabled();
  });

  it.each(['Email', 'Password'])('signs in by Enter in the %s field, and Enter again while it runs starts nothing', async (field) => {
    const answer = deferred();
    const { bridge, email, password, submit } = await renderLogin((fake) => fake.on('login', () => answer.promise));
    const user = userEvent.setup();
    await user.type(email, 'ana@example.com');
    await user.type(password, 'pw');
    const target = field === 'Email' ? email : password;
    await user.type(target, '{Enter}');
    expect(bridge.callsOf('login')).toEqual([{ email: 'ana@example.com', password: 'pw' }]);
    expect(submit).toBeDisabled();
    await user.type(email, '{Enter}');
    await user.type(password, '{Enter}');
    expect(bridge.callsOf('login')).toHaveLength(1);
    await act(async () => answer.resolve(profile));
    expect(await screen.findByText('Signed in')).toBeInTheDocument();
  });

  it('still says "Signed in" and moves to "/" when the sign-in ends after the user left', async () => {
    const answer = deferred();
    const { signIn } = await renderLogin((fake) => fake.on('login', () => answer.promise));
    signIn({ email: 'ana@example.com', password: 'pw' });
    fireEvent.click(screen.getByRole('link', { name: 'Settings' }));
    await screen.findByRole('heading', { name: 'Settings' });
    await act(async () => answer.resolve(profile));
    expect(await screen.findByText('Signed in')).toBeInTheDocument();
    await waitFor(() => expect(window.location.pathname).toBe('/'));
  });

  it('shows the profile on the settings screen after signing in', async () => {
    const { signIn } = await renderLogin((fake) => fake.reply('login', profile));
    signIn({ email: 'ana@example.com', password: 'pw' });
    await screen.findByRole('heading', { name: 'Add a Word' });
    fireEvent.click(screen.getByRole('link', { name: 'Settings' }));
    expect(await screen.findByText('ana@example.com')).toBeInTheDocument();
  });

  it('opens the sign-up page in the browser and stays on the sign-in screen', async () => {
    const { bridge } = await renderLogin((fake) => fake.fail('plugin:opener|open_url', 'no browser'));
    const link = screen.getByRole('link', { name: 'Sign Up.' });
    expect(link).toHaveClass('link link-primary');
    expect(link.parentElement).toHaveTextContent("Don't have an account? Sign Up.");
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(bridge.callsOf('plugin:opener|open_url')).toEqual([{ url: 'https://velmor.app/signup' }]);
    await flush();
    expect(window.location.pathname).toBe('/login');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });
});
