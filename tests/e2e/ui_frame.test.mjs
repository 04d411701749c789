// What every screen of the real program shares: the theme's colours, no right-click menu, and the
// About window opened from the navigation bar.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {
  byAriaLabel, byText, command, saveScreenshot, startMainScreen, waitForFocus, waitForWindows, waitVisible,
} from './ui_helpers.mjs';

// Colours of the light theme, as its style sheet defines them.
const theme = {
  base100: 'oklch(98% .016 73.684)',
  base200: 'oklch(95% .038 75.164)',
  base300: 'oklch(90% .076 70.697)',
  baseContent: 'oklch(40% .123 38.172)',
  primary: 'oklch(0% 0 0)',
  primaryContent: 'oklch(100% 0 0)',
};

// The computed `property` of the element that `find` (page source) returns, and the computed form
// of `colour` itself, so both are written the way this web view writes colours.
async function computedColour(driver, find, property, colour) {
  return driver.executeScript(`
    const element = (${find})();
    const probe = document.createElement('div');
    probe.style.setProperty(arguments[1], arguments[0]);
    document.body.append(probe);
    const expected = getComputedStyle(probe).getPropertyValue(arguments[1]);
    probe.remove();
    return {actual: element ? getComputedStyle(element).getPropertyValue(arguments[1]) : 'no such element', expected};
  `, colour, property);
}

// Dispatches a right click's contextmenu event at the element `find` returns; answers whether the
// page cancelled it.
async function contextMenuCancelled(driver, find) {
  return driver.executeScript(`
    const target = (${find})();
    const event = new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2});
    target.dispatchEvent(event);
    return event.defaultPrevented;
  `);
}

// The largest difference of one colour channel between two areas of a picture, from 0 to 1; each
// area is [x, y] and both are `width` x `height`. ImageMagick's compare ends with 1 when the areas
// differ, which is the normal case here.
function peakDifference(file, first, second, width, height) {
  const area = ([x, y]) => ['(', file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', ')'];
  return new Promise((resolve, reject) => {
    execFile('compare', ['-metric', 'PAE', ...area(first), ...area(second), 'null:'], (error, stdout, stderr) => {
      const match = /\(([\d.e-]+)\)/.exec(stderr);
      if (error && error.code !== 1) reject(error);
      else if (!match) reject(new Error(`compare said: ${stderr}`));
      else resolve(Number(match[1]));
    });
  });
}

const addWordButton = `() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add Word')`;

describe('main window frame', () => {
  let session;
  let driver;
  let mainHandle;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
    mainHandle = await driver.getWindowHandle();
    await waitVisible(driver, byText('button', 'Add Word'));
  });
  after(async () => session?.stop());

  describe('the light theme', () => {
    const cases = [
      {what: 'page background', find: '() => document.documentElement', property: 'background-color', colour: theme.base100},
      {what: 'text', find: '() => document.documentElement', property: 'color', colour: theme.baseContent},
      {what: 'navigation bar', find: '() => document.querySelector("nav")', property: 'background-color', colour: theme.base300},
      {what: 'card "Add a Word"', find: `() => [...document.querySelectorAll('h2')].find((h) => h.textContent === 'Add a Word').closest('.card')`,
        property: 'background-color', colour: theme.base200},
      {what: 'primary button', find: addWordButton, property: 'background-color', colour: theme.primary},
      {what: 'primary button text', find: addWordButton, property: 'color', colour: theme.primaryContent},
    ];
    for (const {what, find, property, colour} of cases) {
      it(`colours the ${what} ${colour}`, async () => {
        const {actual, expected} = await computedColour(driver, find, property, colour);
        assert.equal(actual, expected);
      });
    }
  });

  // The sheet draws the small shadow of cards as sharp rings, which the web view paints far faster
  // than a blur; it must look like the framework's blurred pair that it stands for.
  it('draws the small shadow of cards like the blurred one', async () => {
    await driver.executeScript(`
      const cover = document.createElement('div');
      cover.id = 'shadow-probe';
      cover.style.cssText = 'position: fixed; inset: 0; z-index: 100000; background: var(--color-base-100)';
      const blurred = '0 1px 3px 0 rgb(0 0 0 / 0.1), 0 1px 2px -1px rgb(0 0 0 / 0.1)';
      for (const [left, shadow] of [[40, null], [340, blurred]]) {
        const box = document.createElement('div');
        box.className = 'card bg-base-200 shadow-sm';
        box.style.cssText = 'position: absolute; top: 60px; width: 240px; height: 160px';
        box.style.left = left + 'px';
        if (shadow) box.style.boxShadow = shadow;
        cover.append(box);
      }
      document.body.append(cover);`);
    try {
      const file = await saveScreenshot(session, 'small-shadow');
      // Both boxes with 30 px around them; 3 of 255 is the most that a corner may differ by.
      const peak = await peakDifference(file, [10, 30], [310, 30], 300, 220);
      assert.ok(peak <= 3.5 / 255, `the shadows differ by up to ${(peak * 255).toFixed(1)} of 255`);
    } finally {
      await driver.executeScript('document.getElementById("shadow-probe").remove()');
    }
  });

  describe('right click', () => {
    const targets = [
      {what: 'the page body', find: '() => document.body'},
      {what: 'a heading', find: `() => [...document.querySelectorAll('h2')].find((h) => h.textContent === 'Topics')`},
      {what: 'a text field', find: '() => document.querySelector("input")'},
      {what: 'the navigation bar', find: '() => document.querySelector("nav a")'},
    ];
    for (const {what, find} of targets) {
      it(`on ${what} opens no menu`, async () => {
        assert.equal(await contextMenuCancelled(driver, find), true);
      });
    }
  });

  describe('About window', () => {
    let aboutHandle;
    after(async () => driver.switchTo().window(mainHandle));

    async function openFromNavigationBar() {
      await driver.switchTo().window(mainHandle);
      await (await waitVisible(driver, byAriaLabel('About Velmor'))).click();
    }

    async function closeWithButton() {
      await driver.switchTo().window(aboutHandle);
      const close = await waitVisible(driver, byText('button', 'Close'));
      // The window may be gone before the driver has finished the click, and then the click
      // reports whatever the driver made of its vanished window; what counts is that it closed.
      let clickError = null;
      await close.click().catch((error) => { clickError = error; });
      await driver.switchTo().window(mainHandle);
      try {
        await waitForWindows(driver, 1);
      } catch (error) {
        throw clickError ?? error;
      }
      assert.deepEqual(await command(driver, 'plugin:window|get_all_windows'), ['main']);
    }

    it('opens from the navigation bar with the logo, the name and the version', async () => {
      await openFromNavigationBar();
      const handles = await waitForWindows(driver, 2);
      aboutHandle = handles.find((handle) => handle !== mainHandle);
      await driver.switchTo().window(aboutHandle);
      await waitVisible(driver, byText('h1', 'Velmor'));
      await waitVisible(driver, byText('p', '0.3.2'));
      await waitVisible(driver, By.css('img[alt="Velmor"]'));
      assert.equal(await driver.getTitle(), 'About Velmor');
      const logoLoaded = await driver.executeScript('const image = document.querySelector("img"); return image.complete && image.naturalWidth');
      assert.equal(logoLoaded, 1024);
      await saveScreenshot(session, 'about', 'About Velmor');
    });

    it('opens no right-click menu', async () => {
      await driver.switchTo().window(aboutHandle);
      for (const find of ['() => document.body', '() => document.querySelector("h1")']) {
        assert.equal(await contextMenuCancelled(driver, find), true, find);
      }
    });

    it('is only brought to the front by a second click', async () => {
      await driver.switchTo().window(mainHandle);
      await command(driver, 'plugin:window|set_focus', {label: 'main'});
      await waitForFocus(driver, aboutHandle, false);
      await openFromNavigationBar();
      await waitForFocus(driver, aboutHandle, true);
      assert.equal((await driver.getAllWindowHandles()).length, 2);
      await driver.switchTo().window(mainHandle);
      assert.deepEqual(await command(driver, 'plugin:window|get_all_windows'), ['main', 'about']);
    });

    it('closes with "Close", and the next click opens a fresh one', async () => {
      await closeWithButton();
      await openFromNavigationBar();
      aboutHandle = (await waitForWindows(driver, 2)).find((handle) => handle !== mainHandle);
      await driver.switchTo().window(aboutHandle);
      await waitVisible(driver, byText('h1', 'Velmor'));
      await closeWithButton();
    });
  });
});
