// Helpers for the tests that use the interface as a person would: find controls by their texts
// and labels, wait for what the screen shows, keep screenshots, and restart the program on the
// same data folders.
import {execFile} from 'node:child_process';
import {mkdir, readdir, readFile} from 'node:fs/promises';
import path from 'node:path';
import {setTimeout as delay} from 'node:timers/promises';
import {promisify} from 'node:util';

import {By, Key} from 'selenium-webdriver';

import {invoke, startEnvironment, startSession, stopChild, waitFor, waitForBridge} from './harness.mjs';

const run = promisify(execFile);

export const SCREENSHOT_DIR = path.resolve(import.meta.dirname, '../../build/screenshots');

// A text as an XPath string literal, whatever quotation marks it holds.
function xpathLiteral(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text.split("'").map((part) => `'${part}'`).join(`, "'", `)})`;
}

// Elements named `tag` whose whole text, blanks collapsed, is `text` (inside the scope searched).
export function byText(tag, text) {
  return By.xpath(`.//${tag}[normalize-space(.)=${xpathLiteral(text.trim())}]`);
}

// The text field captioned `label` (the legend of its fieldset).
export function fieldLabelled(label) {
  return By.xpath(`.//fieldset[legend[normalize-space(.)=${xpathLiteral(label)}]]//input`);
}

export function byAriaLabel(label) {
  return By.css(`[aria-label=${JSON.stringify(label)}]`);
}

// The first element at `locator` (searched from `scope`, the whole page by default) once it is shown.
export async function waitVisible(driver, locator, scope = driver) {
  const element = await waitFor(async () => {
    const found = await scope.findElements(locator);
    for (const candidate of found) {
      if (await candidate.isDisplayed()) return candidate;
    }
    return false;
  }, `something shown at ${locator}`);
  return element;
}

// Waits until nothing at `locator` is shown any more.
export async function waitHidden(driver, locator, scope = driver) {
  await waitFor(async () => {
    for (const candidate of await scope.findElements(locator)) {
      if (await candidate.isDisplayed()) return false;
    }
    return true;
  }, `nothing shown at ${locator}`);
}

// Clicks the button labelled `text` once it is shown and enabled (a busy button is disabled or
// carries another label meanwhile).
export async function clickButton(driver, text, scope = driver) {
  const button = await waitFor(async () => {
    for (const candidate of await scope.findElements(byText('button', text))) {
      if (await candidate.isDisplayed() && await candidate.isEnabled()) return candidate;
    }
    return false;
  }, `an enabled button "${text}"`);
  await button.click();
}

// Waits until the driver knows `count` windows; answers their handles.
export function waitForWindows(driver, count) {
  return waitFor(async () => {
    const handles = await driver.getAllWindowHandles();
    return handles.length === count && handles;
  }, `${count} windows`);
}

// Switches to the window `handle` and waits until its page has the keyboard focus (`wanted` true)
// or has lost it (false).
export async function waitForFocus(driver, handle, wanted) {
  await driver.switchTo().window(handle);
  await waitFor(async () => (await driver.executeScript('return document.hasFocus()')) === wanted,
    `the page of window ${handle} to ${wanted ? 'get' : 'lose'} the focus`);
}

// Replaces the whole text of a field as a user would: select all, then type over it (or delete
// it). Typing over keeps a number field from passing through its empty state.
export async function typeInto(element, text) {
  await element.click();
  // Separate calls: the driver holds a modifier until the end of the call that pressed it.
  await element.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await element.sendKeys(text === '' ? Key.BACK_SPACE : text);
}

// Calls a command and fails the test with its error text when it is refused.
export async function command(driver, name, args = {}) {
  const answer = await invoke(driver, name, args);
  if (!answer.ok) throw new Error(`${name} refused: ${answer.error}`);
  return answer.value;
}

// Waits until the main page has drawn its navigation bar.
export async function waitForMainScreen(driver) {
  await waitForBridge(driver);
  await waitVisible(driver, By.css('nav img[alt="Velmor"]'));
}

// Follows one of the navigation bar's links (" Words", " Settings").
export async function navigate(driver, linkText) {
  const link = await waitVisible(driver, By.xpath(`//nav//a[normalize-space(.)=${xpathLiteral(linkText.trim())}]`));
  await link.click();
}

// Writes what the window titled `title` shows on the display to build/screenshots/<name>.png,
// once its page (the driver's current window) has decoded its images (the web view decodes
// large ones after the first paint) and ended its transitions (such as the navigation links'
// colours); animations that follow the scrolling instead of the time (the style sheet's scroll
// lock under an open dialog) never end and are not waited for. The picture is taken from the
// display, not through the driver: it is what a person would see, and it does not depend on the
// driver's own screenshots.
export async function saveScreenshot({driver, display}, name, title = 'Velmor') {
  await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    Promise.all([...document.images].map((image) => image.decode().catch(() => undefined)))
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
  await waitFor(() => driver.executeScript(`return document.getAnimations().every((animation) =>
    animation.playState !== 'running' || !(animation.timeline instanceof DocumentTimeline) ||
    animation.effect.getComputedTiming().iterations === Infinity)`),
  `the screen "${name}" to come to rest`);
  // The page has drawn its frame; give the window a moment to put it on the display. This only
  // makes the picture current and asserts nothing.
  await delay(250);
  const window = await windowTitled(display, title);
  await mkdir(SCREENSHOT_DIR, {recursive: true});
  const file = path.join(SCREENSHOT_DIR, `${name}.png`);
  await run('import', ['-display', display, '-window', window, `png:${file}`]);
  return file;
}

// The id of the largest top-level window titled exactly `title` on `display`.
async function windowTitled(display, title) {
  const {stdout} = await run('xwininfo', ['-display', display, '-root', '-tree']);
  let best = null;
  for (const line of stdout.split('\n')) {
    const match = /^\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+/.exec(line);
    if (!match || match[2] !== title) continue;
    const area = Number(match[3]) * Number(match[4]);
    if (!best || area > best.area) best = {id: match[1], area};
  }
  if (!best) throw new Error(`no window titled "${title}" on ${display}`);
  return best.id;
}

// Whether any process still runs with `home` as its HOME (the program and its web processes).
async function processesWithHome(home) {
  const wanted = `HOME=${home}`;
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    let environment;
    try {
      environment = await readFile(`/proc/${entry}/environ`, 'latin1');
    } catch {
      continue;  // Gone meanwhile, or not ours to read.
    }
    if (environment.split('\0').includes(wanted)) found.push(Number(entry));
  }
  return found;
}

// A world (display, bus, folders, and a keyring on the bus with `keyring`) that outlives the program: each `start()` runs the program
// anew under WebKitWebDriver on the same data folders, `stopProgram()` ends that run and waits
// until none of its processes is left, and `stop()` removes everything.
export async function startReusableWorld({keyring = false} = {}) {
  const world = await startEnvironment({keyring});
  let current = null;

  const stopProgram = async () => {
    if (!current) return;
    const {session, children} = current;
    current = null;
    // Ends the driver's session, bounded for a program that no longer answers; the view's own
    // `stop()` leaves the world as it is.
    await session.stop();
    for (const child of children.reverse()) await stopChild(child);
    // Closing the session only hides the main window (the program lives on in the tray), so
    // what is left of this run is ended by its process ids. A new start while the old program
    // still holds its single-instance lock would only hand over to it and end, so the next run
    // waits until the old one is completely gone.
    /** @type {NodeJS.Signals[]} */
    const signals = ['SIGTERM', 'SIGKILL'];
    for (const signal of signals) {
      for (const pid of await processesWithHome(world.folders.home)) {
        try {
          process.kill(pid, signal);
        } catch {
          // Ended meanwhile.
        }
      }
      // A round that runs out of patience leaves the rest to the next signal.
      const gone = await waitFor(async () => (await processesWithHome(world.folders.home)).length === 0,
        `the program's processes to end on ${signal}`).catch(() => false);
      if (gone) return;
    }
    throw new Error(`the program did not end: processes ${(await processesWithHome(world.folders.home)).join(', ')} remain`);
  };

  const start = async () => {
    await stopProgram();
    // The harness's session adds its driver process to `children` and ends with `stop()`; a view
    // of the world whose `stop()` ends only that driver keeps the rest for the next run.
    const children = [];
    const view = {...world, children, stop: async () => {}};
    const session = await startSession({environment: view});
    current = {session, children};
    await waitForMainScreen(session.driver);
    return session.driver;
  };

  const stop = async () => {
    try {
      await stopProgram();
    } finally {
      await world.stop();
    }
  };

  return {...world, start, stopProgram, stop};
}

// One run of the program in a fresh world, with its main screen shown.
export async function startMainScreen() {
  const session = await startSession();
  try {
    await waitForMainScreen(session.driver);
  } catch (error) {
    await session.stop();
    throw error;
  }
  return session;
}
