// Shows the update notice when the program knows of a newer version, at page start or later.
import { useEffect } from 'react';
import { getPendingUpdate } from '../../bridge/commands';
import { subscribe } from '../subscription';
import { showUpdateToast } from './showUpdateToast';

async function checkPendingUpdate(): Promise<void> {
  try {
    if ((await getPendingUpdate()) != null) showUpdateToast();
  } catch (error) {
    console.error('Failed to check for update:', error);
  }
}

export function UpdateWatcher() {
  useEffect(() => {
    // Subscribed first: the program stores the pending update before it sends the event, so
    // the query afterwards finds what an event sent in between announced.
    const subscription = subscribe('update-available', showUpdateToast);
    void subscription.ready.then(checkPendingUpdate);
    return () => subscription.end();
  }, []);
  return null;
}
