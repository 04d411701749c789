// The bridge wrapper: the exact command names and argument objects the shell reads.
import { describe, expect, it, vi } from 'vitest';
import * as bridge from '../src/bridge';
import { installFakeBridge } from './fakeBridge';

describe('bridge', () => {
  const platformCalls: Array<{ name: string; call: () => Promise<unknown>; command: string; args: object }> = [
    { name: 'getAllWindows', call: () => bridge.getAllWindows(), command: 'plugin:window|get_all_windows', args: {} },
    { name: 'setFocus', call: () => bridge.setFocus('about'), command: 'plugin:window|set_focus', args: { label: 'about' } },
    { name: 'closeWindow', call: () => bridge.closeWindow('about'), command: 'plugin:window|close', args: { label: 'about' } },
    {
      name: 'createWebviewWindow',
      call: () =>
        bridge.createWebviewWindow({
          label: 'about',
          url: 'about.html',
          title: 'About Velmor',
          width: 360,
          height: 260,
          resizable: false,
          center: true,
        }),
      command: 'plugin:webview|create_webview_window',
      args: {
        options: { label: 'about', url: 'about.html', title: 'About Velmor', width: 360, height: 260, resizable: false, center: true },
      },
    },
    { name: 'openUrl', call: () => bridge.openUrl('https://velmor.app/signup'), command: 'plugin:opener|open_url', args: { url: 'https://velmor.app/signup' } },
    { name: 'appVersion', call: () => bridge.appVersion(), command: 'plugin:app|version', args: {} },
    { name: 'invoke without arguments', call: () => bridge.invoke('get_topics'), command: 'get_topics', args: {} },
  ];
  it.each(platformCalls)('$name sends $command with its argument object', async ({ call, command, args }) => {
    const fake = installFakeBridge();
    fake.reply(command, null);
    await call();
    expect(fake.calls).toEqual([{ command, args }]);
  });

  it('passes the answer through and rejects with the error text unchanged', async () => {
    const fake = installFakeBridge();
    fake.reply('get_settings', { id: 1, interval_minutes: 5, is_active: true });
    await expect(bridge.invoke('get_settings')).resolves.toEqual({ id: 1, interval_minutes: 5, is_active: true });
    await expect(bridge.invoke('Add_Word', { word: 'x' })).rejects.toBe('Command Add_Word not found');
  });

  it('subscribes with the handler and hands back the function that ends it', async () => {
    const fake = installFakeBridge();
    const handler = vi.fn();
    const unlisten = await bridge.listen('update-available', handler);
    fake.emit('update-available', { latestVersion: '0.4.0', showNotification: true });
    expect(handler).toHaveBeenCalledWith({
      event: 'update-available',
      id: expect.any(Number),
      payload: { latestVersion: '0.4.0', showNotification: true },
    });
    await unlisten();
    expect(fake.subscriptions('update-available')).toBe(0);
  });

  it('reads the window label from the shell', () => {
    installFakeBridge('about');
    expect(bridge.currentWindowLabel()).toBe('about');
  });

  it('fails as a rejected call when no bridge was injected', async () => {
    await expect(bridge.invoke('get_topics')).rejects.toThrow('the shell bridge is not available');
    await expect(bridge.openUrl('https://velmor.app')).rejects.toThrow();
  });
});
