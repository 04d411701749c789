// A second start hands over to the running program, which brings its main window forward; a
// socket left behind by a killed program does not stop the next start; "Quit" ends with 0.
import assert from 'node:assert/strict';
import {readdir, stat} from 'node:fs/promises';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';

import {invoke, runProgram, startEnvironment, startSession, waitForBridge} from './harness.mjs';
import {
  ended, pressCloseButton, startProgram, startTrayHost, waitForMapState, waitForVisibility,
} from './peers.mjs';

const MAIN_TITLE = 'Velmor';

describe('second start', () => {
  let world;
  let tray;
  let session;
  before(async () => {
    world = await startEnvironment();
    // With a notification area the close hides the main window, which the second start shows.
    tray = await startTrayHost(world);
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
    await tray.nextRegistration();
    // The item answers in order, so once it has answered, it knows about the host too.
    await tray.properties();
  });
  after(async () => (session ?? world)?.stop());

  it('ends with 0 and shows the hidden main window of the running program', async () => {
    await pressCloseButton(world, MAIN_TITLE);
    await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');

    const second = await runProgram(world.env, {args: ['--extra', 'two words', 'velmor://localhost/x']});
    assert.deepEqual({code: second.code, signal: second.signal}, {code: 0, signal: null}, second.stderr);

    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    await waitForVisibility(session.driver, 'visible');
    // The arguments have no other effect: the same page, one window.
    assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/');
    assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main']});
  });
});

describe('start after a killed instance', () => {
  let world;
  let tray;
  before(async () => {
    world = await startEnvironment();
    tray = await startTrayHost(world);
  });
  after(async () => world?.stop());

  async function socketsUnder(folder) {
    const found = [];
    for (const name of await readdir(folder, {recursive: true})) {
      const file = path.join(folder, name);
      if ((await stat(file)).isSocket()) found.push(file);
    }
    return found;
  }

  it('is not stopped by the socket the killed one left, and Quit ends it with 0', async () => {
    const killed = startProgram(world);
    await tray.nextRegistration(killed.child.pid);
    const sockets = await socketsUnder(world.folders.runtime);
    assert.equal(sockets.length, 1, `sockets: ${sockets}`);
    killed.child.kill('SIGKILL');
    assert.equal((await ended(killed.exited, 'the killed program')).signal, 'SIGKILL');
    // Nobody removed it: the next start really meets a stale socket.
    assert.deepEqual(await socketsUnder(world.folders.runtime), sockets);

    const next = startProgram(world);
    await tray.nextRegistration(next.child.pid);
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');

    // It is the running instance now: a further start hands over to it and ends.
    const further = await runProgram(world.env, {args: ['--extra']});
    assert.deepEqual({code: further.code, signal: further.signal}, {code: 0, signal: null}, further.stderr);
    assert.equal(next.child.exitCode, null);

    assert.deepEqual(await tray.click('Quit'), {ok: true});
    const result = await ended(next.exited, 'the program');
    assert.deepEqual({code: result.code, signal: result.signal}, {code: 0, signal: null}, result.stderr);
  });
});
