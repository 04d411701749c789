// The update notice in the toast area: one at a time, open until the user acts on it.
import { toast } from 'react-hot-toast';
import { UpdateToast } from './UpdateToast';

const updateToastId = 'update-available';

export function showUpdateToast(): void {
  // The store keeps one toast per id: while the notice is shown or waiting to be shown, this only
  // refreshes it, and before the toast area exists the store holds it until the area appears.
  toast.custom((item) => <UpdateToast onClose={() => toast.dismiss(item.id)} />, {
    id: updateToastId,
    duration: Infinity,
  });
}
