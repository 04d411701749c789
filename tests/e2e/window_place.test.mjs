// Under a window manager, the main window closed to the tray comes back as the user left it, by
// the tray icon's left click and by a second start: a normal window at the same place and size, a
// maximised or full-screen one in that state, and leaving the state then gives back the place and
// size the window had before it. Each window manager runs with Debian's stock settings, on the
// test's display only and with the test's own home folder.
import assert from 'node:assert/strict';
import {execFile, spawn} from 'node:child_process';
import {after, before, describe, it} from 'node:test';
import {setTimeout as delay} from 'node:timers/promises';
import {promisify} from 'node:util';

import {runProgram, startEnvironment, startSession, waitFor, waitForBridge} from './harness.mjs';
import {askWindowState, pressCloseButton, startTrayHost, waitForMapState, windowIds, windowStates} from './peers.mjs';

const MAIN_TITLE = 'Velmor';
// A place and a size of the window's own, far from where a window manager puts a new window.
const LEFT_AT = {x: 379, y: 251, width: 700, height: 500};
const run = promisify(execFile);

// The window managers, each with how it starts on its stock settings and whether it gives a
// window that is made full screen again right after it is shown back its place when it leaves
// full screen (icewm takes the screen's corner then, whatever the program asks for).
const WINDOW_MANAGERS = [
  {name: 'openbox', command: ['openbox', '--sm-disable', '--config-file', '/etc/xdg/openbox/rc.xml'],
    restoresFullScreen: true},
  {name: 'icewm', command: ['icewm'], restoresFullScreen: false},
  {name: 'fluxbox', command: ['fluxbox'], restoresFullScreen: true},
];

// The states the window is left in before the close, each with the window manager's states that
// make it; normal last, so it also shows that a window which left those states comes back normal.
const LEFT_STATES = [
  {state: 'maximised', atoms: ['MAXIMIZED_VERT', 'MAXIMIZED_HORZ'], fullScreen: false},
  {state: 'full screen', atoms: ['FULLSCREEN'], fullScreen: true},
  {state: 'normal', atoms: [], fullScreen: false},
];

// Starts the window manager on the world's display, with the configuration and themes Debian
// installs, and waits until it manages the screen. The world ends it with the rest of its children.
async function startWindowManager(world, {name, command}) {
  const env = {...world.env, XDG_CONFIG_DIRS: '/etc/xdg', XDG_DATA_DIRS: '/usr/share'};
  const child = spawn(command[0], command.slice(1), {env, stdio: ['ignore', 'ignore', 'pipe']});
  world.children.push(child);
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`${name} exited with ${child.exitCode}: ${stderr}`);
    const {stdout} = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], {env: world.env});
    return /window id # 0x/.test(stdout);
  }, `${name} to manage the screen`);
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

// Waits until the window manager shows every one of `atoms` on the window (`shown`), or none.
async function waitForStates(world, id, atoms, shown) {
  await waitFor(async () => {
    const states = await windowStates(world, id);
    return atoms.every((atom) => states.includes(atom) === shown);
  }, `the window's states ${atoms.join(', ')} to be ${shown ? 'on' : 'off'}`);
}

for (const windowManager of WINDOW_MANAGERS) {
  describe(`main window place under ${windowManager.name}`, () => {
    let world;
    let tray;
    let session;
    let id;
    let left;
    before(async () => {
      world = await startEnvironment();
      await startWindowManager(world, windowManager);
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

    it('is where the user left it before the close', () => {
      assert.deepEqual({x: left.x, y: left.y}, {x: LEFT_AT.x, y: LEFT_AT.y});
    });

    const bringBacks = [
      {by: 'the tray icon\'s left click',
        bringBack: async () => assert.deepEqual(await tray.activate(), {ok: true})},
      {by: 'a second start', bringBack: async () => {
        const second = await runProgram(world.env, {args: []});
        assert.deepEqual({code: second.code, signal: second.signal}, {code: 0, signal: null}, second.stderr);
      }},
    ];
    const states = LEFT_STATES.filter(({fullScreen}) => !fullScreen || windowManager.restoresFullScreen);
    for (const {state, atoms} of states) {
      for (const {by, bringBack} of bringBacks) {
        const title = atoms.length === 0
          ? `comes back at the same place and size by ${by}`
          : `comes back ${state} by ${by}, and leaving it gives back the place and size from before`;
        it(title, async () => {
          // Each case starts from the window normal where the user left it, whatever the one before left.
          await session.driver.manage().window().setRect(LEFT_AT);
          assert.deepEqual(await settledPlace(world, id), left);
          let shown = left;
          if (atoms.length > 0) {
            await askWindowState(world, id, 'add', atoms);
            await waitForStates(world, id, atoms, true);
            shown = await settledPlace(world, id);
            assert.notDeepEqual(shown, left, `the window ${state}`);
          }

          await pressCloseButton(world, MAIN_TITLE);
          await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
          await bringBack();
          await waitForMapState(world, MAIN_TITLE, 'IsViewable');
          await waitForStates(world, id, atoms, true);
          assert.deepEqual(await settledPlace(world, id), shown);

          if (atoms.length > 0) {
            await askWindowState(world, id, 'remove', atoms);
            await waitForStates(world, id, atoms, false);
            assert.deepEqual(await settledPlace(world, id), left);
          }
        });
      }
    }
  });
}
