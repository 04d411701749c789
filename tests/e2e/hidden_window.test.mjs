// The main window's page through hides, shows and the end of its web process, with the program
// run as a user runs it: no driver (a driven page keeps its process, and a driver's session ends
// with its page's process), the keyboard for typing, the window's close button, the tray and a
// second start for bringing it back, and the database for what the page did.
//  - Closed to the tray with nothing on the page, the page's process ends a while later, and the
//    window comes back showing the same screen, pixel for pixel.
//  - Closed with text typed into "Add a Word", the page is kept: after the second start the typed
//    word is there to be added.
//  - A web process killed while the window is shown or hidden is followed by one line on standard
//    error and the page loaded again (while hidden: at the next show); the page then works.
//  - A page that keeps dying is loaded again a few times, then no more, and the program says so.
import assert from 'node:assert/strict';
import {execFile, execFileSync} from 'node:child_process';
import {mkdirSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import {setTimeout as delay} from 'node:timers/promises';
import {promisify} from 'node:util';

import {runProgram, startEnvironment, waitFor} from './harness.mjs';
import {pressCloseButton, startProgram, startTrayHost, waitForMapState, windowIds} from './peers.mjs';

const MAIN_TITLE = 'Velmor';
// The program's wait before it ends a hidden page, and a margin for it to act.
const HIDDEN_PAGE_GRACE_MS = 5000;
const PAST_THE_GRACE_MS = HIDDEN_PAGE_GRACE_MS + 3000;
const run = promisify(execFile);

// The process ids of the web processes among the direct children of `pid`.
async function webProcesses(pid) {
  const tasks = await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8').catch(() => '');
  const found = [];
  for (const child of tasks.split(/\s+/).filter(Boolean)) {
    const line = await readFile(`/proc/${child}/cmdline`, 'utf8').catch(() => '');
    if (line.includes('WebKitWebProcess')) found.push(Number(child));
  }
  return found;
}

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
    await delay(200);
    const current = await pixels(world);
    if (current.equals(previous)) resting = current;
    previous = current;
    return resting !== null;
  }, 'the window to come to rest');
  return resting;
}

// Keys pressed on the main window as a user would, through the X server's test extension. The
// window gets the input focus first, as a click on it would give it.
async function press(world, ...keys) {
  const [id] = await windowIds(world, MAIN_TITLE);
  await run('xdotool', ['windowfocus', '--sync', id], {env: world.env});
  await run('xdotool', ['key', '--delay', '40', ...keys], {env: world.env});
}

async function type(world, text) {
  await run('xdotool', ['type', '--delay', '30', text], {env: world.env});
}

// On a freshly loaded words screen the fourth Tab reaches the field "Word" (after the links
// "Words" and "Settings" and the About button); the next Tab reaches "Meaning".
async function typeWordAndMeaning(world, word, meaning) {
  await press(world, 'Tab', 'Tab', 'Tab', 'Tab');
  await type(world, word);
  await press(world, 'Tab');
  await type(world, meaning);
}

const databasePath = (world) => path.join(world.folders.data, 'com.velmor.app', 'velmor.db');

function storedWords(world) {
  return execFileSync('sqlite3', [databasePath(world), 'SELECT word, meaning FROM words ORDER BY id'],
    {encoding: 'utf8'}).trim().split('\n').filter(Boolean);
}

const waitForWord = (world, row) =>
  waitFor(async () => storedWords(world).includes(row), `the word ${row} to be stored`);

// A world with a tray host, so that the close hides the window, and the program started in it.
async function startHidingProgram({withTopic = false} = {}) {
  const world = await startEnvironment();
  if (withTopic) {
    // A store with one topic, so the screen shows more than its empty state.
    const folder = path.join(world.folders.data, 'com.velmor.app');
    mkdirSync(folder, {recursive: true});
    execFileSync('sqlite3', [databasePath(world)], {input: `
      CREATE TABLE topics (id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT UNIQUE, is_active BOOLEAN DEFAULT 0);
      INSERT INTO topics (topic, is_active) VALUES ('Verbs', 1);`});
  }
  const tray = await startTrayHost(world);
  const program = startProgram(world);
  const item = await tray.nextRegistration();
  await waitForMapState(world, MAIN_TITLE, 'IsViewable');
  await waitFor(async () => (await webProcesses(item.pid)).length === 1, 'the page\'s process');
  await restingPixels(world);
  return {world, tray, program, pid: item.pid};
}

async function closeToTray(world) {
  await pressCloseButton(world, MAIN_TITLE);
  await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
}

// Kills the page's web process as a crash or the out-of-memory killer would; answers its id.
async function killPage(pid) {
  const [page] = await webProcesses(pid);
  assert.ok(page, 'a web process to kill');
  process.kill(page, 'SIGKILL');
  await waitFor(async () => !(await webProcesses(pid)).includes(page), 'the killed process to go');
  return page;
}

const endedLines = (program) =>
  program.output().split('\n').filter((line) => line.startsWith('the web process of the window "main" ended'));

describe('main window hidden in the tray', () => {
  describe('with nothing on the page', () => {
    let world;
    let tray;
    let pid;
    before(async () => ({world, tray, pid} = await startHidingProgram({withTopic: true})));
    after(async () => world?.stop());

    it('ends the page while hidden and brings back the same screen', async () => {
      const shown = await restingPixels(world);
      await closeToTray(world);
      await waitFor(async () => (await webProcesses(pid)).length === 0, 'the hidden page\'s process to end');

      assert.deepEqual(await tray.activate(), {ok: true});
      await waitForMapState(world, MAIN_TITLE, 'IsViewable');
      await waitFor(async () => (await webProcesses(pid)).length === 1, 'the page\'s process to come back');
      await waitFor(async () => (await pixels(world)).equals(shown), 'the same screen to come back');
    });
  });

  describe('with text typed into "Add a Word"', () => {
    let world;
    let program;
    let pid;
    before(async () => ({world, program, pid} = await startHidingProgram()));
    after(async () => world?.stop());

    it('keeps the page and its typed text past the wait, and after a second start the word is there to add', async () => {
      await typeWordAndMeaning(world, 'hello', 'bonjour');
      const [page] = await webProcesses(pid);
      await closeToTray(world);
      await delay(PAST_THE_GRACE_MS);
      assert.deepEqual(await webProcesses(pid), [page], 'the page keeps its process');

      const second = await runProgram(world.env);
      assert.deepEqual({code: second.code, signal: second.signal}, {code: 0, signal: null}, second.stderr);
      await waitForMapState(world, MAIN_TITLE, 'IsViewable');
      // The focus is still in "Meaning", after the typed text: Return adds the word.
      await press(world, 'Return');
      await waitForWord(world, 'hello|bonjour');
      assert.equal(endedLines(program).length, 0, program.output());
    });
  });

  describe('whose web process is killed', () => {
    let world;
    let tray;
    let program;
    let pid;
    before(async () => ({world, tray, program, pid} = await startHidingProgram()));
    after(async () => world?.stop());

    it('while shown, says so once and loads the page again at once, which then adds a word', async () => {
      await killPage(pid);
      await waitFor(async () => (await webProcesses(pid)).length === 1, 'a new web process');
      await restingPixels(world);
      assert.deepEqual(endedLines(program),
        ['the web process of the window "main" ended (it crashed or was killed): its page is loaded again']);
      await typeWordAndMeaning(world, 'shown', 'montre');
      await press(world, 'Return');
      await waitForWord(world, 'shown|montre');
    });

    it('while hidden, loads the page again only at the next show, which then adds a word', async () => {
      await closeToTray(world);
      await killPage(pid);
      await waitFor(async () => endedLines(program).length === 2, 'the line about the second end');
      assert.equal(endedLines(program)[1],
        'the web process of the window "main" ended (it crashed or was killed): its page is loaded again when the window is shown');
      await delay(1000);
      assert.deepEqual(await webProcesses(pid), [], 'no page is loaded while hidden');

      assert.deepEqual(await tray.activate(), {ok: true});
      await waitForMapState(world, MAIN_TITLE, 'IsViewable');
      await waitFor(async () => (await webProcesses(pid)).length === 1, 'a new web process');
      await restingPixels(world);
      await typeWordAndMeaning(world, 'hidden', 'cache');
      await press(world, 'Return');
      await waitForWord(world, 'hidden|cache');
      assert.equal(program.child.exitCode, null, 'the program runs on');
    });
  });

  describe('whose web process keeps dying', () => {
    let world;
    let program;
    let pid;
    before(async () => ({world, program, pid} = await startHidingProgram()));
    after(async () => world?.stop());

    it('is loaded again three times within the minute, then no more, and the program says so', async () => {
      for (let death = 1; death <= 3; death++) {
        await killPage(pid);
        await waitFor(async () => (await webProcesses(pid)).length === 1, `the reload after death ${death}`);
        // A process killed before it has told WebKit its id takes the whole program down with
        // WebKit's own fatal error; a crash or the memory killer comes after the page has loaded.
        await restingPixels(world);
      }
      await killPage(pid);
      await waitFor(async () => program.output().includes('was loaded again 3 times within a minute'),
        'the line that says the page is not loaded again');
      await delay(1500);
      assert.deepEqual(await webProcesses(pid), [], 'no fourth reload');
      assert.equal(endedLines(program).length, 4);
      assert.equal(program.child.exitCode, null, 'the program runs on');
    });
  });
});
