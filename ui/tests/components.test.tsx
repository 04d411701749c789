// The shared components: class lists by rule, structure, and who opens and closes the dialogs.
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { Button, type ButtonProps } from '../src/shared/components/Button';
import { ConfirmDialog } from '../src/main/components/ConfirmDialog';
import { Input, type InputProps } from '../src/main/components/Input';
import { Modal } from '../src/main/components/Modal';
import { Toggle, type ToggleProps } from '../src/main/components/Toggle';

// Values outside a property's list reach the components from untyped callers too.
const outside = <T,>(value: string) => value as unknown as T;

describe('Button', () => {
  const cases: Array<{ name: string; props: Partial<ButtonProps>; classes: string }> = [
    { name: 'defaults', props: {}, classes: 'btn btn-primary' },
    { name: 'an unknown variant', props: { variant: outside('danger') }, classes: 'btn btn-primary' },
    { name: 'an unknown size', props: { size: outside('huge') }, classes: 'btn btn-primary' },
    { name: 'size md', props: { size: 'md' }, classes: 'btn btn-primary' },
    { name: 'size xs', props: { size: 'xs' }, classes: 'btn btn-primary btn-xs' },
    { name: 'size xl', props: { size: 'xl' }, classes: 'btn btn-primary btn-xl' },
    { name: 'variant error', props: { variant: 'error' }, classes: 'btn btn-error' },
    { name: 'style outline', props: { styleType: 'outline' }, classes: 'btn btn-primary btn-outline' },
    { name: 'an unknown style', props: { styleType: outside('fancy') }, classes: 'btn btn-primary' },
    { name: 'shape block', props: { shape: 'block' }, classes: 'btn btn-primary btn-block' },
    { name: 'an unknown shape', props: { shape: outside('star') }, classes: 'btn btn-primary' },
    { name: 'a prototype key', props: { variant: outside('constructor') }, classes: 'btn btn-primary' },
    {
      name: 'every part, in rule order',
      props: { className: 'absolute right-2', shape: 'circle', styleType: 'ghost', size: 'sm', variant: 'neutral' },
      classes: 'btn btn-neutral btn-sm btn-ghost btn-circle absolute right-2',
    },
  ];
  it.each(cases)('renders its classes for $name', ({ props, classes }) => {
    render(<Button {...props}>Go</Button>);
    expect(screen.getByRole('button', { name: 'Go' })).toHaveAttribute('class', classes);
  });

  it('sets no type, so that inside a form it submits the form', () => {
    const submitted = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={submitted}>
        <Button>Send</Button>
      </form>,
    );
    const button = screen.getByRole('button', { name: 'Send' });
    expect(button).not.toHaveAttribute('type');
    fireEvent.click(button);
    expect(submitted).toHaveBeenCalledTimes(1);
  });

  it.each([
    { iconPosition: undefined, content: ['icon', 'Go'] },
    { iconPosition: 'left', content: ['icon', 'Go'] },
    { iconPosition: 'right', content: ['Go', 'icon'] },
    { iconPosition: 'top', content: ['Go'] },
  ])('places the icon for iconPosition $iconPosition', ({ iconPosition, content }) => {
    render(
      <Button icon={<i>icon</i>} iconPosition={iconPosition as ButtonProps['iconPosition']}>
        Go
      </Button>,
    );
    const parts = [...screen.getByRole('button').childNodes].map((node) => node.textContent);
    expect(parts).toEqual(content);
  });

  it.each([
    { props: { isLoading: true, disabled: false }, disabled: true },
    { props: { disabled: true }, disabled: true },
    { props: {}, disabled: false },
  ])('is disabled exactly while loading or disabled ($props)', ({ props, disabled }) => {
    render(<Button {...props}>Save</Button>);
    const button = screen.getByRole('button', { name: 'Save' });
    expect(button.hasAttribute('disabled')).toBe(disabled);
    expect(button).toHaveTextContent(/^Save$/);
  });

  it('passes other properties to the button element', () => {
    const clicked = vi.fn();
    render(<Button type="button" title="About" aria-label="Info" onClick={clicked} />);
    const button = screen.getByRole('button', { name: 'Info' });
    fireEvent.click(button);
    expect(clicked).toHaveBeenCalledTimes(1);
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveAttribute('title', 'About');
  });
});

describe('Input', () => {
  const cases: Array<{ name: string; props: Partial<InputProps>; classes: string }> = [
    { name: 'defaults', props: {}, classes: 'input' },
    { name: 'size lg', props: { inputSize: 'lg' }, classes: 'input input-lg' },
    { name: 'an unknown size', props: { inputSize: outside('huge') }, classes: 'input' },
    { name: 'variant primary', props: { variant: 'primary' }, classes: 'input input-primary' },
    { name: 'an unknown variant', props: { variant: outside('danger') }, classes: 'input' },
    { name: 'an error over a variant', props: { variant: 'primary', error: 'Bad' }, classes: 'input input-error' },
    { name: 'style ghost', props: { styleType: 'ghost' }, classes: 'input input-ghost' },
    {
      name: 'every part, in rule order',
      props: { className: 'w-full pl-9', styleType: 'ghost', variant: 'info', inputSize: 'xs' },
      classes: 'input input-xs input-info input-ghost w-full pl-9',
    },
  ];
  it.each(cases)('renders the field classes for $name', ({ props, classes }) => {
    render(<Input {...props} placeholder="field" />);
    expect(screen.getByPlaceholderText('field')).toHaveAttribute('class', classes);
  });

  it('brings the variant back when the error is cleared', () => {
    const { rerender } = render(<Input variant="primary" error="Required" placeholder="field" />);
    expect(screen.getByText('Required')).toHaveAttribute('class', 'text-error text-sm absolute top-full mt-1');
    rerender(<Input variant="primary" placeholder="field" />);
    expect(screen.getByPlaceholderText('field')).toHaveAttribute('class', 'input input-primary');
    expect(screen.queryByText('Required')).not.toBeInTheDocument();
  });

  it.each([
    { iconPosition: undefined, side: 'right-2' },
    { iconPosition: 'right', side: 'right-2' },
    { iconPosition: 'left', side: 'left-2' },
    { iconPosition: 'middle', side: 'right-2' },
  ])('puts the icon at the $side edge for iconPosition $iconPosition', ({ iconPosition, side }) => {
    render(<Input icon={<i>icon</i>} iconPosition={iconPosition as InputProps['iconPosition']} />);
    expect(screen.getByText('icon').parentElement).toHaveAttribute(
      'class',
      `absolute top-1/2 -translate-y-1/2 ${side}`,
    );
  });

  it('sets a caption in a fieldset above the field, inside the outer box', () => {
    const { container } = render(<Input label="Word" wrapperClassName="max-w-xs" required />);
    const outer = container.firstElementChild!;
    expect(outer).toHaveAttribute('class', 'relative max-w-xs');
    const fieldset = outer.querySelector(':scope > fieldset.fieldset')!;
    expect(fieldset.querySelector(':scope > legend.fieldset-legend')).toHaveTextContent('Word');
    expect(fieldset.querySelector(':scope > div.relative > input')).toBeRequired();
  });

  it('renders the field box alone without a caption', () => {
    const { container } = render(<Input />);
    expect(container.querySelector('fieldset')).toBeNull();
    expect(container.querySelector(':scope > div.relative > div.relative > input')).not.toBeNull();
  });
});

describe('Toggle', () => {
  const cases: Array<{ name: string; props: Partial<ToggleProps>; classes: string }> = [
    { name: 'no properties', props: {}, classes: 'toggle toggle-primary' },
    { name: 'size xl', props: { toggleSize: outside('xl') }, classes: 'toggle toggle-primary' },
    { name: 'size sm', props: { toggleSize: 'sm' }, classes: 'toggle toggle-sm toggle-primary' },
    { name: 'variant default', props: { variant: 'default' }, classes: 'toggle' },
    { name: 'an unknown variant', props: { variant: outside('danger') }, classes: 'toggle' },
    {
      name: 'every part, in rule order',
      props: { className: 'ml-2', variant: 'error', toggleSize: 'lg' },
      classes: 'toggle toggle-lg toggle-error ml-2',
    },
  ];
  it.each(cases)('renders its classes for $name', ({ props, classes }) => {
    render(<Toggle {...props} />);
    expect(screen.getByRole('checkbox')).toHaveAttribute('class', classes);
  });

  it('renders the bare checkbox without a label and with an empty wrapper class', () => {
    const { container } = render(<Toggle wrapperClassName="" />);
    expect(container.firstElementChild).toBe(screen.getByRole('checkbox'));
  });

  it('stands alone in a box with the wrapper class and no label', () => {
    const { container } = render(<Toggle wrapperClassName="my-2" />);
    expect(container.firstElementChild).toHaveAttribute('class', 'my-2');
    expect(container.firstElementChild!.firstElementChild).toBe(screen.getByRole('checkbox'));
  });

  it('flips when its label text is clicked', () => {
    const changed = vi.fn();
    render(<Toggle label="Receive vocabulary pings" wrapperClassName="mt-1" onChange={changed} />);
    const text = screen.getByText('Receive vocabulary pings');
    expect(text.parentElement).toHaveAttribute('class', 'inline-flex items-center cursor-pointer gap-3 w-fit mt-1');
    fireEvent.click(text);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('checkbox')).toBeChecked();
  });
});

describe('Modal', () => {
  function renderModal(isOpen: boolean, onClose = vi.fn()) {
    const view = render(
      <Modal isOpen={isOpen} onClose={onClose} title="Edit Word" actions={<button>Act</button>} data-testid="modal">
        <span>body</span>
      </Modal>,
    );
    return { ...view, onClose, modal: screen.getByTestId('modal') };
  }

  it('is in the document while closed, without modal-open', () => {
    const { modal } = renderModal(false);
    expect(modal).toHaveAttribute('class', 'modal');
    expect(screen.getByText('body')).toBeInTheDocument();
  });

  it('is open while isOpen is true, with heading, body and actions in order', () => {
    const { modal } = renderModal(true);
    expect(modal).toHaveAttribute('class', 'modal modal-open');
    const box = modal.querySelector(':scope > .modal-box.relative')!;
    const parts = [...box.children].map((element) => element.tagName + '.' + element.className);
    expect(parts).toEqual([
      'BUTTON.btn btn-primary btn-sm btn-ghost btn-circle absolute right-2 top-2',
      'H3.text-lg font-bold',
      'DIV.py-4',
      'DIV.modal-action',
    ]);
    expect(box.nextElementSibling).toHaveAttribute('class', 'modal-backdrop');
  });

  it.each([
    { what: 'the close button', target: (modal: HTMLElement) => modal.querySelector('button[aria-label="Close"]')! },
    { what: 'a click outside the box', target: (modal: HTMLElement) => modal.querySelector('.modal-backdrop')! },
  ])('calls onClose once on $what', ({ target }) => {
    const { modal, onClose } = renderModal(true);
    const closeButton = modal.querySelector('button[aria-label="Close"]')!;
    expect(closeButton).toHaveAttribute('type', 'button');
    fireEvent.click(target(modal));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('does not close on the Escape key or a click inside the box', () => {
    const { modal, onClose } = renderModal(true);
    fireEvent.keyDown(modal, { key: 'Escape' });
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(screen.getByText('body'));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('leaves out heading and action row when not given', () => {
    const { container } = render(
      <Modal isOpen onClose={() => {}}>
        text
      </Modal>,
    );
    expect(container.querySelector('h3')).toBeNull();
    expect(container.querySelector('.modal-action')).toBeNull();
  });
});

describe('ConfirmDialog', () => {
  it('asks "Are you sure?" with a ghost Cancel and a primary Confirm by default', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog isOpen message="Really?" onConfirm={onConfirm} onCancel={onCancel} />);
    expect(screen.getByRole('heading', { name: 'Are you sure?' })).toBeInTheDocument();
    expect(screen.getByText('Really?').tagName).toBe('P');
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    const confirm = screen.getByRole('button', { name: 'Confirm' });
    expect(cancel).toHaveAttribute('class', 'btn btn-primary btn-ghost');
    expect(confirm).toHaveAttribute('class', 'btn btn-primary');
    expect(cancel.compareDocumentPosition(confirm) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    fireEvent.click(cancel);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('disables both buttons while loading, but the cross and the backdrop still cancel', () => {
    const onCancel = vi.fn();
    const { container } = render(
      <ConfirmDialog
        isOpen
        isLoading
        message="Delete?"
        confirmLabel="Delete"
        confirmVariant="error"
        onConfirm={() => {}}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Delete' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Delete' })).toHaveClass('btn-error');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(container.querySelector('.modal-backdrop')!);
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
