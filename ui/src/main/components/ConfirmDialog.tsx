// A dialog that asks the user to confirm one action.
import type { ReactNode } from 'react';
import { Button, type ButtonVariant } from '../../shared/components/Button';
import { Modal } from './Modal';

export interface ConfirmDialogProps {
  isOpen: boolean;
  message: ReactNode;
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  confirmVariant?: ButtonVariant;
  isLoading?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({
  isOpen,
  message,
  title = 'Are you sure?',
  confirmLabel = 'Confirm',
  cancelLabel = 'Cancel',
  confirmVariant = 'primary',
  isLoading = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Modal
      isOpen={isOpen}
      onClose={onCancel}
      title={title}
      actions={
        <>
          <Button styleType="ghost" disabled={isLoading} onClick={onCancel}>
            {cancelLabel}
          </Button>
          <Button variant={confirmVariant} isLoading={isLoading} onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      {/* A long word without blanks (a user's word) breaks inside the box instead of widening it. */}
      <p className="wrap-anywhere">{message}</p>
    </Modal>
  );
}
