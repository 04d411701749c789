// The bridge from the pages to the program: own commands, platform commands under the access
// grants, the URL scope, event subscriptions and the About window.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {inPage, invoke, startSession, waitForBridge} from './harness.mjs';
import {waitForFocus, waitForWindows} from './ui_helpers.mjs';

const notAllowed = (command) => `Command ${command} not allowed by ACL`;

describe('bridge', () => {
  let session;
  let mainHandle;
  before(async () => {
    session = await startSession();
    await waitForBridge(session.driver);
    mainHandle = await session.driver.getWindowHandle();
  });
  after(async () => session?.stop());

  // The words of the topic named `name`, through the real store.
  async function wordsOfTopic(name) {
    const topics = await invoke(session.driver, 'get_topics', {});
    assert.equal(topics.ok, true, topics.error);
    const topic = topics.value.find((t) => t.topic === name);
    assert.ok(topic, `no topic ${name}`);
    const words = await invoke(session.driver, 'get_words',
      {params: {topicId: topic.id, sortField: 'word', sortDirection: 'asc'}});
    assert.equal(words.ok, true, words.error);
    return words.value;
  }

  it('runs a store command round trip through the real store', async () => {
    const added = await invoke(session.driver, 'add_word', {word: 'hola', meaning: 'hello', topic: 'spanish'});
    assert.deepEqual(added, {ok: true, value: null});
    const topics = await invoke(session.driver, 'get_topics', {});
    assert.equal(topics.ok, true, topics.error);
    assert.ok(topics.value.some((topic) => topic.topic === 'spanish'),
      `no topic "spanish" in ${JSON.stringify(topics.value)}`);
  });

  it('rejects with the error text itself, not an Error object', async () => {
    const result = await inPage(session.driver, `() => window.__bridge.invoke('no_such_command', {})
      .then(() => 'resolved', (error) => typeof error + ':' + error)`);
    assert.deepEqual(result, {ok: true, value: 'string:Command no_such_command not found'});
  });

  it('carries texts with NUL characters whole, both ways', async () => {
    const refused = await inPage(session.driver, `() => window.__bridge.invoke('a\\u0000b', {})
      .then(() => 'resolved', (error) => error)`);
    assert.deepEqual(refused, {ok: true, value: 'Command a\u0000b not found'});

    const word = 'before\u0000after';
    const added = await invoke(session.driver, 'add_word', {word, meaning: 'm\u0000', topic: 'nul-topic'});
    assert.deepEqual(added, {ok: true, value: null});
    const words = await wordsOfTopic('nul-topic');
    assert.deepEqual(words.map((w) => [w.word, w.meaning]), [[word, 'm\u0000']]);
  });

  it('stores a pasted text with a lone surrogate with U+FFFD in its place', async () => {
    const added = await inPage(session.driver, `() => window.__bridge.invoke('add_word',
      {word: 'broken\\ud83d', meaning: '\\ude00tail', topic: 'surrogate-topic'})`);
    assert.deepEqual(added, {ok: true, value: null});
    const words = await wordsOfTopic('surrogate-topic');
    assert.deepEqual(words.map((w) => [w.word, w.meaning]), [['broken\ufffd', '\ufffdtail']]);
  });

  it('answers the application identity', async () => {
    const answers = [];
    for (const command of ['plugin:app|name', 'plugin:app|version', 'plugin:app|identifier']) {
      answers.push(await invoke(session.driver, command));
    }
    assert.deepEqual(answers.map((answer) => answer.value), ['velmor', '0.3.2', 'com.velmor.app']);
  });

  describe('from the main window', () => {
    // Calls and the exact rejection each must get.
    const refusals = [
      {command: 'plugin:window|close', args: {label: 'main'}, error: notAllowed('plugin:window|close')},
      {command: 'plugin:window|hide', args: {label: 'main'}, error: notAllowed('plugin:window|hide')},
      {command: 'plugin:nothing|here', args: {}, error: notAllowed('plugin:nothing|here')},
      // Granted, but not a command of this shell.
      {command: 'plugin:path|basename', args: {path: '/a/b'}, error: 'Command plugin:path|basename not found'},
      {command: 'plugin:opener|open_url', args: {url: 'file:///etc/passwd'},
        error: 'Not allowed to open url file:///etc/passwd'},
      {command: 'plugin:opener|open_url', args: {url: 'ftp://example.invalid/file'},
        error: 'Not allowed to open url ftp://example.invalid/file'},
      {command: 'plugin:opener|open_url', args: {url: 'file:///etc/passwd', with: 'sh'},
        error: 'Not allowed to open url file:///etc/passwd with sh'},
      {command: 'plugin:window|set_focus', args: {label: 'nobody'}, error: 'no window with the label `nobody`'},
    ];
    for (const {command, args, error} of refusals) {
      it(`refuses ${command} ${JSON.stringify(args)}`, async () => {
        assert.deepEqual(await invoke(session.driver, command, args), {ok: false, error});
      });
    }

    it('keeps the main window when its page asks to close it', async () => {
      await invoke(session.driver, 'plugin:window|close', {label: 'main'});
      const windows = await invoke(session.driver, 'plugin:window|get_all_windows');
      assert.deepEqual(windows, {ok: true, value: ['main']});
    });

    it('subscribes to an event and ends the subscription', async () => {
      const result = await inPage(session.driver, `async () => {
        const unlisten = await window.__bridge.listen('update-available', () => {});
        return [typeof unlisten, await unlisten()];
      }`);
      assert.deepEqual(result, {ok: true, value: ['function', null]});
    });

    it('refuses a subscription to an unreadable event name', async () => {
      const result = await inPage(session.driver, `() => window.__bridge.listen("x');alert(1)//", () => {})`);
      assert.equal(result.ok, false);
      assert.match(result.error, /^invalid event name/);
    });
  });

  describe('the About window', () => {
    const aboutOptions = {label: 'about', url: 'about.html', title: 'About Velmor', width: 360, height: 260,
      resizable: false, center: true};
    // What the About button of the main page does: focus an existing window or create one.
    const openAbout = `async (options) => {
      const labels = await window.__bridge.invoke('plugin:window|get_all_windows', {});
      if (labels.includes('about')) {
        await window.__bridge.invoke('plugin:window|set_focus', {label: 'about'});
        return 'focused';
      }
      await window.__bridge.invoke('plugin:webview|create_webview_window', {options});
      return 'created';
    }`;
    let aboutHandle;

    before(async () => {
      assert.deepEqual(await inPage(session.driver, openAbout, aboutOptions), {ok: true, value: 'created'});
      aboutHandle = (await waitForWindows(session.driver, 2)).find((handle) => handle !== mainHandle);
    });
    after(async () => session.driver.switchTo().window(mainHandle));

    it('is created once; a second request only focuses it', async () => {
      await session.driver.switchTo().window(mainHandle);
      assert.deepEqual(await invoke(session.driver, 'plugin:window|set_focus', {label: 'main'}), {ok: true, value: null});
      await waitForFocus(session.driver, aboutHandle, false);
      await session.driver.switchTo().window(mainHandle);
      assert.deepEqual(await inPage(session.driver, openAbout, aboutOptions), {ok: true, value: 'focused'});
      await waitForFocus(session.driver, aboutHandle, true);
      assert.equal((await session.driver.getAllWindowHandles()).length, 2);
      await session.driver.switchTo().window(mainHandle);
      const windows = await invoke(session.driver, 'plugin:window|get_all_windows');
      assert.deepEqual(windows, {ok: true, value: ['main', 'about']});
    });

    it('refuses a second window with the same label', async () => {
      await session.driver.switchTo().window(mainHandle);
      const result = await invoke(session.driver, 'plugin:webview|create_webview_window', {options: aboutOptions});
      assert.deepEqual(result, {ok: false, error: 'a window with the label `about` already exists'});
    });

    it('shows the About page at 360 x 260 under the label about', async () => {
      await session.driver.switchTo().window(aboutHandle);
      await waitForBridge(session.driver);
      assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/about.html');
      assert.equal(await session.driver.getTitle(), 'About Velmor');
      assert.equal(await session.driver.executeScript('return window.__bridge.label'), 'about');
      const inner = await session.driver.executeScript('return [window.innerWidth, window.innerHeight]');
      assert.deepEqual(inner, [360, 260]);
    });

    describe('refusals from its page', () => {
      const refused = [
        {command: 'plugin:window|set_focus', args: {label: 'main'}},
        {command: 'plugin:webview|create_webview_window', args: {options: {label: 'other'}}},
        {command: 'plugin:opener|open_url', args: {url: 'https://example.invalid/'}},
        {command: 'plugin:notification|notify', args: {}},
      ];
      for (const {command, args} of refused) {
        it(`refuses ${command}`, async () => {
          await session.driver.switchTo().window(aboutHandle);
          assert.deepEqual(await invoke(session.driver, command, args), {ok: false, error: notAllowed(command)});
        });
      }

      it('still accepts the program\'s own commands', async () => {
        await session.driver.switchTo().window(aboutHandle);
        const topics = await invoke(session.driver, 'get_topics', {});
        assert.equal(topics.ok, true, topics.error);
      });
    });

    it('closes itself through plugin:window|close, and can then be created again', async () => {
      await session.driver.switchTo().window(aboutHandle);
      // A window that closes while the driver still waits for a script's result loses that
      // result, so the page only arms its close here; the test pulls the trigger from the main
      // window once the driver has the answer (both pages share the origin's storage, and a
      // change made by one is an event in the other).
      assert.equal(await session.driver.executeScript(`
        addEventListener('storage', (event) => {
          if (event.key !== 'close-about' || event.newValue === null) return;
          window.__bridge.invoke('plugin:window|close', {label: window.__bridge.label});
        });
        return true`), true);
      await session.driver.switchTo().window(mainHandle);
      await session.driver.executeScript('localStorage.setItem("close-about", "now")');
      await waitForWindows(session.driver, 1);
      await session.driver.executeScript('localStorage.removeItem("close-about")');
      const windows = await invoke(session.driver, 'plugin:window|get_all_windows');
      assert.deepEqual(windows, {ok: true, value: ['main']});
      assert.deepEqual(await inPage(session.driver, openAbout, aboutOptions), {ok: true, value: 'created'});
    });
  });
});
