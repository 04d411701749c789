// The toast area: ordinary toasts close after 3500 ms and carry a close button; each toast's time
// stands still while the pointer rests on it or the window has no focus, and only then.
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

  const toastOf = (text: string) => screen.getByText(text).closest<HTMLElement>('.velmor-toast')!;
  const blur = () => act(() => void window.dispatchEvent(new FocusEvent('blur')));
  const focus = () => act(() => void window.dispatchEvent(new FocusEvent('focus')));
  const shown = (text: string) => screen.queryByText(text) !== null;

  it('waits while the pointer rests on the toast, for as long as it rested', () => {
    render(<ToastArea />);
    act(() => void toast.success('Saved'));
    advance(1000);
    fireEvent.mouseEnter(toastOf('Saved'));
    advance(10_000);
    expect(shown('Saved')).toBe(true);
    fireEvent.mouseLeave(toastOf('Saved'));
    advance(2400);
    expect(shown('Saved')).toBe(true);
    advance(200);
    expect(shown('Saved')).toBe(false);
  });

  it('waits while the window has no focus, pointer or not', () => {
    render(<ToastArea />);
    act(() => void toast.success('Saved'));
    advance(1000);
    blur();
    fireEvent.mouseEnter(toastOf('Saved'));
    fireEvent.mouseLeave(toastOf('Saved'));
    advance(10_000);
    expect(shown('Saved')).toBe(true);
    focus();
    advance(2400);
    expect(shown('Saved')).toBe(true);
    advance(200);
    expect(shown('Saved')).toBe(false);
  });

  it('gives a toast raised while the window has no focus its whole 3500 ms once focus is back', () => {
    render(<ToastArea />);
    blur();
    advance(30_000);
    act(() => void toast.error('Failed to save settings'));
    advance(30_000);
    focus();
    advance(3400);
    expect(shown('Failed to save settings')).toBe(true);
    advance(200);
    expect(shown('Failed to save settings')).toBe(false);
  });

  it('counts the pauses of each toast for that toast alone', () => {
    render(<ToastArea />);
    act(() => void toast.success('First'));
    advance(1000);
    blur();
    advance(5000);
    act(() => void toast.error('Second'));
    advance(5000);
    focus();
    // First has 2500 ms left, Second its whole 3500 ms.
    advance(2400);
    expect([shown('First'), shown('Second')]).toEqual([true, true]);
    advance(200);
    expect([shown('First'), shown('Second')]).toEqual([false, true]);
    advance(800);
    expect(shown('Second')).toBe(true);
    advance(200);
    expect(shown('Second')).toBe(false);
  });

  it('pauses only the toast under the pointer', () => {
    render(<ToastArea />);
    act(() => void toast.success('Under the pointer'));
    act(() => void toast.error('Beside it'));
    advance(500);
    fireEvent.mouseEnter(toastOf('Under the pointer'));
    advance(3100);
    expect([shown('Under the pointer'), shown('Beside it')]).toEqual([true, false]);
    advance(10_000);
    fireEvent.mouseLeave(toastOf('Under the pointer'));
    advance(2900);
    expect(shown('Under the pointer')).toBe(true);
    advance(200);
    expect(shown('Under the pointer')).toBe(false);
  });

  it('keeps the other toasts running while the pointer rests on the update notice', () => {
    render(<ToastArea />);
    act(() => void toast.custom(<span>Notice</span>, { id: 'update-available', duration: Infinity }));
    act(() => void toast.success('Signed in'));
    fireEvent.mouseEnter(toastOf('Notice'));
    advance(3600);
    expect([shown('Notice'), shown('Signed in')]).toEqual([true, false]);
  });

  it('pauses the progress strip of the paused toast only', () => {
    render(<ToastArea />);
    act(() => void toast.success('Under the pointer'));
    act(() => void toast.error('Beside it'));
    fireEvent.mouseEnter(toastOf('Under the pointer'));
    const strip = (text: string) => toastOf(text).querySelector<HTMLElement>('.velmor-toast-progress')!;
    expect(strip('Under the pointer').style.animationPlayState).toBe('paused');
    expect(strip('Beside it').style.animationPlayState).toBe('running');
    blur();
    expect(strip('Beside it').style.animationPlayState).toBe('paused');
  });

  it('starts afresh for a toast raised again under the same id', () => {
    render(<ToastArea />);
    act(() => void toast.error('Failed to add word', { id: 'again' }));
    advance(3000);
    act(() => void toast.error('Failed to add word', { id: 'again' }));
    advance(3000);
    expect(shown('Failed to add word')).toBe(true);
    advance(600);
    expect(shown('Failed to add word')).toBe(false);
  });

  it('holds a toast raised before the area exists and shows it when the area appears', () => {
    act(() => void toast.success('Early'));
    render(<ToastArea />);
    expect(screen.getByText('Early')).toBeInTheDocument();
  });
});
