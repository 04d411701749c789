// The About window: logo, name, version without its "v", and a button that closes this window.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AboutPage } from '../src/about/AboutPage';
import { installFakeBridge } from './fakeBridge';

describe('About window', () => {
  it('shows the logo, the name and the version "0.3.2"', () => {
    installFakeBridge('about');
    render(<AboutPage />);
    expect(screen.getByAltText('Velmor')).toHaveAttribute('src', '/velmor_logo_1024_square.png');
    expect(screen.getByRole('heading', { name: 'Velmor' })).toHaveClass('text-2xl font-bold');
    expect(screen.getByText('0.3.2')).toHaveClass('mt-3 text-sm opacity-70');
    expect(screen.getByRole('button', { name: 'Close' })).toHaveAttribute('class', 'btn btn-neutral btn-sm btn-outline');
  });

  it('closes its own window by label, and shows nothing when that fails', async () => {
    const errors = vi.spyOn(console, 'error');
    const bridge = installFakeBridge('about');
    bridge.fail('plugin:window|close', 'Command plugin:window|close not allowed by ACL');
    render(<AboutPage />);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await act(async () => {});
    expect(bridge.callsOf('plugin:window|close')).toEqual([{ label: 'about' }]);
    expect(errors).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Close' })).toBeInTheDocument();
  });
});
