// The main window's one toast area, bottom right in the dark look. Ordinary toasts close after
// 3500 ms and carry a close button; a toast's time stands still while the pointer rests on it and
// while the window has no focus.
import { useEffect, useState } from 'react';
import { resolveValue, toast, useToasterStore, type Toast } from 'react-hot-toast';
import { CircleCheck, CircleX } from 'lucide-react';
import { classList } from '../../shared/classList';
import { ToastClocks } from './toastClocks';

const ordinaryToastDuration = 3500;

function useWindowFocus(): boolean {
  const [focused, setFocused] = useState(() => document.hasFocus());
  useEffect(() => {
    const onFocus = () => setFocused(true);
    const onBlur = () => setFocused(false);
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
    };
  }, []);
  return focused;
}

function CloseMark() {
  return (
    <svg width="14" height="16" viewBox="0 0 14 16" aria-hidden="true">
      <path d="M2 3 12 13M12 3 2 13" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

function ToastIcon({ type }: { type: Toast['type'] }) {
  if (type === 'success') return <CircleCheck size={20} className="velmor-toast-icon-success" />;
  if (type === 'error') return <CircleX size={20} className="velmor-toast-icon-error" />;
  return null;
}

export function ToastArea() {
  // Durations only; the store's own timers are not used, since it keeps one pause for all toasts.
  const { toasts } = useToasterStore({ duration: ordinaryToastDuration });
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const windowFocused = useWindowFocus();
  const visible = toasts.filter((item) => item.visible).reverse();
  const isPaused = (item: Toast) => !windowFocused || item.id === hoveredId;

  const [clocks] = useState(() => new ToastClocks((id) => toast.dismiss(id)));
  useEffect(() => () => clocks.clear(), [clocks]);
  useEffect(() => {
    clocks.update(
      toasts
        .filter((item) => item.visible)
        .map((item) => ({
          id: item.id,
          createdAt: item.createdAt,
          lifetime: item.duration ?? ordinaryToastDuration,
          paused: !windowFocused || item.id === hoveredId,
        })),
    );
  }, [clocks, toasts, windowFocused, hoveredId]);

  // A closed toast leaves the store at once: it is drawn no more, and the area shows no leaving animation.
  useEffect(() => {
    for (const item of toasts) if (!item.visible) toast.remove(item.id);
  }, [toasts]);

  // A toast closed under the pointer takes its pointer-leave with it.
  if (hoveredId !== null && !visible.some((item) => item.id === hoveredId)) setHoveredId(null);

  // The toasts are drawn above dialogs and stay usable while one is open (see useDialogFocus).
  return (
    <div className="velmor-toaster" data-above-dialogs="">
      {visible.map((item) => {
        const ordinary = item.type !== 'custom';
        return (
          <div
            key={item.id}
            className={classList('velmor-toast', !ordinary && 'velmor-toast-custom')}
            onMouseEnter={() => setHoveredId(item.id)}
            onMouseLeave={() => setHoveredId((current) => (current === item.id ? null : current))}
            {...item.ariaProps}
          >
            {ordinary && <ToastIcon type={item.type} />}
            <div className="velmor-toast-body">{resolveValue(item.message, item)}</div>
            {ordinary && (
              <button
                type="button"
                className="velmor-toast-close"
                aria-label="Close notification"
                onClick={() => toast.dismiss(item.id)}
              >
                <CloseMark />
              </button>
            )}
            {ordinary && item.duration !== Infinity && (
              <div
                className="velmor-toast-progress"
                style={{
                  animationDuration: `${item.duration}ms`,
                  animationPlayState: isPaused(item) ? 'paused' : 'running',
                }}
              />
            )}
          </div>
        );
      })}
    </div>
  );
}
