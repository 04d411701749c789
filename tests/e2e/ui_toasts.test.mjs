// A toast in the real window, raised by a real failure: while another connection holds the
// database locked, adding a word fails, and the error toast appears bottom right in the dark look
// with its close button, and goes by itself after 3.5 seconds.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {existsSync} from 'node:fs';
import {once} from 'node:events';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {byAriaLabel, clickButton, fieldLabelled, startMainScreen, typeInto, waitVisible} from './ui_helpers.mjs';

// Holds an exclusive lock on the database file until released; answers the release.
async function lockDatabase(file) {
  const holder = spawn('sqlite3', [file], {stdio: ['pipe', 'pipe', 'inherit']});
  holder.stdin.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
  const [chunk] = await once(holder.stdout, 'data');
  assert.match(String(chunk), /locked/);
  return async () => {
    holder.stdin.end('ROLLBACK;\n.quit\n');
    if (holder.exitCode === null) await once(holder, 'exit');
  };
}

describe('toast in the main window', () => {
  let session;
  let driver;
  let release;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
  });
  after(async () => {
    await release?.();
    await session?.stop();
  });

  it('shows the failure of a locked database bottom right, dark, closable, for 3.5 s', async () => {
    const database = path.join(session.folders.data, 'com.velmor.app', 'velmor.db');
    assert.ok(existsSync(database), `no database at ${database}`);
    // The times are taken in the page, so that the driver's own delays do not count.
    await driver.executeScript(`window.__toastTimes = {};
      new MutationObserver(() => {
        const shown = document.querySelector('.velmor-toast') !== null;
        const times = window.__toastTimes;
        if (shown && times.shown === undefined) times.shown = performance.now();
        if (!shown && times.shown !== undefined && times.gone === undefined) times.gone = performance.now();
      }).observe(document.body, {childList: true, subtree: true});`);
    assert.equal(await driver.executeScript('return document.hasFocus()'), true, 'the window has no focus, so toasts wait');

    release = await lockDatabase(database);
    const form = await waitVisible(driver, By.xpath('//form[.//button[normalize-space(.)="Add Word"]]'));
    await typeInto(await form.findElement(fieldLabelled('Word')), 'locked');
    await typeInto(await form.findElement(fieldLabelled('Meaning')), 'verrouillé');
    await clickButton(driver, 'Add Word', form);

    const item = await waitVisible(driver, By.css('.velmor-toast'));
    await release();
    release = undefined;
    assert.equal(await item.getText(), 'Failed to add word');
    // Its place is read once the entering animation has ended; the toast's own animations only,
    // since the progress strip's runs for the toast's whole life.
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      Promise.all(arguments[0].getAnimations().map((animation) => animation.finished))
        .then(() => done(), () => done());`, item);
    const look = await driver.executeScript(`const item = arguments[0];
      const box = item.getBoundingClientRect();
      const style = getComputedStyle(item);
      return {right: innerWidth - box.right, bottom: innerHeight - box.bottom, left: box.left, top: box.top,
        background: style.backgroundColor, color: style.color};`, item);
    assert.equal(look.right, 16, JSON.stringify(look));
    assert.equal(look.bottom, 16, JSON.stringify(look));
    assert.ok(look.left > 400 && look.top > 300, `not at the bottom right: ${JSON.stringify(look)}`);
    assert.deepEqual([look.background, look.color], ['rgb(18, 18, 18)', 'rgb(255, 255, 255)']);
    const close = await item.findElement(byAriaLabel('Close notification'));
    assert.equal(await close.isDisplayed(), true);
    assert.equal(await item.findElements(By.css('.velmor-toast-icon-error')).then((found) => found.length), 1);

    const times = await waitFor(async () => {
      const value = await driver.executeScript('return window.__toastTimes');
      return value.gone !== undefined && value;
    }, 'the toast to go by itself');
    const shownFor = times.gone - times.shown;
    // Not a speed measurement: the toast must neither go early nor stay for another pause's length.
    assert.ok(shownFor >= 3400 && shownFor < 6000, `shown for ${Math.round(shownFor)} ms`);
  });

  it('closes a toast by its close button', async () => {
    const database = path.join(session.folders.data, 'com.velmor.app', 'velmor.db');
    release = await lockDatabase(database);
    const form = await waitVisible(driver, By.xpath('//form[.//button[normalize-space(.)="Add Word"]]'));
    await clickButton(driver, 'Add Word', form);
    const item = await waitVisible(driver, By.css('.velmor-toast'));
    await release();
    release = undefined;
    await (await item.findElement(byAriaLabel('Close notification'))).click();
    await waitFor(async () => (await driver.findElements(By.css('.velmor-toast'))).length === 0,
      'the close button to close the toast');
  });
});
