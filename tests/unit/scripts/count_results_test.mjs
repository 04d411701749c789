// The summary line of `make test` against results folders like the ones scripts/run-tests.sh
// leaves: JUnit reports and the steps.tsv of every step that ran. A step that failed must show in
// the count, so that the summary and the exit status never disagree.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const script = process.env.COUNT_RESULTS ??
  join(import.meta.dirname, '../../../scripts/count-results.mjs');

const passing = (name) => `<testcase classname="suite" name="${name}"/>`;
const failing = (name) =>
  `<testcase classname="suite" name="${name}"><failure message="broke">details</failure></testcase>`;
const skipped = (name) => `<testcase classname="suite" name="${name}"><skipped/></testcase>`;
const report = (...cases) =>
  `<?xml version="1.0"?>\n<testsuites><testsuite name="suite">${cases.join('')}</testsuite></testsuites>\n`;
const step = (name, code, file = '') => `${name}\t${code}\t${file}\n`;

// Each case: the folder's files, then the last line, the exit status and the failed-step lines.
const cases = [
  {
    name: 'every step passed: its cases are counted and the run passes',
    files: {
      'steps.tsv': step('build: asan', 0) + step('unit and integration tests', 0, 'native.xml') +
        step('lint', 0, 'lint.xml'),
      'native.xml': report(passing('a'), passing('b')),
      'lint.xml': report(passing('format'), skipped('ui-lint')),
    },
    summary: '3 passed, 0 failed, 1 skipped', status: 0, steps: [],
  },
  {
    name: 'a build that failed is a failed case, though its tests never ran',
    files: {
      'steps.tsv': step('build: asan', 1) + step('lint', 0, 'lint.xml'),
      'lint.xml': report(passing('format'), passing('tidy')),
    },
    summary: '2 passed, 1 failed', status: 1, steps: ['failed: build: asan (exit status 1)'],
  },
  {
    name: 'a suite that could not start and wrote no report is a failed case',
    files: {
      'steps.tsv': step('interface tests', 127, 'ui.xml') + step('lint', 0, 'lint.xml'),
      'lint.xml': report(passing('format')),
    },
    summary: '1 passed, 1 failed', status: 1,
    steps: ['failed: interface tests (exit status 127, no report ui.xml)'],
  },
  {
    name: 'a suite whose report shows its failures is not counted twice',
    files: {
      'steps.tsv': step('unit and integration tests', 8, 'native.xml'),
      'native.xml': report(passing('a'), failing('b'), failing('c')),
    },
    summary: '1 passed, 2 failed', status: 1, steps: [],
  },
  {
    name: 'a suite that failed although every case of its report passed is a failed case',
    files: {
      'steps.tsv': step('package', 8, 'package.xml'),
      'package.xml': report(passing('package_contents')),
    },
    summary: '1 passed, 1 failed', status: 1, steps: ['failed: package (exit status 8)'],
  },
  {
    name: 'a step that passed without writing its report is a failed case',
    files: {
      'steps.tsv': step('fuzz targets', 0, 'fuzz.xml') + step('lint', 0, 'lint.xml'),
      'lint.xml': report(passing('format')),
    },
    summary: '1 passed, 1 failed', status: 1,
    steps: ['failed: fuzz targets (exit status 0, no report fuzz.xml)'],
  },
  {
    name: 'reports without a list of steps are counted as they stand',
    files: { 'e2e.xml': report(passing('starts'), failing('tray')) },
    summary: '1 passed, 1 failed', status: 1, steps: [],
  },
  {
    name: 'a run that counted nothing fails',
    files: {},
    summary: '0 passed, 1 failed', status: 1, steps: ['failed: no test case was counted'],
  },
];

for (const { name, files, summary, status, steps } of cases) {
  test(name, (t) => {
    const folder = mkdtempSync(join(tmpdir(), 'count-results-'));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    for (const [file, text] of Object.entries(files)) writeFileSync(join(folder, file), text);

    const run = spawnSync(process.execPath, [script, folder], { encoding: 'utf8' });
    assert.equal(run.stderr, '');
    const lines = run.stdout.trimEnd().split('\n');
    assert.equal(lines.at(-1), summary);
    assert.deepEqual(lines.slice(0, -1), steps);
    assert.equal(run.status, status);
  });
}
