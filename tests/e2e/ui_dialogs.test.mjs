// The word book's dialogs in the real window, used by the keyboard: the focus moves into an
// opened dialog, Tab and Shift+Tab go round inside it, Escape does not close it, and closing puts
// the focus back on the row (or on a neighbour of a deleted row). A word of 300 letters without a
// blank breaks inside the dialogs instead of widening them. The steps build on each other.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By, Key} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {
  byAriaLabel, byText, command, navigate, saveScreenshot, startMainScreen, waitHidden, waitVisible,
} from './ui_helpers.mjs';

const topic = 'pantry';
const words = [
  {word: 'apple', meaning: 'manzana'},
  {word: 'bread', meaning: 'pan'},
  {word: 'cheese', meaning: 'queso'},
  {word: 'dates', meaning: 'datiles'},
];
const longWord = 'x'.repeat(300);

describe('dialogs of the word book by the keyboard', () => {
  let session;
  let driver;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
    for (const {word, meaning} of words) await command(driver, 'add_word', {word, meaning, topic});
    await command(driver, 'add_word', {word: longWord, meaning: 'a word of 300 letters', topic: 'long'});
    // The words screen reads the topics when it is entered.
    await navigate(driver, ' Settings');
    await navigate(driver, ' Words');
  });
  after(async () => session?.stop());

  const openDialog = (title) =>
    By.xpath(`//div[contains(@class,'modal-open')]/div[contains(@class,'modal-box')][h3[normalize-space(.)='${title}']]`);
  const rowOf = (word) => By.xpath(`//tbody/tr[td[1][normalize-space(.)='${word}']]`);

  async function openBook(name) {
    await navigate(driver, ' Words');
    await (await waitVisible(driver, byText('a', name))).click();
    await waitVisible(driver, byText('h1', name));
    await waitFor(async () => (await driver.findElements(byText('div', 'Loading...'))).length === 0, 'the words to load');
  }

  // What has the keyboard focus: the control's name (its label, the caption of its field, or its
  // text), the title of the dialog it is in, the word of the table row it is in, and whether it
  // shows the focus ring.
  const focused = () => driver.executeScript(`const element = document.activeElement;
    if (!element || element === document.body) return {name: 'the page', dialog: null, row: null, ring: false};
    const caption = element.closest('fieldset')?.querySelector('legend')?.textContent;
    return {
      name: element.getAttribute('aria-label') ?? caption ?? (element.placeholder || element.textContent.trim()),
      dialog: element.closest('.modal-box')?.querySelector('h3')?.textContent ?? null,
      row: element.closest('tr')?.cells[0].textContent ?? null,
      ring: element.matches(':focus-visible'),
    };`);
  // The parts of a focus state that `expected` names, to compare with it.
  const only = (state, expected) => Object.fromEntries(Object.keys(expected).map((key) => [key, state[key]]));
  async function assertFocus(expected) {
    assert.deepEqual(only(await focused(), expected), expected);
  }

  async function press(...keys) {
    await driver.actions().sendKeys(...keys).perform();
  }
  const shiftTab = () => driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

  // Presses Enter on a row's button, which focuses it first, as Tab would have.
  async function pressRowButton(word, label) {
    const row = await waitVisible(driver, rowOf(word));
    await (await row.findElement(byAriaLabel(label))).sendKeys(Key.ENTER);
  }

  async function waitForFocus(expected, what) {
    let now;
    await waitFor(async () => {
      now = await focused();
      return JSON.stringify(only(now, expected)) === JSON.stringify(expected);
    }, what).catch(() => assert.fail(`${what}: the focus is on ${JSON.stringify(now)}, not ${JSON.stringify(expected)}`));
  }

  describe('edit dialog', () => {
    before(() => openBook(topic));

    it('takes the focus to its first field, and makes the page behind inert', async () => {
      await pressRowButton('bread', 'Edit word');
      await waitVisible(driver, openDialog('Edit Word'));
      await waitForFocus({name: 'Word', dialog: 'Edit Word', row: null}, 'opening the edit dialog');
      const inert = await driver.executeScript(`return ['nav', 'h1', 'table', 'input[placeholder="Search words..."]']
        .map((selector) => document.querySelector(selector).closest('[inert]') !== null)`);
      assert.deepEqual(inert, [true, true, true, true]);
    });

    it('goes round inside the dialog with Tab and Shift+Tab', async () => {
      const order = [];
      for (let step = 0; step < 5; step += 1) {
        await press(Key.TAB);
        order.push(await focused());
      }
      const inDialog = (name) => ({name, dialog: 'Edit Word', row: null, ring: true});
      assert.deepEqual(order, ['Meaning', 'Cancel', 'Save', 'Close', 'Word'].map(inDialog));
      const back = [];
      for (let step = 0; step < 2; step += 1) {
        await shiftTab();
        back.push(await focused());
      }
      assert.deepEqual(back, ['Close', 'Save'].map(inDialog));
    });

    it('stays open on Escape', async () => {
      await press(Key.ESCAPE);
      // The dialog would have closed on this key press already; a command later it is still open.
      await command(driver, 'get_topics');
      await waitVisible(driver, openDialog('Edit Word'));
      await assertFocus({name: 'Save', dialog: 'Edit Word', row: null});
    });

    it('gives the focus back to the row\'s button when closed by Cancel', async () => {
      await shiftTab();
      assert.equal((await focused()).name, 'Cancel');
      await press(Key.ENTER);
      await waitHidden(driver, openDialog('Edit Word'));
      await waitForFocus({name: 'Edit word', dialog: null, row: 'bread'}, 'closing the edit dialog');
      const inert = await driver.executeScript('return document.querySelectorAll("[inert]").length');
      assert.equal(inert, 0);
    });

    it('gives the focus back to the clicked button when closed by a click on the cross, without a ring', async () => {
      await (await (await waitVisible(driver, rowOf('apple'))).findElement(byAriaLabel('Edit word'))).click();
      const dialog = await waitVisible(driver, openDialog('Edit Word'));
      await waitForFocus({name: 'Word', dialog: 'Edit Word', row: null, ring: false}, 'opening the edit dialog by a click');
      await (await dialog.findElement(byAriaLabel('Close'))).click();
      await waitHidden(driver, openDialog('Edit Word'));
      await waitForFocus({name: 'Edit word', dialog: null, row: 'apple', ring: false}, 'closing by the cross');
    });

    it('shows the focus ring in the dialog and back on the row when reached by Tab', async () => {
      await (await waitVisible(driver, By.css('input[placeholder="Search words..."]'))).click();
      for (let step = 0; step < 10 && (await focused()).name !== 'Edit word'; step += 1) await press(Key.TAB);
      await assertFocus({name: 'Edit word', dialog: null, row: 'apple', ring: true});
      await press(Key.ENTER);
      await waitForFocus({name: 'Word', dialog: 'Edit Word', row: null, ring: true}, 'opening the edit dialog from the keyboard');
      await shiftTab();
      await shiftTab();
      await shiftTab();
      await assertFocus({name: 'Cancel', ring: true});
      await press(Key.ENTER);
      await waitForFocus({name: 'Edit word', dialog: null, row: 'apple', ring: true}, 'closing by Cancel from the keyboard');
      await pressRowButton('bread', 'Edit word');
      await waitForFocus({name: 'Word', dialog: 'Edit Word', row: null}, 'opening the edit dialog of bread');
      await press(Key.TAB, Key.TAB);
      await press(Key.ENTER);
      await waitForFocus({name: 'Edit word', dialog: null, row: 'bread', ring: true}, 'closing the edit dialog of bread');
    });

    it('saves by Edit, Tab three times and Enter, and opens no other dialog', async () => {
      await press(Key.ENTER);
      await waitForFocus({name: 'Word', dialog: 'Edit Word', row: null}, 'opening the edit dialog again');
      await press(Key.TAB, Key.TAB, Key.TAB);
      await assertFocus({name: 'Save', dialog: 'Edit Word', row: null});
      await press(Key.ENTER);
      await waitHidden(driver, openDialog('Edit Word'));
      await waitForFocus({name: 'Edit word', dialog: null, row: 'bread'}, 'saving');
      assert.deepEqual(await driver.findElements(openDialog('Delete word')), []);
    });
  });

  describe('delete confirmation', () => {
    before(() => openBook(topic));

    it('takes the focus to Cancel and goes round inside the dialog', async () => {
      await pressRowButton('bread', 'Delete word');
      await waitVisible(driver, openDialog('Delete word'));
      await waitForFocus({name: 'Cancel', dialog: 'Delete word', row: null}, 'opening the confirmation');
      const order = [];
      for (let step = 0; step < 3; step += 1) {
        await press(Key.TAB);
        order.push((await focused()).name);
      }
      assert.deepEqual(order, ['Delete', 'Close', 'Cancel']);
      await shiftTab();
      await assertFocus({name: 'Close', dialog: 'Delete word', row: null, ring: true});
      await press(Key.ESCAPE);
      await command(driver, 'get_topics');
      await waitVisible(driver, openDialog('Delete word'));
    });

    // Each delete in turn, by the keyboard, and where the focus must land once the row is gone:
    // with its ring, since the delete was confirmed from the keyboard.
    const deletes = [
      {word: 'bread', focus: {name: 'Delete word', dialog: null, row: 'cheese', ring: true}, neighbour: 'the next row'},
      {word: 'dates', focus: {name: 'Delete word', dialog: null, row: 'cheese', ring: true}, neighbour: 'the row before the last row'},
      {word: 'cheese', focus: {name: 'Delete word', dialog: null, row: 'apple', ring: true}, neighbour: 'the row before the last row'},
      {word: 'apple', focus: {name: 'Search words...', dialog: null, row: null, ring: true}, neighbour: 'the search box'},
    ];
    for (const [step, {word, focus, neighbour}] of deletes.entries()) {
      it(`deleting "${word}" hands the focus to ${neighbour}`, async () => {
        // The first confirmation is open already, its focus on the cross.
        if (step > 0) await pressRowButton(word, 'Delete word');
        const dialog = await waitVisible(driver, openDialog('Delete word'));
        await waitVisible(driver, byText('p', `Delete "${word}"? This can't be undone.`), dialog);
        while ((await focused()).name !== 'Delete') await press(Key.TAB);
        await press(Key.ENTER);
        await waitHidden(driver, openDialog('Delete word'));
        await waitHidden(driver, rowOf(word));
        await waitForFocus(focus, `deleting ${word}`);
      });
    }
  });

  describe('a word of 300 letters without a blank', () => {
    before(() => openBook('long'));

    // The box's content width, the width it could scroll to, and where the question ends.
    const boxGeometry = (title) => driver.executeScript(`const box = [...document.querySelectorAll('.modal-open .modal-box')]
        .find((element) => element.querySelector('h3')?.textContent === arguments[0]);
      const area = box.getBoundingClientRect();
      const message = box.querySelector('p');
      let end = null;
      if (message) {
        const text = message.firstChild;
        const range = document.createRange();
        range.setStart(text, text.length - 1);
        range.setEnd(text, text.length);
        const mark = range.getBoundingClientRect();
        end = {left: mark.left, right: mark.right, top: mark.top, bottom: mark.bottom};
      }
      return {scrollWidth: box.scrollWidth, clientWidth: box.clientWidth,
        box: {left: area.left, right: area.right, top: area.top, bottom: area.bottom}, end};`, title);

    it('breaks inside the delete confirmation, whose question ends inside the box', async () => {
      await pressRowButton(longWord, 'Delete word');
      await waitVisible(driver, openDialog('Delete word'));
      const {scrollWidth, clientWidth, box, end} = await boxGeometry('Delete word');
      await saveScreenshot(session, 'delete-long-word');
      assert.ok(scrollWidth <= clientWidth, `the box scrolls sideways: ${scrollWidth} px of content in ${clientWidth} px`);
      assert.ok(end.left >= box.left && end.right <= box.right && end.top >= box.top && end.bottom <= box.bottom,
        `the question ends at ${JSON.stringify(end)}, outside the box at ${JSON.stringify(box)}`);
      await press(Key.ENTER);
      await waitHidden(driver, openDialog('Delete word'));
    });

    it('fits the edit dialog without scrolling sideways', async () => {
      await pressRowButton(longWord, 'Edit word');
      await waitVisible(driver, openDialog('Edit Word'));
      const {scrollWidth, clientWidth} = await boxGeometry('Edit Word');
      assert.ok(scrollWidth <= clientWidth, `the box scrolls sideways: ${scrollWidth} px of content in ${clientWidth} px`);
      await (await waitVisible(driver, byText('button', 'Cancel'), await waitVisible(driver, openDialog('Edit Word')))).click();
      await waitHidden(driver, openDialog('Edit Word'));
    });

    it('leaves the table scrolling sideways', async () => {
      const {scrollWidth, clientWidth} = await driver.executeScript(`const block = document.querySelector('table').parentElement;
        return {scrollWidth: block.scrollWidth, clientWidth: block.clientWidth}`);
      assert.ok(scrollWidth > clientWidth, `the table's block holds ${scrollWidth} px in ${clientWidth} px`);
    });
  });
});
