// Web addresses go to the default browser: through the opener command, through link clicks that
// ask for a new window, and through navigations the user starts; nothing else leaves the program.
import assert from 'node:assert/strict';
import {chmod, mkdir, readFile, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, beforeEach, describe, it} from 'node:test';
import {setTimeout as delay} from 'node:timers/promises';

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
    await inPage(session.driver, `() => {
      const link = document.createElement('a');
      link.id = 'outside';
      link.href = 'https://example.invalid/install';
      link.target = '_blank';
      link.textContent = 'install';
      document.body.prepend(link);
    }`);
    await session.driver.findElement(By.id('outside')).click();
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/install']);
    assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/');
    assert.equal((await session.driver.getAllWindowHandles()).length, 1);
  });

  it('leaves a new-window link that a page handler cancelled alone', async () => {
    await inPage(session.driver, `() => {
      const link = document.createElement('a');
      link.id = 'cancelled';
      link.href = 'https://example.invalid/cancelled';
      link.target = '_blank';
      link.textContent = 'cancelled';
      link.addEventListener('click', (event) => event.preventDefault());
      document.body.prepend(link);
    }`);
    await session.driver.findElement(By.id('cancelled')).click();
    await delay(1000);
    assert.deepEqual(await opened(record), []);
  });

  it('sends a clicked plain link to the browser instead of leaving the origin', async () => {
    await inPage(session.driver, `() => {
      const link = document.createElement('a');
      link.id = 'plain';
      link.href = 'https://example.invalid/signup';
      link.textContent = 'sign up';
      document.body.prepend(link);
    }`);
    await session.driver.findElement(By.id('plain')).click();
    assert.deepEqual(await waitForOpened(record, 1), ['https://example.invalid/signup']);
    assert.equal(await session.driver.getCurrentUrl(), 'velmor://localhost/');
  });

  it('neither loads nor opens an iframe that points elsewhere', async () => {
    const result = await inPage(session.driver, `() => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.src = 'https://example.invalid/framed';
      document.body.append(frame);
      setTimeout(() => {
        let location;
        try { location = frame.contentWindow.location.href; } catch { location = 'cross-origin'; }
        frame.remove();
        resolve(location);
      }, 1500);
    })`);
    assert.equal(result.ok, true, result.error);
    assert.notEqual(result.value, 'https://example.invalid/framed');
    assert.deepEqual(await opened(record), []);
  });
});
