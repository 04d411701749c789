// @vitest-environment node
// The interface build: exactly the files the program embeds, checked on a fresh build.
import { execFile } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { checkDist } from '../scripts/dist-files.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const viteCli = join(uiDir, 'node_modules', 'vite', 'bin', 'vite.js');

describe('built interface', () => {
  const outDir = mkdtempSync(join(tmpdir(), 'velmor-dist-'));

  beforeAll(async () => {
    await promisify(execFile)(
      process.execPath,
      [viteCli, 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'],
      { cwd: uiDir },
    );
  }, 240_000);

  afterAll(() => rmSync(outDir, { recursive: true, force: true }));

  it('holds exactly the pages, modules, style sheets and logo that the program embeds', () => {
    expect(checkDist(outDir)).toEqual([]);
  });

  it.each([
    {
      name: 'a placeholder image',
      spoil: (dir: string) => writeFileSync(join(dir, 'vite.svg'), '<svg/>'),
      problem: 'unexpected files: vite.svg',
    },
    {
      name: 'a second shared module',
      spoil: (dir: string) => writeFileSync(join(dir, 'assets', 'index-AAAAAAAA.js'), ''),
      problem: 'expected one shared module',
    },
    {
      name: 'the logo missing',
      spoil: (dir: string) => rmSync(join(dir, 'velmor_logo_1024_square.png')),
      problem: 'expected one logo',
    },
    {
      name: 'an inline script in a page',
      spoil: (dir: string) => writeFileSync(join(dir, 'about.html'), '<title>About Velmor</title><script>1</script>'),
      problem: 'about.html: has an inline script',
    },
  ])('is refused by the check with $name', ({ spoil, problem }) => {
    const copy = mkdtempSync(join(tmpdir(), 'velmor-dist-copy-'));
    try {
      cpSync(outDir, copy, { recursive: true });
      spoil(copy);
      expect(checkDist(copy).join('\n')).toContain(problem);
    } finally {
      rmSync(copy, { recursive: true, force: true });
    }
  });
});
