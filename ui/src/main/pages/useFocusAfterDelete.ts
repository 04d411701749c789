// Where the keyboard focus goes when a deleted row leaves the word table: to the same button of
// the row after it, else of the row before it, else to the search box.
import { useEffect, useRef, type RefObject } from 'react';
import type { Word } from '../../shared/records';
import { focusShowing } from '../components/focusRing';
import { rowControls } from './WordRows';

/** The row after the one with `id`, else the one before it; none when it was alone or not listed. */
export function neighbourOf(words: readonly Word[], id: number): Word | undefined {
  const index = words.findIndex((row) => row.id === id);
  if (index < 0) return undefined;
  return words[index + 1] ?? words[index - 1];
}

/**
 * Answers `focusAfterLoad(id, ring)`: once the next load has shown its rows, and only if the focus
 * was lost meanwhile (its row left the page), the delete button of the row `id` gets the focus,
 * with its ring when `ring`; with no such row shown, `fallback` gets it. Main thread.
 */
export function useFocusAfterDelete(
  table: RefObject<HTMLElement | null>,
  fallback: RefObject<HTMLElement | null>,
  words: readonly Word[],
  loading: boolean,
) {
  // A box, not state: setting it must not draw the table again.
  const wanted = useRef<{ id: number | undefined; ring: boolean } | null>(null);

  useEffect(() => {
    const target = wanted.current;
    if (!target || loading) return;
    wanted.current = null;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    const control =
      target.id === undefined
        ? null
        : table.current?.querySelector<HTMLElement>(`tr[data-word-id="${target.id}"] [aria-label="${rowControls.delete}"]`);
    const next = control ?? fallback.current;
    if (next) focusShowing(next, target.ring);
  }, [table, fallback, words, loading]);

  return (id: number | undefined, ring: boolean) => {
    wanted.current = { id, ring };
  };
}
