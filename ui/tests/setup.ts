// Shared test set-up: DOM matchers, and a clean page, toast store and bridge after every test.
// The build check runs in node, without a DOM, and needs none of it.
import '@testing-library/jest-dom/vitest';
import { afterEach } from 'vitest';

if (typeof window !== 'undefined') {
  const { act, cleanup, configure } = await import('@testing-library/react');
  const { toast } = await import('react-hot-toast');
  // Waits are generous so that a loaded machine gives slow passes, not failures.
  configure({ asyncUtilTimeout: 15_000 });
  afterEach(() => {
    cleanup();
    act(() => toast.remove());
    delete (window as { __bridge?: unknown }).__bridge;
    window.history.replaceState(null, '', '/');
  });
}
