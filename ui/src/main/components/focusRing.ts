// Moving the keyboard focus from the program, with or without its ring: a focus that a script
// moves shows the ring only when asked, so a move that follows the keyboard asks for it.

/** Whether `element` shows its focus ring, as after a Tab. */
export function showsFocus(element: Element | null): boolean {
  return element !== null && element.matches(':focus-visible');
}

/** Focuses `element`, with the ring when `visible` (an option that the DOM types do not list yet). */
export function focusShowing(element: HTMLElement, visible: boolean) {
  const options: FocusOptions & { focusVisible: boolean } = { focusVisible: visible };
  element.focus(options);
}
