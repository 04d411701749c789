// A subscription to one event of the program that a component starts when shown and ends when removed.
import { listen, type Unlisten } from '../bridge';

export interface Subscription {
  /** Settles once the subscription has taken effect or failed; never rejects. */
  ready: Promise<void>;
  /** Ends the subscription, at once or as soon as it has taken effect. */
  end(): void;
}

function stopQuietly(unlisten: Unlisten): void {
  // Ending a subscription may fail; nobody is told, and nothing else depends on it.
  Promise.resolve()
    .then(unlisten)
    .catch(() => undefined);
}

export function subscribe(event: string, handler: () => void): Subscription {
  let ended = false;
  let unlisten: Unlisten | null = null;
  const ready = listen(event, () => {
    if (!ended) handler();
  }).then(
    (stop) => {
      if (ended) stopQuietly(stop);
      else unlisten = stop;
    },
    // A failed subscription only means that the event will not arrive.
    () => undefined,
  );
  return {
    ready,
    end() {
      if (ended) return;
      ended = true;
      if (unlisten) stopQuietly(unlisten);
    },
  };
}
