// A single-line text field with optional caption, edge icon and error text.
import type { InputHTMLAttributes, ReactNode, Ref } from 'react';
import { classFor, classList } from '../../shared/classList';

export type InputSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl';
export type InputVariant =
  | 'default'
  | 'primary'
  | 'secondary'
  | 'accent'
  | 'neutral'
  | 'info'
  | 'success'
  | 'warning'
  | 'error';

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  inputSize?: InputSize;
  variant?: InputVariant;
  styleType?: 'default' | 'ghost';
  icon?: ReactNode;
  iconPosition?: 'left' | 'right';
  label?: string;
  error?: string;
  wrapperClassName?: string;
  /** Reaches the `input` element itself. */
  ref?: Ref<HTMLInputElement>;
}

const sizeClasses = { xs: 'input-xs', sm: 'input-sm', md: '', lg: 'input-lg', xl: 'input-xl' };
const variantClasses = {
  default: '',
  primary: 'input-primary',
  secondary: 'input-secondary',
  accent: 'input-accent',
  neutral: 'input-neutral',
  info: 'input-info',
  success: 'input-success',
  warning: 'input-warning',
  error: 'input-error',
};
const styleClasses = { default: '', ghost: 'input-ghost' };

export function Input({
  inputSize = 'md',
  variant = 'default',
  styleType = 'default',
  icon,
  iconPosition = 'right',
  label,
  error,
  wrapperClassName = '',
  className = '',
  ...rest
}: InputProps) {
  const fieldClasses = classList(
    'input',
    classFor(sizeClasses, inputSize),
    error ? 'input-error' : classFor(variantClasses, variant),
    classFor(styleClasses, styleType),
    className,
  );
  const field = (
    <div className="relative">
      <input {...rest} className={fieldClasses} />
      {icon && (
        <div
          className={classList(
            'absolute top-1/2 -translate-y-1/2',
            iconPosition === 'left' ? 'left-2' : 'right-2',
          )}
        >
          {icon}
        </div>
      )}
    </div>
  );
  return (
    <div className={classList('relative', wrapperClassName)}>
      {label ? (
        <fieldset className="fieldset">
          <legend className="fieldset-legend">{label}</legend>
          {field}
        </fieldset>
      ) : (
        field
      )}
      {error && <p className="text-error text-sm absolute top-full mt-1">{error}</p>}
    </div>
  );
}
