// Start-up failures: the program writes one message to standard error and ends with 101.
import assert from 'node:assert/strict';
import {writeFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';

import {runProgram, startEnvironment} from './harness.mjs';

describe('start-up', () => {
  let world;
  before(async () => {
    world = await startEnvironment();
  });
  after(async () => world?.stop());

  it('ends with 101 and the setup texts when the data folder cannot be made', async () => {
    const blocker = path.join(world.root, 'a-regular-file');
    await writeFile(blocker, 'not a folder');
    const env = {...world.env, XDG_DATA_HOME: path.join(blocker, 'data')};
    const {code, signal, stderr} = await runProgram(env);
    assert.equal(signal, null);
    assert.equal(code, 101);
    assert.match(stderr, /^Failed to setup app: error encountered during setup hook: Not a directory$/m);
  });

  it('ends with 101 and the client\'s own line when the service host is malformed', async () => {
    const env = {...world.env, VELMOR_SERVICE_HOST: 'not a host'};
    const {code, signal, stderr} = await runProgram(env);
    assert.equal(signal, null);
    assert.equal(code, 101);
    assert.match(stderr, /^HTTP client failed to build: service host is not host\[:port\]: not a host$/m);
    assert.doesNotMatch(stderr, /Failed to setup app/);
  });

  it('ends with 101 when there is no display', async () => {
    const env = {...world.env, DISPLAY: ':999999'};
    const {code, stderr} = await runProgram(env);
    assert.equal(code, 101);
    assert.match(stderr, /^error while running application: /m);
  });
});
