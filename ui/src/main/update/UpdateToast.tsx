// The content of the update notice: what is new, and where to get it.
import { X } from 'lucide-react';
import { openUrl } from '../../bridge';
import { Button } from '../../shared/components/Button';
import { websiteBaseUrl } from '../../shared/constants';

export function UpdateToast({ onClose }: { onClose: () => void }) {
  const openAndClose = (page: string) => {
    // The notice closes at once; a browser that fails to open is not reported.
    openUrl(websiteBaseUrl + page).catch(() => undefined);
    onClose();
  };
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-start justify-between gap-2">
        <span className="font-bold text-base">Update Available!</span>
        <Button
          shape="circle"
          size="xs"
          variant="neutral"
          styleType="ghost"
          icon={<X size={16} />}
          aria-label="Dismiss update notification"
          onClick={onClose}
        />
      </div>
      <p className="text-sm text-base-content/70">
        Get the newest features and fixes. Update now or see what's new.
      </p>
      <div className="flex items-center gap-2">
        <Button
          size="sm"
          variant="neutral"
          styleType="ghost"
          onClick={() => openAndClose('/changelog')}
        >
          See what's new
        </Button>
        <Button size="sm" variant="primary" onClick={() => openAndClose('/install')}>
          Update now
        </Button>
      </div>
    </div>
  );
}
