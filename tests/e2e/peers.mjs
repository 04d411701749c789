// The program's peers on its private bus (a notification area and a notification server, both
// test programs of our own) and ways to watch the program from outside: its windows on the X
// display, its process, its exit.
import {execFile, spawn} from 'node:child_process';
import {once} from 'node:events';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import readline from 'node:readline';
import {promisify} from 'node:util';

import {PATIENCE_MS, VELMOR_BIN, waitFor} from './harness.mjs';

const run = promisify(execFile);

// The test programs live in the same build folder as the program (build/<name>/src/startup/velmor).
const buildFolder = path.resolve(path.dirname(VELMOR_BIN), '../..');
const FAKE_TRAY_HOST = process.env.VELMOR_FAKE_TRAY_HOST ??
  path.join(buildFolder, 'tests/fakes/tray_host/velmor-fake-tray-host');
const FAKE_NOTIFICATIONS = process.env.VELMOR_FAKE_NOTIFICATIONS ??
  path.join(buildFolder, 'tests/fakes/notification_server/velmor-fake-notifications');
// Sends a window the client messages of a user's action: a close, a change of its state.
const WINDOW_MESSAGE = path.join(import.meta.dirname, 'window_message.py');

// The lines a child writes on standard output, each taken once by the first wait that wants it.
class LineFeed {
  constructor(child, what) {
    this.what = what;
    this.lines = [];
    this.waiters = [];
    this.stderr = '';
    this.ended = null;
    child.stderr?.on('data', (chunk) => { this.stderr += chunk.toString(); });
    readline.createInterface({input: child.stdout}).on('line', (line) => {
      this.lines.push(line);
      this.serve();
    });
    // 'close' comes after the last line has been read, unlike 'exit'.
    child.once('close', (code, signal) => {
      this.ended = `${what} ended (code ${code}, signal ${signal})${this.stderr ? `: ${this.stderr}` : ''}`;
      this.serve();
    });
  }

  serve() {
    for (const waiter of [...this.waiters]) {
      const at = this.lines.findIndex(waiter.wants);
      if (at >= 0) {
        waiter.finish(() => waiter.resolve(this.lines.splice(at, 1)[0]));
      } else if (this.ended) {
        waiter.finish(() => waiter.reject(new Error(this.ended)));
      }
    }
  }

  // The first line, already written or still to come, for which `wants` is true.
  take(wants, what, timeoutMs = PATIENCE_MS) {
    return new Promise((resolve, reject) => {
      const waiter = {wants, resolve, reject};
      const timer = setTimeout(() => waiter.finish(() => reject(
        new Error(`${this.what}: timed out waiting for ${what}`))), timeoutMs);
      waiter.finish = (settle) => {
        clearTimeout(timer);
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        settle();
      };
      this.waiters.push(waiter);
      this.serve();
    });
  }
}

function parsed(line) {
  try {
    return JSON.parse(line);
  } catch {
    return null;
  }
}

// Starts a test program in the world's environment (so on its bus and display); the world stops it.
function startPeer(world, binary, what, args = []) {
  const child = spawn(binary, args, {env: world.env, stdio: ['pipe', 'pipe', 'pipe']});
  world.children.push(child);
  // A command written to a peer that has gone fails through its feed, which says how it ended.
  child.stdin.on('error', () => {});
  return {child, feed: new LineFeed(child, what)};
}

// Items are named org.kde.StatusNotifierItem-<pid>-<n>.
function pidOfItem(service) {
  const match = /^org\.kde\.StatusNotifierItem-(\d+)-\d+$/.exec(service);
  return match ? Number(match[1]) : null;
}

// A notification area on the world's bus: the program's tray item registers with it, and the
// tests read the item and click it the way a panel does. Commands run one at a time. With
// `{host: false}` the watcher reports no registered host, as on a desktop that shows no tray.
export async function startTrayHost(world, {host = true} = {}) {
  const {child, feed} = startPeer(world, FAKE_TRAY_HOST, 'tray host', host ? [] : ['--no-host']);
  await feed.take((line) => parsed(line)?.ready === true, 'the watcher');
  let queue = Promise.resolve();
  const command = (line) => {
    const answer = queue.then(async () => {
      child.stdin.write(`${line}\n`);
      const text = await feed.take((reply) => {
        const value = parsed(reply);
        return value !== null && !('registered' in value) && !('ready' in value);
      }, `the answer to ${line}`);
      return JSON.parse(text);
    });
    queue = answer.catch(() => {});
    return answer;
  };
  return {
    // The next registration, as the bus name and the process id that is part of it; with `pid`,
    // the next one of that process.
    async nextRegistration(pid = null) {
      const line = await feed.take((text) => {
        const service = parsed(text)?.registered;
        return typeof service === 'string' && (pid === null || pidOfItem(service) === pid);
      }, pid === null ? 'an item to register' : `the item of process ${pid} to register`);
      const service = JSON.parse(line).registered;
      return {service, pid: pidOfItem(service)};
    },
    properties: () => command('properties'),
    activate: () => command('activate'),
    menu: () => command('menu'),
    click: (label) => command(`click ${label}`),
    // Hands the item an activation token, as a host does right before it activates the item.
    provideToken: (token) => command(`token ${token}`),
    // A host registers with the watcher (true) or goes away (false).
    setHost: (present) => command(`host ${present ? 'on' : 'off'}`),
  };
}

// A notification server on the world's bus (one that reads body markup, as desktops do); `next`
// waits for the next notification that `wants` accepts.
export async function startNotificationServer(world) {
  const {feed} = startPeer(world, FAKE_NOTIFICATIONS, 'notification server');
  await feed.take((line) => line === 'ready', 'the server to be ready');
  return {
    /** @param {(notification: any) => boolean} [wants] */
    async next(wants = () => true, timeoutMs = PATIENCE_MS) {
      const line = await feed.take((text) => {
        const value = parsed(text);
        return value !== null && wants(value);
      }, 'a notification', timeoutMs);
      return JSON.parse(line);
    },
    // What has come and not been taken by `next`.
    pending: () => feed.lines.map(parsed).filter((value) => value !== null),
  };
}

// Runs the program without a driver and keeps it running; the world stops it if the test does not.
export function startProgram(world) {
  const child = spawn(VELMOR_BIN, [], {env: world.env, stdio: ['ignore', 'ignore', 'pipe']});
  world.children.push(child);
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  const exited = once(child, 'exit').then(([code, signal]) => ({code, signal, stderr}));
  // What the program has written to standard error so far.
  const output = () => stderr;
  return {child, exited, output};
}

// Waits for a process to end, with a time limit.
export async function ended(exited, what, timeoutMs = PATIENCE_MS) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not end in time`)), timeoutMs);
  });
  try {
    return await Promise.race([exited, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Whether the process with that id has ended. A process that is not our child may linger as a
// zombie until its parent collects it; it has ended all the same.
export async function processEnded(pid) {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    return /^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 1).trim());
  } catch (error) {
    if (error.code === 'ENOENT') return true;
    throw error;
  }
}

// The ids of the program's X windows titled exactly `title`. The whole tree is searched: a window
// manager puts each top-level window into a frame of its own.
export async function windowIds(world, title) {
  const {stdout} = await run('xwininfo', ['-root', '-tree'], {env: world.env});
  // Lines read `0x1e00007 "Velmor": ("velmor" "Velmor")  800x600+0+0  +0+0`, indented by depth;
  // the name comes first.
  const named = ` ${JSON.stringify(title)}: `;
  return stdout.split('\n')
    .map((line) => line.trim())
    .filter((line) => line.startsWith('0x') && line.slice(line.indexOf(' ')).startsWith(named))
    .map((line) => line.slice(0, line.indexOf(' ')));
}

// The X map state ("IsViewable", "IsUnMapped", ...) of the top-level window titled exactly
// `title`, or null when there is none.
export async function mapState(world, title) {
  const ids = await windowIds(world, title);
  if (ids.length === 0) return null;
  const states = [];
  for (const id of ids) {
    const {stdout} = await run('xwininfo', ['-id', id], {env: world.env});
    states.push(/Map State:\s*(\S+)/.exec(stdout)?.[1] ?? 'unknown');
  }
  // Any viewable one counts as shown.
  return states.includes('IsViewable') ? 'IsViewable' : states[0];
}

// Waits until the page the driver is on reports `state` ("visible", "hidden") as its visibility.
export function waitForVisibility(driver, state) {
  return waitFor(async () => (await driver.executeScript('return document.visibilityState')) === state,
    `the page to be ${state}`);
}

// Waits until the window titled `title` is in map state `state`.
export function waitForMapState(world, title, state) {
  return waitFor(async () => (await mapState(world, title)) === state,
    `the window "${title}" to be ${state}`);
}

// Presses the close button of the window titled `title`, as a window manager would on a click:
// window_message.py sends the WM_DELETE_WINDOW message, with or without a window manager.
export async function pressCloseButton(world, title) {
  const ids = await windowIds(world, title);
  if (ids.length !== 1) throw new Error(`expected one window titled "${title}", found ${ids.length}`);
  await run('python3', [WINDOW_MESSAGE, 'close', ids[0]], {env: world.env});
}

// Asks the window manager to `add` or `remove` states ("MAXIMIZED_VERT", "FULLSCREEN", ...) of the
// window `id`, the way a task bar or a window's own menu does for the user.
export async function askWindowState(world, id, action, states) {
  await run('python3', [WINDOW_MESSAGE, 'state', id, action, ...states], {env: world.env});
}

// The states the window manager shows on the window `id` (its _NET_WM_STATE, without the prefix:
// "MAXIMIZED_VERT", "FULLSCREEN", "FOCUSED", ...).
export async function windowStates(world, id) {
  const {stdout} = await run('xprop', ['-id', id, '_NET_WM_STATE'], {env: world.env});
  // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_FOCUSED, _NET_WM_STATE_MAXIMIZED_VERT", or "not found."
  return [...stdout.matchAll(/_NET_WM_STATE_(\w+)/g)].map((match) => match[1]);
}
