// Types of the built-folder check, for the tests written in TypeScript.
export function checkDist(distDir: string): string[];
