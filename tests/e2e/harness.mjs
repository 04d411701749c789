// The world one test file runs in: a virtual display, a private session bus without service
// activation, private home and XDG folders, and WebKitWebDriver on a free loopback port driving
// the real program. Everything started here is stopped and removed by `stop()`.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {mkdtemp, mkdir, rm, chmod} from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import {setTimeout as delay} from 'node:timers/promises';

import {WebDriver} from 'selenium-webdriver';
import {Executor, HttpClient} from 'selenium-webdriver/http/index.js';

export const VELMOR_BIN = process.env.VELMOR_BIN ?? path.resolve(
  import.meta.dirname, '../../build/default/src/startup/velmor');

// How long any wait of the tests and their peers lasts at most: generous, since the tests must
// hold on a loaded two-core machine.
export const PATIENCE_MS = 60_000;

// Polls `condition` (sync or async) until it answers something truthy, and answers that value;
// fails with "timed out waiting for <what>" once the patience has run out. An element that went
// stale or is not there yet reads as a falsy answer: pages render anew while a test waits.
/**
 * @template T
 * @param {() => T | Promise<T>} condition
 * @param {string} what
 * @returns {Promise<T>}
 */
export async function waitFor(condition, what) {
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const value = await Promise.resolve().then(condition).catch((error) => {
      if (error?.name === 'StaleElementReferenceError' || error?.name === 'NoSuchElementError') return null;
      throw error;
    });
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await delay(100);
  }
}

// The virtual display and the private session bus (no service activation) come from the same
// script `make run` and the benchmarks use.
const VIRTUAL_SESSION = path.resolve(import.meta.dirname, '../../scripts/virtual-session.sh');

// Starts the virtual session (with a Secret Service keyring on its bus when `keyring`) and answers
// its DISPLAY and DBUS_SESSION_BUS_ADDRESS. The script ends its session on SIGTERM, and also when
// its standard input ends, so a test process that is killed outright leaves nothing behind.
async function startVirtualSession(children, keyring) {
  const session = spawn('bash', [VIRTUAL_SESSION, ...(keyring ? ['--keyring'] : [])],
    {stdio: ['pipe', 'pipe', 'inherit']});
  children.push(session);
  const settings = {};
  const timer = AbortSignal.timeout(PATIENCE_MS);
  await new Promise((resolve, reject) => {
    const fail = (reason) => reject(new Error(`virtual session: ${reason}`));
    timer.addEventListener('abort', () => fail('not ready in time'));
    session.once('exit', (code) => fail(`exited with ${code} before it was ready`));
    readline.createInterface({input: session.stdout}).on('line', (line) => {
      if (line === 'ready') resolve(undefined);
      const at = line.indexOf('=');
      if (at > 0) settings[line.slice(0, at)] = line.slice(at + 1);
    });
  });
  return {display: settings.DISPLAY, busAddress: settings.DBUS_SESSION_BUS_ADDRESS};
}

async function freeLoopbackPort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const {port} = /** @type {net.AddressInfo} */ (server.address());
  server.close();
  await once(server, 'close');
  return port;
}

// Ends `child` with SIGTERM, and with SIGKILL when it has not ended 10 s later.
export async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const exited = once(child, 'exit');
  const timer = new AbortController();
  const late = delay(10_000, 'late', {signal: timer.signal}).catch(() => 'ended');
  const first = await Promise.race([exited, late]);
  timer.abort();
  if (first === 'late') {
    child.kill('SIGKILL');
    await exited;
  }
}

// Private folders, the display and the bus (and a fresh unlocked keyring on it with `keyring`).
// `env` is what the program must see.
export async function startEnvironment({keyring = false} = {}) {
  const root = await mkdtemp(path.join(os.tmpdir(), 'velmor-e2e-'));
  const folders = {};
  for (const name of ['home', 'data', 'config', 'cache', 'runtime', 'empty-data', 'empty-config']) {
    folders[name] = path.join(root, name);
    await mkdir(folders[name], {recursive: true});
  }
  await chmod(folders.runtime, 0o700);
  const children = [];
  const stop = async () => {
    for (const child of children.reverse()) await stopChild(child);
    await rm(root, {recursive: true, force: true});
  };
  try {
    const {display, busAddress} = await startVirtualSession(children, keyring);

    const env = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      DISPLAY: display,
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      HOME: folders.home,
      XDG_DATA_HOME: folders.data,
      XDG_CONFIG_HOME: folders.config,
      XDG_CACHE_HOME: folders.cache,
      XDG_RUNTIME_DIR: folders.runtime,
      // No desktop handlers from the machine: nothing the tests do can start a real browser.
      XDG_DATA_DIRS: folders['empty-data'],
      XDG_CONFIG_DIRS: folders['empty-config'],
      // ...but GLib still needs the system's settings schemas.
      GSETTINGS_SCHEMA_DIR: '/usr/share/glib-2.0/schemas',
      NO_AT_BRIDGE: '1',
      // The maker's service is never reached from a test: a loopback port where nothing listens,
      // unless a test starts its own fake service.
      VELMOR_SERVICE_HOST: '127.0.0.1:9',
    };
    return {root, folders, env, display, children, stop};
  } catch (error) {
    await stop();
    throw error;
  }
}

// The environment plus WebKitWebDriver and one session driving the program; `environment` is one
// made by `startEnvironment()` (a fresh one by default).
/** @param {{binary?: string, environment?: Awaited<ReturnType<typeof startEnvironment>>}} [options] */
export async function startSession({binary = VELMOR_BIN, environment} = {}) {
  const world = environment ?? await startEnvironment();
  try {
    const port = await freeLoopbackPort();
    const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
      {env: world.env, stdio: ['ignore', 'ignore', 'inherit']});
    world.children.push(driverProcess);
    const server = `http://127.0.0.1:${port}`;
    await waitForDriver(server, driverProcess);
    const capabilities = {
      'webkitgtk:browserOptions': {binary, args: ['--automation']},
    };
    const driver = await WebDriver.createSession(new Executor(new HttpClient(server)), capabilities);
    await driver.manage().setTimeouts({script: PATIENCE_MS, pageLoad: PATIENCE_MS});
    const stop = async () => {
      try {
        // A program that no longer answers must not hold up the clean-up.
        await Promise.race([driver.quit(), delay(PATIENCE_MS)]);
      } catch {
        // The program may already be gone; the rest is stopped anyway.
      }
      await world.stop();
    };
    return {...world, driver, stop};
  } catch (error) {
    await world.stop();
    throw error;
  }
}

async function waitForDriver(server, driverProcess) {
  await waitFor(async () => {
    if (driverProcess.exitCode !== null) throw new Error('WebKitWebDriver exited');
    try {
      return (await fetch(`${server}/status`)).ok;
    } catch {
      return false;  // Not listening yet.
    }
  }, 'WebKitWebDriver to start');
}

// Runs `fn` (source of an async function of `args`) in the current page and answers
// {ok, value} or {ok: false, error}, so tests can compare rejection texts exactly.
export async function inPage(driver, source, ...args) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    Promise.resolve().then(() => (${source})(...args)).then(
      (value) => done({ok: true, value}),
      (error) => done({ok: false, error: typeof error === 'string' ? error : String(error && error.message || error)}));
  `, ...args);
}

// Calls a command through the page's bridge.
export function invoke(driver, command, args = {}) {
  return inPage(driver, '(command, args) => window.__bridge.invoke(command, args)', command, args);
}

// Waits until the main page's bridge exists (the page has started).
export async function waitForBridge(driver) {
  await waitFor(() => driver.executeScript('return typeof window.__bridge === "object"'), 'the bridge to appear');
}

// Runs the program directly (no driver) in `env`; answers its exit code and standard error.
export async function runProgram(env, {binary = VELMOR_BIN, args = [], timeoutMs = PATIENCE_MS} = {}) {
  const child = spawn(binary, args, {env, stdio: ['ignore', 'ignore', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  const [code, signal] = await once(child, 'exit');
  clearTimeout(timer);
  return {code, signal, stderr};
}
