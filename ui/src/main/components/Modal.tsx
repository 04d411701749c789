// A dialog over the window. It is always rendered; the caller opens and closes it through `isOpen`.
// While open it holds the keyboard focus and the page behind it takes no input.
import type { HTMLAttributes, ReactNode } from 'react';
import { X } from 'lucide-react';
import { Button } from '../../shared/components/Button';
import { classList } from '../../shared/classList';
import { useHeldState } from '../heldState';
import { useDialogFocus } from './useDialogFocus';

export interface ModalProps extends Omit<HTMLAttributes<HTMLDivElement>, 'title'> {
  isOpen: boolean;
  onClose: () => void;
  title?: string;
  actions?: ReactNode;
}

export function Modal({ isOpen, onClose, title, actions, children, className = '', ...rest }: ModalProps) {
  const { dialogRef, boxRef, bodyRef, actionsRef } = useDialogFocus(isOpen);
  useHeldState(isOpen);
  return (
    <div {...rest} ref={dialogRef} className={classList('modal', isOpen && 'modal-open', className)}>
      <div className="modal-box relative" ref={boxRef}>
        <Button
          type="button"
          size="sm"
          shape="circle"
          styleType="ghost"
          className="absolute right-2 top-2"
          aria-label="Close"
          icon={<X size={18} />}
          onClick={onClose}
        />
        {title && <h3 className="text-lg font-bold">{title}</h3>}
        <div className="py-4" ref={bodyRef}>
          {children}
        </div>
        {actions && (
          <div className="modal-action" ref={actionsRef}>
            {actions}
          </div>
        )}
      </div>
      <div className="modal-backdrop" onClick={onClose} />
    </div>
  );
}
