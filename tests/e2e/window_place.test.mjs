// Under a window manager, the main window closed to the tray comes back where the user left it,
// at the same size: by the tray icon's left click and by a second start. The window manager is
// openbox with Debian's stock settings, started on this test's display only.
import assert from 'node:assert/strict';
import {execFile, spawn} from 'node:child_process';
import {after, before, describe, it} from 'node:test';
import {setTimeout as delay} from 'node:timers/promises';
import {promisify} from 'node:util';

import {runProgram, startEnvironment, startSession, waitFor, waitForBridge} from './harness.mjs';
import {pressCloseButton, startTrayHost, waitForMapState, windowIds} from './peers.mjs';

const MAIN_TITLE = 'Velmor';
// A place and a size of the window's own, far from where a window manager puts a new window.
const LEFT_AT = {x: 379, y: 251, width: 700, height: 500};
const run = promisify(execFile);

// Starts openbox on the world's display, with the configuration and themes Debian installs, and
// waits until it manages the screen. The world ends it with the rest of its children.
async function startWindowManager(world) {
  const env = {...world.env, XDG_CONFIG_DIRS: '/etc/xdg', XDG_DATA_DIRS: '/usr/share'};
  const child = spawn('openbox', ['--sm-disable', '--config-file', '/etc/xdg/openbox/rc.xml'],
    {env, stdio: ['ignore', 'ignore', 'pipe']});
  world.children.push(child);
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`openbox exited with ${child.exitCode}: ${stderr}`);
    const {stdout} = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], {env: world.env});
    return /window id # 0x/.test(stdout);
  }, 'openbox to manage the screen');
  return child;
}

// The place of the window `id` as the display shows it: its frame's upper-left corner (where a
// window manager puts a window it is asked to move) and the size of the window inside the frame.
async function placeOf(world, id) {
  const {stdout: info} = await run('xwininfo', ['-id', id], {env: world.env});
  const field = (name) => Number(new RegExp(`${name}:\\s*(-?\\d+)`).exec(info)?.[1]);
  const {stdout: extents} = await run('xprop', ['-id', id, '_NET_FRAME_EXTENTS'], {env: world.env});
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const [left, , top] = (/=\s*(.*)$/m.exec(extents)?.[1] ?? '0, 0, 0, 0').split(',').map(Number);
  return {
    x: field('Absolute upper-left X') - left,
    y: field('Absolute upper-left Y') - top,
    width: field('Width'),
    height: field('Height'),
  };
}

// The place once three readings in a row agree: the window manager has finished placing it.
async function settledPlace(world, id) {
  let readings = [];
  await waitFor(async () => {
    readings = [...readings.slice(-2), JSON.stringify(await placeOf(world, id))];
    if (readings.length === 3 && new Set(readings).size === 1) return true;
    await delay(100);
    return false;
  }, 'the window to come to rest');
  return JSON.parse(readings[0]);
}

describe('main window place under a window manager', () => {
  let world;
  let tray;
  let session;
  let id;
  let left;
  before(async () => {
    world = await startEnvironment();
    await startWindowManager(world);
    tray = await startTrayHost(world);
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
    await tray.nextRegistration();
    // The item answers in order, so once it has answered, it knows about the host too.
    await tray.properties();
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    [id] = await windowIds(world, MAIN_TITLE);

    await session.driver.manage().window().setRect(LEFT_AT);
    left = await settledPlace(world, id);
  });
  after(async () => (session ?? world)?.stop());

  // Closes the main window to the tray, brings it back with `bringBack`, and checks its place.
  async function closeAndBringBack(bringBack) {
    await pressCloseButton(world, MAIN_TITLE);
    await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
    await bringBack();
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    assert.deepEqual(await settledPlace(world, id), left);
  }

  it('is where the user left it before the close', () => {
    assert.deepEqual({x: left.x, y: left.y}, {x: LEFT_AT.x, y: LEFT_AT.y});
  });

  it('comes back at the same place and size by the tray icon\'s left click', async () => {
    await closeAndBringBack(async () => assert.deepEqual(await tray.activate(), {ok: true}));
  });

  it('comes back at the same place and size by a second start', async () => {
    await closeAndBringBack(async () => {
      const second = await runProgram(world.env, {args: []});
      assert.deepEqual({code: second.code, signal: second.signal}, {code: 0, signal: null}, second.stderr);
    });
  });
});
