// The keyboard focus of an open dialog: where it starts, that Tab goes round inside the box, that
// the page behind is inert (the toast area aside), and where the focus goes on closing.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { ConfirmDialog } from '../src/main/components/ConfirmDialog';
import { Modal } from '../src/main/components/Modal';

/** A page with controls behind the dialog, one part inert already, and a toast area. */
function Page({ body, actions }: { body?: ReactNode; actions?: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <div data-testid="behind">
        <button>Behind</button>
      </div>
      <div data-testid="inert-before" inert>
        <button>Asleep</button>
      </div>
      <div data-testid="toasts" data-above-dialogs="">
        <button>Toast</button>
      </div>
      <Modal isOpen={open} onClose={() => setOpen(false)} title="Dialog" actions={actions} data-testid="dialog">
        {body}
      </Modal>
    </>
  );
}

const fields = (
  <>
    <input aria-label="First field" />
    <input aria-label="Second field" />
  </>
);
const buttons = (
  <>
    <button>Cancel</button>
    <button>Save</button>
  </>
);

async function openPage(content: { body?: ReactNode; actions?: ReactNode }) {
  const user = userEvent.setup();
  render(<Page {...content} />);
  await user.click(screen.getByRole('button', { name: 'Open' }));
  return user;
}

const focused = () => document.activeElement;
/** The focused control's label, or its text. */
const focusedName = () => focused()?.getAttribute('aria-label') ?? focused()?.textContent;
const named = (name: string) => screen.getByRole('button', { name }) as HTMLElement;

describe('Modal focus on opening', () => {
  it.each([
    { what: 'the first field of the body', body: fields, actions: buttons, start: 'First field' },
    { what: 'the first action without a control in the body', body: <p>Sure?</p>, actions: buttons, start: 'Cancel' },
    { what: 'the close button with neither', body: <p>Note</p>, actions: undefined, start: 'Close' },
  ])('moves to $what', async ({ body, actions, start }) => {
    await openPage({ body, actions });
    expect(focusedName()).toBe(start);
  });

  it('starts on Cancel in a confirmation', async () => {
    function Confirmation() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button onClick={() => setOpen(true)}>Ask</button>
          <ConfirmDialog isOpen={open} message="Really?" onConfirm={() => {}} onCancel={() => setOpen(false)} />
        </>
      );
    }
    const user = userEvent.setup();
    render(<Confirmation />);
    await user.click(named('Ask'));
    expect(focused()).toBe(named('Cancel'));
  });
});

describe('Modal focus while open', () => {
  it('goes round the box with Tab and Shift+Tab', async () => {
    const user = await openPage({ body: fields, actions: buttons });
    const forwards = [];
    for (let step = 0; step < 5; step += 1) {
      await user.tab();
      forwards.push(focusedName());
    }
    expect(forwards).toEqual(['Second field', 'Cancel', 'Save', 'Close', 'First field']);
    const backwards = [];
    for (let step = 0; step < 3; step += 1) {
      await user.tab({ shift: true });
      backwards.push(focusedName());
    }
    expect(backwards).toEqual(['Close', 'Save', 'Cancel']);
  });

  it('brings a focus lost to the page back into the box', async () => {
    const user = await openPage({ body: fields, actions: buttons });
    act(() => (focused() as HTMLElement).blur());
    expect(focused()).toBe(document.body);
    await user.tab();
    expect(focused()).toBe(named('Close'));
    act(() => (focused() as HTMLElement).blur());
    await user.tab({ shift: true });
    expect(focused()).toBe(named('Save'));
  });

  it('makes the page behind inert, but not the toast area, and undoes only that on closing', async () => {
    const user = await openPage({ body: fields, actions: buttons });
    expect(named('Open')).toHaveAttribute('inert');
    expect(screen.getByTestId('behind')).toHaveAttribute('inert');
    expect(screen.getByTestId('toasts')).not.toHaveAttribute('inert');
    expect(screen.getByTestId('dialog')).not.toHaveAttribute('inert');
    await user.click(named('Close'));
    expect(named('Open')).not.toHaveAttribute('inert');
    expect(screen.getByTestId('behind')).not.toHaveAttribute('inert');
    expect(screen.getByTestId('inert-before')).toHaveAttribute('inert');
  });

  it('does not close on Escape', async () => {
    const user = await openPage({ body: fields, actions: buttons });
    await user.keyboard('{Escape}');
    expect(screen.getByTestId('dialog')).toHaveClass('modal-open');
    expect(focusedName()).toBe('First field');
  });
});

describe('Modal focus on closing', () => {
  it.each([
    { way: 'the close button', close: () => named('Close') },
    { way: 'the backdrop', close: () => screen.getByTestId('dialog').querySelector<HTMLElement>('.modal-backdrop')! },
  ])('goes back to the opener after $way', async ({ close }) => {
    const user = await openPage({ body: fields, actions: buttons });
    await user.click(close());
    expect(screen.getByTestId('dialog')).not.toHaveClass('modal-open');
    expect(focused()).toBe(named('Open'));
  });
});
