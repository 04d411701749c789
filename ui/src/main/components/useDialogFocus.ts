// The keyboard focus of an open dialog: it moves into the dialog, Tab and Shift+Tab go round inside
// it, the page behind takes no input, and on closing the focus goes back to where it came from.
import { useEffect, useRef } from 'react';
import { focusShowing, showsFocus } from './focusRing';

/**
 * Marks a part of the page that stays usable behind an open dialog. The toast area carries it: its
 * toasts are drawn above the dialogs, and a click on an inert toast would fall through to the
 * dialog's backdrop and close the dialog.
 */
const aboveDialogsAttribute = 'data-above-dialogs';

const focusableSelector = [
  'a[href]',
  'button:not(:disabled)',
  'input:not(:disabled):not([type="hidden"])',
  'select:not(:disabled)',
  'textarea:not(:disabled)',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The controls inside `scope` that Tab can reach, in document order. */
function focusableIn(scope: Element | null): HTMLElement[] {
  if (!scope) return [];
  return [...scope.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) => element.closest('[inert]') === null,
  );
}

/**
 * Makes every part of the page inert except `dialog` and what is marked as above dialogs: the
 * siblings of the dialog and of each of its ancestors up to the body. Answers the undoing, which
 * leaves alone what was inert already.
 */
function makeBackgroundInert(dialog: HTMLElement): () => void {
  const changed: Element[] = [];
  for (let node: HTMLElement = dialog; node !== document.body && node.parentElement; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || sibling.hasAttribute('inert') || sibling.hasAttribute(aboveDialogsAttribute)) continue;
      sibling.setAttribute('inert', '');
      changed.push(sibling);
    }
  }
  return () => {
    for (const element of changed) element.removeAttribute('inert');
  };
}

/**
 * Tab from the last control goes to the first, Shift+Tab from the first to the last; from a focus
 * outside the box (lost to the page when a focused button was disabled, or on a toast) either key
 * comes back into the box.
 */
function keepTabInside(box: HTMLElement, event: KeyboardEvent) {
  if (event.key !== 'Tab' || event.defaultPrevented) return;
  const controls = focusableIn(box);
  const first = controls[0];
  const last = controls.at(-1);
  const active = document.activeElement;
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  let target: HTMLElement | null = null;
  if (!box.contains(active)) target = event.shiftKey ? last : first;
  else if (event.shiftKey && active === first) target = last;
  else if (!event.shiftKey && active === last) target = first;
  if (target) {
    event.preventDefault();
    focusShowing(target, true);
  }
}

/**
 * The refs for the parts of a dialog, and the focus handling while `isOpen`: the rest of the page is
 * inert, the focus starts on the first control of the body, else of the action row, else of the box
 * (its close button), and Tab goes round inside the box. Closing puts the focus back on what had it
 * before the opening. Main thread (the page's only one).
 */
export function useDialogFocus(isOpen: boolean) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const actionsRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const dialog = dialogRef.current;
    const box = boxRef.current;
    if (!isOpen || !dialog || !box) return;
    const opener = document.activeElement;
    const restoreBackground = makeBackgroundInert(dialog);
    const startAt = focusableIn(bodyRef.current)[0] ?? focusableIn(actionsRef.current)[0] ?? focusableIn(box)[0];
    if (startAt) focusShowing(startAt, showsFocus(opener));
    const onKeyDown = (event: KeyboardEvent) => keepTabInside(box, event);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      restoreBackground();
      // Only a focus still in the dialog, or lost, goes back; one the user put elsewhere stays.
      // With the opener gone (its row deleted meanwhile) the focus leaves the hidden dialog for
      // the page, whose owner knows a better place for it.
      const active = document.activeElement;
      if (active !== null && active !== document.body && !dialog.contains(active)) return;
      if (opener instanceof HTMLElement && opener.isConnected) focusShowing(opener, showsFocus(active));
      else if (active instanceof HTMLElement) active.blur();
    };
  }, [isOpen]);

  return { dialogRef, boxRef, bodyRef, actionsRef };
}
