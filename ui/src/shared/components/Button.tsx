// The push button of both windows; its classes follow from its properties by a fixed rule.
import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { classFor, classList } from '../classList';

export type ButtonSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl';
export type ButtonVariant =
  | 'neutral'
  | 'primary'
  | 'secondary'
  | 'accent'
  | 'info'
  | 'success'
  | 'warning'
  | 'error';
export type ButtonStyleType = 'default' | 'outline' | 'soft' | 'dash' | 'ghost' | 'link';
export type ButtonShape = 'default' | 'square' | 'circle' | 'wide' | 'block';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  size?: ButtonSize;
  variant?: ButtonVariant;
  styleType?: ButtonStyleType;
  shape?: ButtonShape;
  icon?: ReactNode;
  iconPosition?: 'left' | 'right';
  isLoading?: boolean;
}

const sizeClasses = { xs: 'btn-xs', sm: 'btn-sm', md: '', lg: 'btn-lg', xl: 'btn-xl' };
const variantClasses = {
  neutral: 'btn-neutral',
  primary: 'btn-primary',
  secondary: 'btn-secondary',
  accent: 'btn-accent',
  info: 'btn-info',
  success: 'btn-success',
  warning: 'btn-warning',
  error: 'btn-error',
};
const styleClasses = {
  default: '',
  outline: 'btn-outline',
  soft: 'btn-soft',
  dash: 'btn-dash',
  ghost: 'btn-ghost',
  link: 'btn-link',
};
const shapeClasses = {
  default: '',
  square: 'btn-square',
  circle: 'btn-circle',
  wide: 'btn-wide',
  block: 'btn-block',
};

export function Button({
  children,
  size = 'md',
  variant = 'primary',
  styleType = 'default',
  shape = 'default',
  icon,
  iconPosition = 'left',
  isLoading = false,
  className = '',
  disabled = false,
  ...rest
}: ButtonProps) {
  const classes = classList(
    'btn',
    classFor(variantClasses, variant, 'btn-primary'),
    classFor(sizeClasses, size),
    classFor(styleClasses, styleType),
    classFor(shapeClasses, shape),
    className,
  );
  return (
    <button {...rest} className={classes} disabled={disabled || isLoading}>
      {iconPosition === 'left' && icon}
      {children}
      {iconPosition === 'right' && icon}
    </button>
  );
}
