// The pages' only way to the program: the command bridge that the shell injects as
// `window.__bridge` before any page script runs. Nothing else in the interface touches it.
//
// What the shell provides:
//   window.__bridge.invoke(command, args) -> Promise
//       resolves with the command's JSON answer, rejects with its error text (a string);
//   window.__bridge.listen(event, handler) -> Promise<unlisten>
//       subscribes through "plugin:event|listen" (target kind "Any") and resolves with a function
//       that ends the subscription through "plugin:event|unlisten"; every event calls
//       handler({event, id, payload});
//   window.__bridge.label
//       the label of the window that holds the page ("main", "about");
//   window.__bridge.setHeldStateProbe(probe)
//       the function the shell calls before it ends a hidden page to give back its memory: it
//       answers false when a reload would lose nothing the user left, anything else keeps the page.
//
// Platform commands used by the pages, with the exact argument objects the shell reads:
//   "plugin:window|get_all_windows"         {}                 -> array of window labels
//   "plugin:window|set_focus"               {label}            -> null
//   "plugin:window|close"                   {label}            -> null
//   "plugin:webview|create_webview_window"  {options: {label, url, title, width, height,
//                                                      resizable, center}}  -> null
//   "plugin:opener|open_url"                {url}              -> null
//   "plugin:app|version"                    {}                 -> the program's version text

export interface EventMessage {
  event: string;
  id: number;
  payload: unknown;
}

export type Unlisten = () => void | Promise<void>;

export interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: EventMessage) => void): Promise<Unlisten>;
  readonly label: string;
  setHeldStateProbe(probe: () => boolean): void;
}

export interface WebviewWindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  resizable: boolean;
  center: boolean;
}

function bridge(): ShellBridge {
  const injected = (window as unknown as { __bridge?: ShellBridge }).__bridge;
  if (!injected) throw new Error('the shell bridge is not available');
  return injected;
}

/** Invokes a command of the program or of the shell; rejects with the command's error value. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await bridge().invoke(command, args)) as T;
}

/** Subscribes to an event sent to all windows; resolves with the function that ends it. */
export async function listen(
  event: string,
  handler: (message: EventMessage) => void,
): Promise<Unlisten> {
  return bridge().listen(event, handler);
}

/** The label of the window this page runs in. */
export function currentWindowLabel(): string {
  return bridge().label;
}

/** Tells the shell how to ask whether this page holds what a reload would lose. */
export function answerHeldStateQuestions(probe: () => boolean): void {
  bridge().setHeldStateProbe(probe);
}

export function getAllWindows(): Promise<string[]> {
  return invoke<string[]>('plugin:window|get_all_windows');
}

export function setFocus(label: string): Promise<void> {
  return invoke<void>('plugin:window|set_focus', { label });
}

export function closeWindow(label: string): Promise<void> {
  return invoke<void>('plugin:window|close', { label });
}

export function createWebviewWindow(options: WebviewWindowOptions): Promise<void> {
  return invoke<void>('plugin:webview|create_webview_window', { options });
}

/** Opens the address in the system's default browser. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}

export function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}
