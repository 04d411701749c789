// What the user has left on the page that a reload would lose: typed text, an open dialog, a
// search or sort, a scroll position. The shell asks before it gives back a hidden window's memory
// by ending its page; a page that holds something is kept as it is.
import { useEffect } from 'react';

const holders = new Set<symbol>();

/** While mounted with `holds` true, the page holds something of the user's. */
export function useHeldState(holds: boolean): void {
  useEffect(() => {
    if (!holds) return;
    const holder = Symbol('held state');
    holders.add(holder);
    return () => {
      holders.delete(holder);
    };
  }, [holds]);
}

function scrolled(element: Element): boolean {
  return element.scrollTop !== 0 || element.scrollLeft !== 0;
}

/** Whether a reload of the page would lose anything: a holder, or any scrolled element. */
export function pageHoldsState(): boolean {
  if (holders.size > 0) return true;
  if (document.scrollingElement && scrolled(document.scrollingElement)) return true;
  for (const element of document.body.querySelectorAll('*')) {
    if (scrolled(element)) return true;
  }
  return false;
}
