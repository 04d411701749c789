// A word book of 10,000 words in the real window: the first rows appear, only the rows near the
// visible part are in the page, the End key reaches the last word, and search, sorting, editing
// and deleting work as on a short list.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By, Key} from 'selenium-webdriver';

import {
  byAriaLabel, byText, clickButton, command, fieldLabelled, startMainScreen, typeInto, waitFor, waitHidden,
  waitVisible,
} from './ui_helpers.mjs';
import {inPage} from './harness.mjs';

const count = 10_000;
const topic = 'long';
const wordAt = (index) => `w${String(index).padStart(5, '0')}`;
// Meanings run the other way, so sorting by meaning reverses the list.
const meaningAt = (index) => `m${String(count - 1 - index).padStart(5, '0')}`;

describe('word book of 10,000 words', () => {
  let session;
  let driver;
  let topicId;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
    const added = await inPage(driver, `async (count, topic) => {
      const pad = (value) => String(value).padStart(5, '0');
      for (let start = 0; start < count; start += 250) {
        const batch = [];
        for (let index = start; index < Math.min(start + 250, count); index += 1) {
          batch.push(window.__bridge.invoke('add_word',
            {word: 'w' + pad(index), meaning: 'm' + pad(count - 1 - index), topic}));
        }
        await Promise.all(batch);
      }
      return count;
    }`, count, topic);
    assert.ok(added.ok, added.error);
    topicId = (await command(driver, 'get_topics')).find((entry) => entry.topic === topic).id;
  });
  after(async () => session?.stop());

  // A key pressed with no field focused, as a person scrolls the page with the keyboard.
  async function pressOnPage(key) {
    await driver.executeScript('document.activeElement?.blur()');
    await driver.actions().sendKeys(key).perform();
  }

  const rowTexts = () => driver.executeScript(`return [...document.querySelectorAll('table tbody tr:not([aria-hidden])')]
    .map((row) => row.cells[0].textContent)`);
  const firstRow = async () => (await rowTexts())[0];

  async function waitForFirstRow(expected, what) {
    await waitFor(driver, async () => (await driver.findElements(byText('div', 'Loading...'))).length === 0 &&
      await firstRow() === expected, `${what}: the first row never showed ${expected}`);
  }

  it('opens with its first rows, and puts only a few of them into the page', async (t) => {
    const link = await waitVisible(driver, byText('a', topic));
    const opened = Date.now();
    await link.click();
    await waitForFirstRow(wordAt(0), 'opening');
    t.diagnostic(`first row after ${Date.now() - opened} ms (driver round trips included)`);
    const inPageRows = (await rowTexts()).length;
    assert.ok(inPageRows > 5 && inPageRows < 200, `${inPageRows} rows in the page`);
    const headers = await driver.executeScript(`return [...document.querySelectorAll('table thead th')].map((cell) => cell.textContent)`);
    assert.deepEqual(headers, ['Word', 'Meaning', 'Actions']);
  });

  it('reaches the last word with the End key', async () => {
    await pressOnPage(Key.END);
    await waitFor(driver, async () => (await rowTexts()).at(-1) === wordAt(count - 1), 'End did not show the last word');
    const last = await waitVisible(driver, byText('td', wordAt(count - 1)));
    assert.equal(await last.isDisplayed(), true);
    const inView = await driver.executeScript(`const box = arguments[0].getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight;`, last);
    assert.equal(inView, true, 'the last word is not on screen');
    await pressOnPage(Key.HOME);
    await waitFor(driver, async () => await firstRow() === wordAt(0), 'Home did not show the first word');
  });

  it('sorts by meaning, then by word again', async () => {
    await clickButton(driver, 'Meaning');
    await waitForFirstRow(wordAt(count - 1), 'sorting by meaning');
    await clickButton(driver, 'Word');
    await waitForFirstRow(wordAt(0), 'sorting by word');
  });

  it('shows the rows of a typed search', async (t) => {
    const search = await waitVisible(driver, By.css('input[placeholder="Search words..."]'));
    const typed = Date.now();
    await search.sendKeys('w0999');
    await waitFor(driver, async () => JSON.stringify(await rowTexts()) ===
      JSON.stringify(Array.from({length: 10}, (_, index) => wordAt(9990 + index))), 'the search never showed its rows');
    t.diagnostic(`search rows after ${Date.now() - typed} ms (300 ms wait and driver round trips included)`);
    await typeInto(search, '');
    await waitForFirstRow(wordAt(0), 'clearing the search');
  });

  it('edits and deletes the last word', async () => {
    await pressOnPage(Key.END);
    const lastRow = By.xpath(`//tr[td[normalize-space(.)='${wordAt(count - 1)}']]`);
    await (await (await waitVisible(driver, lastRow)).findElement(byAriaLabel('Edit word'))).click();
    const editor = await waitVisible(driver, By.xpath('//div[contains(@class,"modal-open")][.//h3[normalize-space(.)="Edit Word"]]'));
    await typeInto(await editor.findElement(fieldLabelled('Meaning')), 'the very last');
    await clickButton(driver, 'Save', editor);
    await waitVisible(driver, byText('td', 'the very last'));

    await (await (await waitVisible(driver, lastRow)).findElement(byAriaLabel('Delete word'))).click();
    const confirmation = await waitVisible(driver, By.xpath('//div[contains(@class,"modal-open")][.//h3[normalize-space(.)="Delete word"]]'));
    await clickButton(driver, 'Delete', confirmation);
    await waitHidden(driver, lastRow);
    const stored = await command(driver, 'get_words', {params: {topicId, sortField: 'word', sortDirection: 'desc', search: null}});
    assert.equal(stored.length, count - 1);
    assert.equal(stored[0].word, wordAt(count - 2));
    await pressOnPage(Key.END);
    await waitFor(driver, async () => (await rowTexts()).at(-1) === wordAt(count - 2), 'the list did not end with the word before');
  });
});
