// The main window's one toast area, bottom right in the dark look. Ordinary toasts close after
// 3500 ms, carry a close button, and wait while the pointer rests on them or the window has no focus.
import { useEffect, useRef, useState } from 'react';
import { resolveValue, toast, useToaster, type Toast } from 'react-hot-toast';
import { CircleCheck, CircleX } from 'lucide-react';
import { classList } from '../../shared/classList';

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
  const { toasts, handlers } = useToaster({ duration: ordinaryToastDuration });
  const [hovered, setHovered] = useState(false);
  const windowFocused = useWindowFocus();
  const visible = toasts.filter((item) => item.visible).reverse();
  const paused = hovered || !windowFocused;

  // The store keeps one pause at a time, so the two reasons for a pause are joined here and the
  // store hears only when the joined state changes.
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  useEffect(() => {
    if (paused) handlersRef.current.startPause();
    else handlersRef.current.endPause();
  }, [paused]);

  // A toast closed under the pointer takes its pointer-leave with it.
  useEffect(() => {
    if (visible.length === 0) setHovered(false);
  }, [visible.length]);

  return (
    <div
      className="velmor-toaster"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      {visible.map((item) => {
        const ordinary = item.type !== 'custom';
        return (
          <div
            key={item.id}
            className={classList('velmor-toast', !ordinary && 'velmor-toast-custom')}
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
                  animationPlayState: paused ? 'paused' : 'running',
                }}
              />
            )}
          </div>
        );
      })}
    </div>
  );
}
