// The one rule by which every component builds its class attribute.

/** Joins the non-empty parts with single spaces, in the order given. */
export function classList(...parts: Array<string | false | null | undefined>): string {
  return parts.filter((part): part is string => typeof part === 'string' && part !== '').join(' ');
}

/** The class that `table` names for `key`, or `fallback` for a key outside the table. */
export function classFor(table: Readonly<Record<string, string>>, key: unknown, fallback = ''): string {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : fallback;
}
