// How many copies of a password and of the two tokens the real program keeps in its memory: signs
// in through the page's bridge, scans every readable page of the program's own process (not the
// web process), then runs fifty more commands and a sign-out and scans again.
import {execFile} from 'node:child_process';
import {readFile, readdir, readlink} from 'node:fs/promises';
import path from 'node:path';
import {promisify} from 'node:util';

import {startService} from '../../tests/e2e/account_peers.mjs';
import {VELMOR_BIN} from '../../tests/e2e/harness.mjs';
import {command, startReusableWorld} from '../../tests/e2e/ui_helpers.mjs';

const run = promisify(execFile);
const password = 'Pw-7f3a9c-never-elsewhere';
const accessToken = 'acc-5b1e77d2-scan';
const refreshToken = 'ref-90c4aa18-scan';

// The program's own process in `home`: its executable is the built binary.
async function programPid(home) {
  const binary = path.resolve(VELMOR_BIN);
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if ((await readlink(`/proc/${entry}/exe`)) !== binary) continue;
      const environ = await readFile(`/proc/${entry}/environ`, 'latin1');
      if (environ.split('\0').includes(`HOME=${home}`)) return Number(entry);
    } catch {
      // Gone meanwhile, or not ours.
    }
  }
  throw new Error('the program is not running');
}

// Occurrences of each needle in the process's resident pages.
async function countCopies(pid, needles) {
  const script = path.join(import.meta.dirname, 'count_copies.py');
  const {stdout} = await run('python3', [script, String(pid), ...needles], {maxBuffer: 1 << 20});
  return JSON.parse(stdout);
}

function report(when, counts) {
  console.log(`${when}: password ${counts[password]}, access token ${counts[accessToken]}, ` +
    `refresh token ${counts[refreshToken]}`);
}

const world = await startReusableWorld({keyring: true});
try {
  const service = await startService(world);
  await service.script({
    'POST /api/v1/users/sign-in': {status: 200, body: {success: true, data: {accessToken, refreshToken}}},
    'GET /api/v1/users/me': {status: 200, body: {success: true, data: {userData: {id: 1, email: 'scan@example.org', role: 'user'}}}},
  });
  const driver = await world.start();
  const pid = await programPid(world.folders.home);
  await command(driver, 'login', {email: 'scan@example.org', password});
  const needles = [password, accessToken, refreshToken];
  report('copies after one sign-in', await countCopies(pid, needles));
  for (let i = 0; i < 50; ++i) await command(driver, i % 2 ? 'get_settings' : 'get_topics');
  await command(driver, 'logout');
  report('copies after fifty more commands and a sign-out', await countCopies(pid, needles));
} finally {
  await world.stop();
}
