// The settings screen of the real program: loading the stored values, saving them, the form's
// refusal of intervals outside 1 to 1440, the values after a restart, and the way to the sign-in
// screen. The steps build on each other, in the order written.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {
  byText, clickButton, command, fieldLabelled, navigate, saveScreenshot, startReusableWorld, typeInto,
  waitHidden, waitVisible,
} from './ui_helpers.mjs';

const intervalLabel = 'Notification Interval (minutes)';

describe('settings screen', () => {
  let world;
  let driver;
  before(async () => {
    world = await startReusableWorld();
    driver = await world.start();
  });
  after(async () => world?.stop());

  async function openSettings() {
    await navigate(driver, ' Settings');
    await waitVisible(driver, byText('h1', 'Settings'));
    return {
      interval: await waitVisible(driver, fieldLabelled(intervalLabel)),
      reminders: await waitVisible(driver, By.xpath('//label[span[normalize-space(.)="Receive vocabulary pings"]]/input')),
      save: await waitVisible(driver, byText('button', 'Save Settings')),
    };
  }

  const storedSettings = () => command(driver, 'get_settings');

  it('shows the stored settings of a new database: 60 minutes, reminders off', async () => {
    const {interval, reminders} = await openSettings();
    assert.equal(await interval.getAttribute('value'), '60');
    assert.equal(await reminders.isSelected(), false);
    await waitVisible(driver, byText('p', 'Between 1 and 1440 minutes (24 hours)'));
    await waitVisible(driver, byText('p', 'v0.3.2'));
    await saveScreenshot({driver, display: world.display}, 'settings');
  });

  it('saves the interval and the switch together and says "Saved!" for a while', async () => {
    const {interval, reminders, save} = await openSettings();
    await typeInto(interval, '45');
    await reminders.click();
    await waitFor(() => reminders.isSelected(), 'the switch to turn on');
    await save.click();
    await waitVisible(driver, byText('span', 'Saved!'));
    assert.deepEqual(await storedSettings(), {id: 1, interval_minutes: 45, is_active: true});
    await waitHidden(driver, byText('span', 'Saved!'));
  });

  describe('the interval limits', () => {
    // What is typed into the interval field, and whether the form lets it through to the store.
    // The store holds 45 minutes with reminders on before each refused case.
    const cases = [
      {typed: '1', saved: 1},
      {typed: '1440', saved: 1440},
      {typed: '45', saved: 45},
      // An emptied field reads as 0.
      {typed: '', shows: '0', refused: 'rangeUnderflow'},
      {typed: '0', refused: 'rangeUnderflow'},
      {typed: '1441', refused: 'rangeOverflow'},
      {typed: '2.5', refused: 'stepMismatch'},
    ];
    for (const {typed, shows = typed, saved, refused} of cases) {
      it(`${refused ? 'refuses' : 'saves'} "${typed}"`, async () => {
        const {interval, save} = await openSettings();
        await typeInto(interval, typed);
        assert.equal(await interval.getAttribute('value'), shows);
        await save.click();
        if (saved !== undefined) {
          await waitVisible(driver, byText('span', 'Saved!'));
          assert.deepEqual(await storedSettings(), {id: 1, interval_minutes: saved, is_active: true});
          await waitHidden(driver, byText('span', 'Saved!'));
          return;
        }
        const validity = await driver.executeScript(
          'const field = arguments[0]; return {valid: field.form.checkValidity(), ' +
          'underflow: field.validity.rangeUnderflow, overflow: field.validity.rangeOverflow, ' +
          'step: field.validity.stepMismatch, message: field.validationMessage}', interval);
        assert.equal(validity.valid, false);
        const flags = {rangeUnderflow: validity.underflow, rangeOverflow: validity.overflow, stepMismatch: validity.step};
        assert.equal(flags[refused], true, JSON.stringify(validity));
        assert.notEqual(validity.message, '');
        // A command sent by the click would have been handled before this one.
        assert.deepEqual(await storedSettings(), {id: 1, interval_minutes: 45, is_active: true});
        assert.equal((await driver.findElements(byText('span', 'Saved!'))).length, 0);
      });
    }
  });

  it('discards unsaved changes when the screen is left', async () => {
    let {interval, reminders} = await openSettings();
    await typeInto(interval, '90');
    await reminders.click();
    await waitFor(async () => !(await reminders.isSelected()), 'the switch to turn off');
    await navigate(driver, ' Words');
    await waitVisible(driver, byText('h2', 'Add a Word'));
    ({interval, reminders} = await openSettings());
    assert.equal(await interval.getAttribute('value'), '45');
    assert.equal(await reminders.isSelected(), true);
  });

  it('shows the saved values again after the program was restarted', async () => {
    driver = await world.start();
    const {interval, reminders} = await openSettings();
    assert.equal(await interval.getAttribute('value'), '45');
    assert.equal(await reminders.isSelected(), true);
    assert.deepEqual(await storedSettings(), {id: 1, interval_minutes: 45, is_active: true});
  });

  it('leads a signed-out user to the sign-in screen', async () => {
    await openSettings();
    await waitVisible(driver, byText('p', 'You are not signed in.'));
    await clickButton(driver, 'Log In');
    await waitVisible(driver, byText('h1', 'Log In'));
    assert.equal(await driver.getCurrentUrl(), 'velmor://localhost/login');
    const email = await waitVisible(driver, fieldLabelled('Email'));
    const password = await waitVisible(driver, fieldLabelled('Password'));
    assert.deepEqual([await email.getAttribute('type'), await password.getAttribute('type')], ['email', 'password']);
    await waitVisible(driver, byText('a', 'Sign Up.'));
    // Neither navigation link is active here.
    assert.equal((await driver.findElements(By.css('nav a.menu-active'))).length, 0);
    await saveScreenshot({driver, display: world.display}, 'sign-in');
  });
});
