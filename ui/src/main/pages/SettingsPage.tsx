// The settings screen: who is signed in, the reminder interval and switch, and the version.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link } from 'react-router-dom';
import { toast } from 'react-hot-toast';
import { getSettings, updateSettings } from '../../bridge/commands';
import { Button } from '../../shared/components/Button';
import { appVersionText } from '../../shared/constants';
import { useAppContext } from '../account/AppProvider';
import { Input } from '../components/Input';
import { Toggle } from '../components/Toggle';
import { useHeldState } from '../heldState';

const savedNoticeMs = 2000;

function ProfileCard() {
  const { isUserLoggedIn, userData, logout } = useAppContext();

  const signOut = async () => {
    await logout();
    toast.success('Signed out');
  };

  return (
    <div className="card bg-base-200 shadow-sm">
      <div className="card-body">
        <h2 className="card-title">Profile</h2>
        {isUserLoggedIn && userData ? (
          <div className="space-y-3">
            <div className="text-sm text-base-content/60">Email</div>
            <div className="font-medium">{userData.email}</div>
            <Button variant="neutral" styleType="outline" onClick={() => void signOut()}>
              Log Out
            </Button>
          </div>
        ) : (
          <div className="space-y-3">
            <p>You are not signed in.</p>
            <Link to="/login">
              <Button>Log In</Button>
            </Link>
          </div>
        )}
      </div>
    </div>
  );
}

export function SettingsPage() {
  const [loading, setLoading] = useState(true);
  const [intervalMinutes, setIntervalMinutes] = useState(60);
  const [remindersOn, setRemindersOn] = useState(false);
  const [savedNotice, setSavedNotice] = useState(false);
  // The values as the program keeps them: fields that differ hold changes not saved yet.
  const [stored, setStored] = useState({ intervalMinutes: 60, remindersOn: false });
  useHeldState(intervalMinutes !== stored.intervalMinutes || remindersOn !== stored.remindersOn);
  const noticeTimers = useRef(new Set<ReturnType<typeof setTimeout>>());

  // Leaving the screen drops the notice timers with it.
  useEffect(() => {
    const timers = noticeTimers.current;
    return () => {
      timers.forEach(clearTimeout);
      timers.clear();
    };
  }, []);

  useEffect(() => {
    getSettings()
      .then(
        (settings) => {
          setIntervalMinutes(settings.interval_minutes);
          setRemindersOn(settings.is_active);
          setStored({ intervalMinutes: settings.interval_minutes, remindersOn: settings.is_active });
        },
        (error: unknown) => console.error('Failed to load settings:', error),
      )
      .finally(() => setLoading(false));
  }, []);

  const save = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    try {
      await updateSettings(intervalMinutes, remindersOn);
      setStored({ intervalMinutes, remindersOn });
      setSavedNotice(true);
      // Each save has its own timer, and the earliest one hides the notice.
      const timer = setTimeout(() => {
        noticeTimers.current.delete(timer);
        setSavedNotice(false);
      }, savedNoticeMs);
      noticeTimers.current.add(timer);
    } catch (error) {
      console.error('Failed to save settings:', error);
      toast.error('Failed to save settings');
    }
  };

  if (loading) return <div className="flex justify-center p-8">Loading...</div>;

  return (
    <div className="max-w-lg mx-auto space-y-4">
      <h1 className="text-2xl font-bold">Settings</h1>
      <ProfileCard />
      <div className="card bg-base-200 shadow-sm">
        <div className="card-body">
          <h2 className="card-title">Notification Settings</h2>
          <form className="space-y-6" onSubmit={(event) => void save(event)}>
            <div>
              <Input
                type="number"
                label="Notification Interval (minutes)"
                className="w-full"
                min={1}
                max={1440}
                value={intervalMinutes}
                onChange={(event) => setIntervalMinutes(Number(event.target.value))}
              />
              <p className="label">Between 1 and 1440 minutes (24 hours)</p>
            </div>
            <fieldset className="fieldset">
              <legend className="fieldset-legend">Notifications</legend>
              <Toggle
                label="Receive vocabulary pings"
                checked={remindersOn}
                onChange={(event) => setRemindersOn(event.target.checked)}
              />
            </fieldset>
            <div className="flex items-center gap-4">
              <Button type="submit">Save Settings</Button>
              {savedNotice && <span className="text-success font-medium">Saved!</span>}
            </div>
          </form>
        </div>
      </div>
      <p className="text-left text-xs text-base-content/60 mt-4">{appVersionText}</p>
    </div>
  );
}
