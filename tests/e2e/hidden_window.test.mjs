// A main window closed to the tray gives back its page's memory: a while after the close its web
// process ends, and the tray brings the window back showing the same screen, pixel for pixel. The
// program runs without a driver here: a driven page keeps its process.
import assert from 'node:assert/strict';
import {execFile, execFileSync} from 'node:child_process';
import {mkdirSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import {promisify} from 'node:util';

import {startEnvironment, waitFor} from './harness.mjs';
import {pressCloseButton, startProgram, startTrayHost, waitForMapState, windowIds} from './peers.mjs';

const MAIN_TITLE = 'Velmor';
const run = promisify(execFile);

// The command lines of the direct children of `pid`.
async function childCommands(pid) {
  const tasks = await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8').catch(() => '');
  const commands = [];
  for (const child of tasks.split(/\s+/).filter(Boolean)) {
    commands.push(await readFile(`/proc/${child}/cmdline`, 'utf8').catch(() => ''));
  }
  return commands;
}

const webProcesses = async (pid) =>
  (await childCommands(pid)).filter((line) => line.includes('WebKitWebProcess')).length;

// The window's pixels as the display shows them.
async function pixels(world) {
  const [id] = await windowIds(world, MAIN_TITLE);
  const {stdout} = await run('import', ['-display', world.display, '-window', id, 'rgb:-'],
    {encoding: 'buffer', maxBuffer: 64 * 1024 * 1024});
  return stdout;
}

// The picture once two captures in a row agree: the page has come to rest.
async function restingPixels(world) {
  let previous = await pixels(world);
  let resting = null;
  await waitFor(async () => {
    const current = await pixels(world);
    if (current.equals(previous)) resting = current;
    previous = current;
    return resting !== null;
  }, 'the window to come to rest');
  return resting;
}

describe('main window hidden in the tray', () => {
  let world;
  let tray;
  let item;
  before(async () => {
    world = await startEnvironment();
    // A store with one topic, so the screen shows more than its empty state.
    const folder = path.join(world.folders.data, 'com.velmor.app');
    mkdirSync(folder, {recursive: true});
    execFileSync('sqlite3', [path.join(folder, 'velmor.db')], {input: `
      CREATE TABLE topics (id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT UNIQUE, is_active BOOLEAN DEFAULT 0);
      INSERT INTO topics (topic, is_active) VALUES ('Verbs', 1);`});
    tray = await startTrayHost(world);
    startProgram(world);
    item = await tray.nextRegistration();
  });
  after(async () => world?.stop());

  it('ends the page while hidden and brings back the same screen', async () => {
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    await waitFor(async () => (await webProcesses(item.pid)) === 1, 'the page\'s process');
    const shown = await restingPixels(world);

    await pressCloseButton(world, MAIN_TITLE);
    await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
    await waitFor(async () => (await webProcesses(item.pid)) === 0, 'the hidden page\'s process to end');

    assert.deepEqual(await tray.activate(), {ok: true});
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    await waitFor(async () => (await webProcesses(item.pid)) === 1, 'the page\'s process to come back');
    await waitFor(async () => (await pixels(world)).equals(shown), 'the same screen to come back');
  });
});
