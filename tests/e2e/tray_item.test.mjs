// The tray item as a notification area sees it, its menu, and the main window's close rule:
// closing the main window hides it while a tray host shows the icon and minimises it otherwise,
// the tray brings it back, "Quit" ends the program.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {invoke, startEnvironment, startSession, waitFor, waitForBridge} from './harness.mjs';
import {
  mapState, pressCloseButton, processEnded, startTrayHost, waitForMapState, waitForVisibility, windowIds,
} from './peers.mjs';

const MAIN_TITLE = 'Velmor';
const ABOUT_TITLE = 'About Velmor';

// Opens the About window with the main page's button and waits until it is on screen.
async function openAboutWindow(world, driver) {
  const button = await waitFor(() => driver.findElement(By.css('button[aria-label="About Velmor"]')),
    'the About button');
  await button.click();
  await waitForMapState(world, ABOUT_TITLE, 'IsViewable');
}

// Presses the About window's close button and waits until the window has gone.
async function closeAboutWindow(world) {
  await pressCloseButton(world, ABOUT_TITLE);
  await waitFor(async () => (await windowIds(world, ABOUT_TITLE)).length === 0, 'the About window to go');
}

describe('tray item and main window', () => {
  let world;
  let tray;
  let session;
  let item;
  before(async () => {
    world = await startEnvironment();
    tray = await startTrayHost(world);
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
    item = await tray.nextRegistration();
  });
  after(async () => (session ?? world)?.stop());

  // The main window is on screen with the keyboard focus, and its page still reaches the program.
  async function assertMainShownAndWorking() {
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
    await waitForVisibility(session.driver, 'visible');
    await waitFor(() => session.driver.executeScript('return document.hasFocus()'), 'the page to have the focus');
    assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main']});
    assert.deepEqual(await invoke(session.driver, 'get_topics'), {ok: true, value: []});
  }

  it('registers the item "main" with its tooltip, its 32 x 32 image and a menu of its own', async () => {
    assert.ok(item.pid > 0, `no process id in ${item.service}`);
    const properties = await tray.properties();
    assert.equal(properties.error, undefined, properties.error);
    assert.equal(properties.id, 'main');
    assert.equal(properties.status, 'Active');
    // A left click must reach the program as Activate, so the item is not a menu itself.
    assert.equal(properties.itemIsMenu, false);
    assert.ok([properties.tooltip.title, properties.tooltip.description].includes('Velmor'),
      `no tooltip Velmor in ${JSON.stringify(properties.tooltip)}`);
    assert.deepEqual(properties.pixmaps.map(({width, height, bytes}) => ({width, height, bytes})),
      [{width: 32, height: 32, bytes: 32 * 32 * 4}]);
    assert.notEqual(properties.menu, '');
  });

  it('offers the menu Open, separator, Quit', async () => {
    const answer = await tray.menu();
    assert.equal(answer.error, undefined, answer.error);
    const entries = answer.menu.map(({type, label, enabled, visible}) => ({type, label, enabled, visible}));
    assert.deepEqual(entries, [
      {type: '', label: 'Open', enabled: true, visible: true},
      {type: 'separator', label: '', enabled: true, visible: true},
      {type: '', label: 'Quit', enabled: true, visible: true},
    ]);
  });

  it('keeps the main window shown on a left click while it is shown', async () => {
    assert.deepEqual(await tray.activate(), {ok: true});
    await assertMainShownAndWorking();
  });

  describe('with a tray host, closing the main window only hides it', () => {
    // Each way the window can be asked to close, and each way the tray brings it back.
    const cases = [
      {closedBy: 'its close button', close: () => pressCloseButton(world, MAIN_TITLE),
        shownBy: 'a left click on the tray icon', show: () => tray.activate()},
      {closedBy: 'its own page', close: () => session.driver.executeScript('window.close()'),
        shownBy: 'the menu item Open', show: () => tray.click('Open')},
      {closedBy: 'its close button', close: () => pressCloseButton(world, MAIN_TITLE),
        shownBy: 'a left click that comes with an activation token',
        show: async () => {
          assert.deepEqual(await tray.provideToken('velmor-e2e-launch-1'), {ok: true});
          return tray.activate();
        }},
    ];
    for (const {closedBy, close, shownBy, show} of cases) {
      it(`hides it when closed by ${closedBy}, and ${shownBy} shows it again`, async () => {
        await close();
        await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
        await waitForVisibility(session.driver, 'hidden');
        assert.equal(await processEnded(item.pid), false);
        // The program and its tray item go on while the window is hidden.
        assert.equal((await tray.properties()).id, 'main');
        assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main']});

        assert.deepEqual(await show(), {ok: true});
        await assertMainShownAndWorking();
      });
    }
  });

  it('closes the About window for real with its close button and leaves the main window shown', async () => {
    await openAboutWindow(world, session.driver);
    assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main', 'about']});

    await closeAboutWindow(world);
    assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main']});
    assert.equal(await mapState(world, MAIN_TITLE), 'IsViewable');
    await waitFor(async () => (await session.driver.getAllWindowHandles()).length === 1,
      'the driver to lose the About window');
  });

  // Last: the program is gone afterwards.
  it('ends the program on Quit, also while the main window is hidden', async () => {
    await pressCloseButton(world, MAIN_TITLE);
    await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
    assert.deepEqual(await tray.click('Quit'), {ok: true});
    await waitFor(() => processEnded(item.pid), 'the program to end');
  });
});

// Stock GNOME shows no tray: a hidden window could not come back, so the close only minimises it.
describe('main window on a desktop without a tray host', () => {
  let world;
  let tray;
  let session;
  before(async () => {
    world = await startEnvironment();
    tray = await startTrayHost(world, {host: false});
    session = await startSession({environment: world});
    await waitForBridge(session.driver);
    await tray.nextRegistration();
    // The item answers in order, so once it has answered, it knows there is no host.
    await tray.properties();
  });
  after(async () => (session ?? world)?.stop());

  it('keeps the main window on screen on close, and hides it once a host appears', async () => {
    await openAboutWindow(world, session.driver);
    await pressCloseButton(world, MAIN_TITLE);
    // Nothing is meant to happen on screen (a window manager would iconify it). The program
    // handles its windows' close requests in turn, so once the About window, closed next, has
    // gone, the main window's close has been handled, and the window is still mapped and its
    // page visible.
    await closeAboutWindow(world);
    assert.equal(await mapState(world, MAIN_TITLE), 'IsViewable');
    await waitForVisibility(session.driver, 'visible');
    assert.deepEqual(await invoke(session.driver, 'plugin:window|get_all_windows'), {ok: true, value: ['main']});

    assert.deepEqual(await tray.setHost(true), {ok: true});
    await tray.properties();
    await pressCloseButton(world, MAIN_TITLE);
    await waitForMapState(world, MAIN_TITLE, 'IsUnMapped');
    assert.deepEqual(await tray.activate(), {ok: true});
    await waitForMapState(world, MAIN_TITLE, 'IsViewable');
  });
});
