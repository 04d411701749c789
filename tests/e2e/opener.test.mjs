// Web addresses go to the default browser: through the opener command, through link clicks that
// ask for a new window, and through navigations the user starts; nothing else leaves the program.
import assert from 'node:assert/strict';
import {chmod, mkdir, readFile, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, beforeEach, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {invoke, inPage, startEnvironment, startSession, waitFor, waitForBridge} from './harness.mjs';

// A default handler for the four schemes that only writes down what it was given.
async function installRecordingBrowser(world) {
  const record = path.join(world.root, 'opened.txt');
  const script = path.join(world.root, 'record-browser.sh');
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  await chmod(script, 0o755);
  const applications = path.join(world.folders.data, 'applications');
  await mkdir(applications, {recursive: true});
  const schemes = ['http', 'https', 'mailto', 'tel'].map((scheme) => `x-scheme-handler/${scheme}`);
  await writeFile(path.join(applications, 'record-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recording browser\nExec=${script} %u\n` +
    `MimeType=${schemes.join(';')};\nNoDisplay=true\n`);
  await writeFile(path.join(world.folders.config, 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=record-browser.desktop`).join('\n')}\n`);
  return record;
}

async function opened(record) {
  try {
    return (await readFile(record, 'utf8')).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Waits until `count` addresses have been opened; answers all that have.
function waitForOpened(record, count) {
  return waitFor(async () => {
    const lines = await opened(record);
    return lines.length >= count && lines;
  }, `${count} opened addresses`);
}

// Puts a link to `href` at the top of the page and clicks it. With `newWindow` the link asks for a
// new window; with `cancelled` a handler of the page cancels the click.
async function addLinkAndClick(driver, {id, href, newWindow = false, cancelled = false}) {
  await inPage(driver, `(id, href, newWindow, cancelled) => {
    const link = document.createElement('a');
    link.id = id;
    link.href = href;
    if (newWindow) link.target = '_blank';
    link.textContent = id;
    if (cancelled) link.addEventListener('click', (event) => event.preventDefault());
    document.body.prepend(link);
  }`, id, href, newWindow, cancelled);
  await driver.findElement(By.id(id)).click();
}

describe('opening addresses', () => {
  let session;
  let record;
  before(async () => {
    const world = await startEnvironment();
    record = await installRecordingBrowser(world);
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
  });
  after(async () => session?.stop());
  beforeEach(async () => writeFile(record, ''));

  it('opens a web address given to the opener command', async () => {
    const result = await invoke(session.driver, 'plugin:opener|open_url', {url: 'https://example.invalid/changelog'});
    assert.deepEqual(result, {ok: true, value: null});
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/changelog']);
  });

  it('hands a new-window link click to the browser and keeps the page', async () => {
    await addLinkAndClick(session.driver, {id: 'outside', href: 'https://example.invalid/install', newWindow: true});
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/install']);
    assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/');
    assert.equal((await session.driver.getAllWindowHandles()).length, 1);
  });

  it('leaves a new-window link that a page handler cancelled alone', async () => {
    await addLinkAndClick(session.driver,
      {id: 'cancelled', href: 'https://example.invalid/cancelled', newWindow: true, cancelled: true});
    // The next new-window link goes the way the cancelled one would have gone, after it: once it
    // has been opened, the record shows whether the cancelled one was too.
    await addLinkAndClick(session.driver, {id: 'after-cancelled', href: 'https://example.invalid/after-cancelled', newWindow: true});
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/after-cancelled']);
  });

  it('sends a clicked plain link to the browser instead of leaving the origin', async () => {
    await addLinkAndClick(session.driver, {id: 'plain', href: 'https://example.invalid/signup'});
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/signup']);
    assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/');
  });

  it('neither loads nor opens an iframe that points elsewhere', async () => {
    await inPage(session.driver, `() => {
      const frame = document.createElement('iframe');
      frame.id = 'elsewhere';
      frame.src = 'https://example.invalid/framed';
      document.body.append(frame);
    }`);
    // A plain link clicked next is decided on after the frame's address: once it has been opened,
    // the frame's address has been decided on too, and the record shows whether it was opened.
    await addLinkAndClick(session.driver, {id: 'after-frame', href: 'https://example.invalid/after-frame'});
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/after-frame']);
    const result = await inPage(session.driver, `() => {
      const frame = document.getElementById('elsewhere');
      let location;
      try { location = frame.contentWindow.location.href; } catch { location = 'cross-origin'; }
      frame.remove();
      return location;
    }`);
    assert.equal(result.ok, true, result.error);
    assert.notEqual(result.value, 'https://example.invalid/framed');
  });
});
