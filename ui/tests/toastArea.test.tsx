// The toast area: ordinary toasts close after 3500 ms, wait while pointed at or while the window
// has no focus, and carry a close button.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { toast } from 'react-hot-toast';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastArea } from '../src/main/toast/ToastArea';

function advance(ms: number) {
  act(() => vi.advanceTimersByTime(ms));
}

describe('toast area', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    { kind: 'success', raise: () => toast.success('Signed in') },
    { kind: 'error', raise: () => toast.error('Failed to add word') },
  ])('closes an ordinary $kind toast after 3500 ms', ({ raise }) => {
    render(<ToastArea />);
    act(() => void raise());
    expect(screen.getByRole('status')).toBeInTheDocument();
    advance(3400);
    expect(screen.queryByRole('status')).toBeInTheDocument();
    advance(200);
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('closes a toast by its close button', () => {
    render(<ToastArea />);
    act(() => void toast.error('Failed to delete word'));
    fireEvent.click(screen.getByRole('button', { name: 'Close notification' }));
    expect(screen.queryByText('Failed to delete word')).not.toBeInTheDocument();
  });

  it('waits while the pointer rests on the area', () => {
    const { container } = render(<ToastArea />);
    act(() => void toast.success('Saved'));
    advance(1000);
    fireEvent.mouseEnter(container.querySelector('.velmor-toaster')!);
    advance(10_000);
    expect(screen.getByText('Saved')).toBeInTheDocument();
    fireEvent.mouseLeave(container.querySelector('.velmor-toaster')!);
    advance(2400);
    expect(screen.getByText('Saved')).toBeInTheDocument();
    advance(200);
    expect(screen.queryByText('Saved')).not.toBeInTheDocument();
  });

  it('waits while the window has no focus, pointer or not', () => {
    const { container } = render(<ToastArea />);
    act(() => void toast.success('Saved'));
    advance(1000);
    act(() => void window.dispatchEvent(new FocusEvent('blur')));
    fireEvent.mouseEnter(container.querySelector('.velmor-toaster')!);
    fireEvent.mouseLeave(container.querySelector('.velmor-toaster')!);
    advance(10_000);
    expect(screen.getByText('Saved')).toBeInTheDocument();
    act(() => void window.dispatchEvent(new FocusEvent('focus')));
    advance(2400);
    expect(screen.getByText('Saved')).toBeInTheDocument();
    advance(200);
    expect(screen.queryByText('Saved')).not.toBeInTheDocument();
  });

  it('holds a toast raised before the area exists and shows it when the area appears', () => {
    act(() => void toast.success('Early'));
    render(<ToastArea />);
    expect(screen.getByText('Early')).toBeInTheDocument();
  });
});
