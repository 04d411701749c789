// The About window: the logo, the name and the version, and a button that closes the window.
import { closeWindow, currentWindowLabel } from '../bridge';
import { Button } from '../shared/components/Button';
import { appVersionText } from '../shared/constants';

const versionLine = appVersionText.replace(/^v/, '');

function closeOwnWindow(): void {
  // A failed close leaves the window open; the title bar's close button still works.
  closeWindow(currentWindowLabel()).catch(() => undefined);
}

export function AboutPage() {
  return (
    <div className="flex h-screen flex-col bg-base-100 p-6">
      <div className="rounded-box bg-base-200 p-5">
        <div className="flex items-center gap-3">
          <img src="/velmor_logo_1024_square.png" alt="Velmor" className="h-10 rounded-lg" />
          <h1 className="text-2xl font-bold">Velmor</h1>
        </div>
        <p className="mt-3 text-sm opacity-70">{versionLine}</p>
      </div>
      <div className="mt-auto flex justify-end pt-4">
        <Button size="sm" variant="neutral" styleType="outline" onClick={closeOwnWindow}>
          Close
        </Button>
      </div>
    </div>
  );
}
