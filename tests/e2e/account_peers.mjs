// The account's peers for tests of the real program: the fake service on loopback (its own
// program, started with a CA made for the run) and the items of the world's keyring.
import {execFile, spawn} from 'node:child_process';
import {readFile} from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';
import readline from 'node:readline';
import {promisify} from 'node:util';

import {PATIENCE_MS, VELMOR_BIN} from './harness.mjs';

const run = promisify(execFile);
const buildFolder = path.resolve(path.dirname(VELMOR_BIN), '../..');
const FAKE_SERVICE = process.env.VELMOR_FAKE_SERVICE ??
  path.join(buildFolder, 'tests/fakes/https_service/velmor-fake-https-service');

// The first line of `child`'s standard output.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: no answer in time`)), PATIENCE_MS);
    child.once('exit', (code) => reject(new Error(`${what} exited with ${code} before it was ready`)));
    readline.createInterface({input: child.stdout}).once('line', (line) => {
      clearTimeout(timer);
      resolve(line);
    });
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  return exited;
}

// Starts the fake service; `world.env` then points the program at it. Answers its controls.
export async function startService(world) {
  const caFile = path.join(world.root, 'service-ca.pem');
  const child = spawn(FAKE_SERVICE, ['--ca-out', caFile], {stdio: ['ignore', 'pipe', 'inherit']});
  world.children.push(child);
  const {port} = JSON.parse(await firstLine(child, 'fake service'));
  const ca = await readFile(caFile);
  world.env.VELMOR_SERVICE_HOST = `127.0.0.1:${port}`;
  world.env.VELMOR_SERVICE_CA = caFile;

  const request = (method, route, body) => new Promise((resolve, reject) => {
    const sent = https.request({host: '127.0.0.1', port, method, path: route, ca, servername: 'localhost'},
      (answer) => {
        let text = '';
        answer.on('data', (chunk) => { text += chunk; });
        answer.on('end', () => (answer.statusCode === 200 ? resolve(text) : reject(new Error(`${route}: ${answer.statusCode}`))));
      });
    sent.on('error', reject);
    sent.end(body);
  });

  return {
    port,
    // Scripts answers: {"METHOD /api/v1/path": {status, body, delayMs, ...}}.
    script: (answers) => request('POST', '/__script', JSON.stringify(answers)),
    // The requests that arrived, as {method, path, headers, body}.
    requests: async () => JSON.parse(await request('GET', '/__requests')),
    clear: () => request('POST', '/__clear'),
    stop: () => stopChild(child),
  };
}

// The items of the keyring on the world's bus (started with the world's `keyring` option).
export function keyringOf(world) {
  const env = {...world.env};
  return {
    // The secret of entry `account` ("access_token", "refresh_token"), or null when none is stored.
    lookup: async (account) => {
      try {
        const {stdout} = await run('secret-tool', ['lookup', 'service', 'com.velmor.app', 'account', account], {env});
        return stdout;
      } catch {
        return null;
      }
    },
    store: async (account, secret) => {
      const child = spawn('secret-tool', ['store', '--label', `${account}.com.velmor.app`,
        'service', 'com.velmor.app', 'account', account], {env, stdio: ['pipe', 'ignore', 'inherit']});
      child.stdin.end(secret);
      const code = await new Promise((resolve) => child.once('exit', resolve));
      if (code !== 0) throw new Error(`secret-tool store ended with ${code}`);
    },
  };
}
