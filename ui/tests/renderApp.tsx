// Renders the main window's whole interface at a path, as the page does, against a fake bridge.
import { render } from '@testing-library/react';
import { AppProvider } from '../src/main/account/AppProvider';
import { MainApp } from '../src/main/MainApp';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

export interface RenderedApp {
  bridge: FakeBridge;
  container: HTMLElement;
}

/**
 * `prepare` sets the bridge's answers before the first render. Unless it says otherwise the user
 * is signed out, no update is pending, and there are no topics, words or stored settings.
 */
export function renderApp(path: string, prepare: (bridge: FakeBridge) => void = () => {}): RenderedApp {
  const bridge = installFakeBridge();
  bridge.reply('get_user_data', null);
  bridge.reply('get_pending_update', null);
  bridge.reply('get_topics', []);
  bridge.reply('get_words', []);
  bridge.reply('get_settings', { id: 1, interval_minutes: 60, is_active: false });
  prepare(bridge);
  window.history.replaceState(null, '', path);
  const { container } = render(
    <AppProvider>
      <MainApp />
    </AppProvider>,
  );
  return { bridge, container };
}

/** The text field under a caption made by `Input`'s `label`. */
export function fieldByLabel(scope: HTMLElement, caption: string): HTMLInputElement {
  const legend = [...scope.querySelectorAll('legend')].find((element) => element.textContent === caption);
  const input = legend?.parentElement?.querySelector('input');
  if (!input) throw new Error(`no field with the caption "${caption}"`);
  return input;
}

/** The outer box of the dialog whose heading is `title`. */
export function dialogByTitle(scope: HTMLElement, title: string): HTMLElement {
  const heading = [...scope.querySelectorAll('h3')].find((element) => element.textContent === title);
  const dialog = heading?.closest<HTMLElement>('.modal');
  if (!dialog) throw new Error(`no dialog titled "${title}"`);
  return dialog;
}
