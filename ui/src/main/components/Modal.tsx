// A dialog over the window. It is always rendered; the caller opens and closes it through `isOpen`.
import type { HTMLAttributes, ReactNode } from 'react';
import { X } from 'lucide-react';
import { Button } from '../../shared/components/Button';
import { classList } from '../../shared/classList';

export interface ModalProps extends Omit<HTMLAttributes<HTMLDivElement>, 'title'> {
  isOpen: boolean;
  onClose: () => void;
  title?: string;
  actions?: ReactNode;
}

export function Modal({ isOpen, onClose, title, actions, children, className = '', ...rest }: ModalProps) {
  return (
    <div {...rest} className={classList('modal', isOpen && 'modal-open', className)}>
      <div className="modal-box relative">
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
        <div className="py-4">{children}</div>
        {actions && <div className="modal-action">{actions}</div>}
      </div>
      <div className="modal-backdrop" onClick={onClose} />
    </div>
  );
}
