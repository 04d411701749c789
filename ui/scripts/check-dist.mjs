// Fails the interface build when the built folder is not exactly what the program embeds.
import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';
import { checkDist } from './dist-files.mjs';

const distDir = resolve(process.argv[2] ?? fileURLToPath(new URL('../../dist', import.meta.url)));
const problems = checkDist(distDir);
if (problems.length) {
  for (const problem of problems) console.error(`dist check: ${problem}`);
  process.exit(1);
}
