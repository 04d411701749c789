// A second start hands over to the running program and ends with exit code 0.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {invoke, runProgram, startSession, waitForBridge} from './harness.mjs';

describe('second start', () => {
  let session;
  before(async () => {
    session = await startSession();
    await waitForBridge(session.driver);
  });
  after(async () => session?.stop());

  it('ends with 0 and leaves the running program as it was', async () => {
    const {code, signal} = await runProgram(session.env, {args: ['--some', 'extra arguments']});
    assert.equal(signal, null);
    assert.equal(code, 0);
    const windows = await invoke(session.driver, 'plugin:window|get_all_windows');
    assert.deepEqual(windows, {ok: true, value: ['main']});
    assert.equal(await session.driver.executeScript('return document.visibilityState'), 'visible');
  });

  it('hands over from a shell without a display', async () => {
    const env = {...session.env};
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const {code, signal, stderr} = await runProgram(env, {args: ['from-a-console']});
    assert.equal(signal, null);
    assert.equal(code, 0, stderr);
    const windows = await invoke(session.driver, 'plugin:window|get_all_windows');
    assert.deepEqual(windows, {ok: true, value: ['main']});
  });
});
