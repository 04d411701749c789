// An on/off switch drawn over a checkbox, optionally with a label that flips it too.
import type { InputHTMLAttributes } from 'react';
import { classFor, classList } from '../../shared/classList';

export type ToggleSize = 'xs' | 'sm' | 'md' | 'lg';
export type ToggleVariant =
  | 'default'
  | 'primary'
  | 'secondary'
  | 'accent'
  | 'neutral'
  | 'info'
  | 'success'
  | 'warning'
  | 'error';

export interface ToggleProps extends InputHTMLAttributes<HTMLInputElement> {
  toggleSize?: ToggleSize;
  variant?: ToggleVariant;
  label?: string;
  wrapperClassName?: string;
}

const sizeClasses = { xs: 'toggle-xs', sm: 'toggle-sm', md: '', lg: 'toggle-lg' };
const variantClasses = {
  default: '',
  primary: 'toggle-primary',
  secondary: 'toggle-secondary',
  accent: 'toggle-accent',
  neutral: 'toggle-neutral',
  info: 'toggle-info',
  success: 'toggle-success',
  warning: 'toggle-warning',
  error: 'toggle-error',
};

export function Toggle({
  toggleSize = 'md',
  variant = 'primary',
  label,
  wrapperClassName = '',
  className = '',
  ...rest
}: ToggleProps) {
  const classes = classList(
    'toggle',
    classFor(sizeClasses, toggleSize),
    classFor(variantClasses, variant),
    className,
  );
  const checkbox = <input type="checkbox" className={classes} {...rest} />;
  if (label) {
    return (
      <label
        className={classList('inline-flex items-center cursor-pointer gap-3 w-fit', wrapperClassName)}
      >
        <span>{label}</span>
        {checkbox}
      </label>
    );
  }
  return wrapperClassName ? <div className={wrapperClassName}>{checkbox}</div> : checkbox;
}
