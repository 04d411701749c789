// Opens the About window, or brings it to the front when it is open already.
import { createWebviewWindow, getAllWindows, setFocus, type WebviewWindowOptions } from '../bridge';

const aboutWindowOptions: WebviewWindowOptions = {
  label: 'about',
  url: 'about.html',
  title: 'About Velmor',
  width: 360,
  height: 260,
  resizable: false,
  center: true,
};

export async function openAboutWindow(): Promise<void> {
  // None of these failures is reported: the button simply does nothing visible.
  const labels = await getAllWindows().catch((): string[] => []);
  if (labels.includes(aboutWindowOptions.label)) {
    await setFocus(aboutWindowOptions.label).catch(() => undefined);
    return;
  }
  await createWebviewWindow(aboutWindowOptions).catch(() => undefined);
}
