// The sign-in screen: e-mail address and password, and a way to the web site's sign-up page.
import { useRef, useState, type FormEvent, type MouseEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { toast } from 'react-hot-toast';
import { openUrl } from '../../bridge';
import { Button } from '../../shared/components/Button';
import { websiteBaseUrl } from '../../shared/constants';
import { useAppContext } from '../account/AppProvider';
import { Input } from '../components/Input';
import { useHeldState } from '../heldState';

const signUpUrl = `${websiteBaseUrl}/signup`;

export function LoginPage() {
  const { login } = useAppContext();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [signingIn, setSigningIn] = useState(false);
  useHeldState(email !== '' || password !== '' || signingIn);
  // Set at once, before the disabled button is drawn, so that no way of submitting starts a second sign-in.
  const running = useRef(false);

  const signIn = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (running.current) return;
    const trimmedEmail = email.trim();
    // The password is sent exactly as typed: blanks may be part of it.
    if (!trimmedEmail || !password) return;
    running.current = true;
    setSigningIn(true);
    const result = await login(trimmedEmail, password);
    running.current = false;
    setSigningIn(false);
    if (result.success) {
      toast.success('Signed in');
      navigate('/');
    } else {
      toast.error(result.message || 'Login failed');
    }
  };

  const openSignUp = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    openUrl(signUpUrl).catch(() => undefined);
  };

  return (
    <div className="max-w-lg mx-auto">
      <h1 className="text-2xl font-bold mb-4">Log In</h1>
      <div className="card bg-base-200 shadow-sm">
        <div className="card-body">
          <h2 className="card-title">Account</h2>
          <form className="space-y-6" onSubmit={(event) => void signIn(event)}>
            <Input
              type="email"
              label="Email"
              className="w-full"
              required
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
            <Input
              type="password"
              label="Password"
              className="w-full"
              required
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
            <Button type="submit" disabled={signingIn} isLoading={signingIn}>
              Log In
            </Button>
          </form>
          <p className="text-sm text-base-content/70 mt-4">
            Don't have an account?{' '}
            <a href={signUpUrl} className="link link-primary" onClick={openSignUp}>
              Sign Up.
            </a>
          </p>
        </div>
      </div>
    </div>
  );
}
