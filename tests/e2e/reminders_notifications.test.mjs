// Reminders in the real program: switched on through `update_settings`, a word of an active topic
// arrives at the desktop's notification server once per interval and is counted as shown.
// The program's "minute" is shortened for the test run through VELMOR_TEST_MINUTE_MS.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {invoke, startEnvironment, startSession, waitFor, waitForBridge} from './harness.mjs';
import {startNotificationServer} from './peers.mjs';

const MINUTE_MS = 1000;
const INTERVAL_MINUTES = 2;

describe('reminders', () => {
  let world;
  let server;
  let session;
  before(async () => {
    world = await startEnvironment();
    world.env.VELMOR_TEST_MINUTE_MS = String(MINUTE_MS);
    server = await startNotificationServer(world);
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
  });
  after(async () => (session ?? world)?.stop());

  async function call(command, args = {}) {
    const answer = await invoke(session.driver, command, args);
    assert.equal(answer.ok, true, `${command}: ${answer.error}`);
    return answer.value;
  }

  async function wordsOf(topicName) {
    const topic = (await call('get_topics')).find(({topic}) => topic === topicName);
    assert.ok(topic, `no topic ${topicName}`);
    return call('get_words', {params: {topicId: topic.id, sortField: 'word', sortDirection: 'asc'}});
  }

  it('shows the word of the active topic once per interval, silently, and counts every showing', async () => {
    assert.equal(await call('add_word', {word: 'Straße', meaning: 'street', topic: 'Deutsch'}), null);
    // Its topic stays off, so it must never be shown.
    assert.equal(await call('add_word', {word: 'chat', meaning: 'cat', topic: 'Français'}), null);
    assert.equal(await call('toggle_topic', {topic: 'Deutsch'}), true);

    const switchedOn = performance.now();
    assert.equal(await call('update_settings', {intervalMinutes: INTERVAL_MINUTES, isActive: true}), null);
    const first = await server.next();
    // Nothing comes at once: the first reminder waits one whole interval after the change.
    const waited = performance.now() - switchedOn;
    assert.ok(waited >= INTERVAL_MINUTES * MINUTE_MS - 20, `the first reminder came after ${waited} ms`);

    assert.equal(first.summary, 'Straße');
    assert.equal(first.body, 'street\n[Deutsch]');
    assert.equal(first.app_name, 'com.velmor.app');
    assert.equal(first.app_icon, '');
    assert.deepEqual(first.actions, []);
    assert.equal(first.hints['desktop-entry'], "'com.velmor.app'");
    assert.equal(first.hints['suppress-sound'], 'true');

    const second = await server.next();
    assert.equal(second.summary, 'Straße');

    assert.equal(await call('update_settings', {intervalMinutes: INTERVAL_MINUTES, isActive: false}), null);
    const [shown] = await wordsOf('Deutsch');
    assert.equal(shown.word, 'Straße');
    assert.ok(shown.times_shown >= 2, `times_shown is ${shown.times_shown}`);
    assert.equal(typeof shown.last_shown, 'string');
    // A word is counted before it is shown, so one shown just before the switch may still be on
    // its way; in the end every count has its notification.
    await waitFor(() => 2 + server.pending().length === shown.times_shown,
      `${shown.times_shown} notifications in all`);
    assert.ok(server.pending().every(({summary}) => summary === 'Straße'));

    const [unshown] = await wordsOf('Français');
    assert.deepEqual([unshown.word, unshown.times_shown, unshown.last_shown], ['chat', 0, null]);
  });
});
