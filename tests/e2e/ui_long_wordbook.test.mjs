// A word book of 10,000 words in the real window: the first rows appear, only the rows near the
// visible part are in the page, scrolling to the end reaches the last word, and search, sorting, editing
// and deleting work as on a short list.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import path from 'node:path';
import {promisify} from 'node:util';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {
  byAriaLabel, byText, clickButton, command, fieldLabelled, navigate, startMainScreen, typeInto, waitHidden,
  waitVisible,
} from './ui_helpers.mjs';

const run = promisify(execFile);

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
    // The first word goes through the command, which also makes the topic; the rest are written
    // straight into the database in one transaction, since 10,000 commands one by one take minutes.
    await command(driver, 'add_word', {word: wordAt(0), meaning: meaningAt(0), topic});
    const database = path.join(session.folders.data, 'com.velmor.app', 'velmor.db');
    await run('sqlite3', [database, `BEGIN;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})
      INSERT INTO words (word, meaning, topic) SELECT printf('w%05d', i), printf('m%05d', ${count - 1} - i), '${topic}' FROM n;
      COMMIT;`]);
    topicId = (await command(driver, 'get_topics')).find((entry) => entry.topic === topic).id;
    const stored = await command(driver, 'get_words', {params: {topicId, sortField: 'word', sortDirection: 'asc', search: null}});
    assert.equal(stored.length, count);
    // The words screen reads the topics when it is entered.
    await navigate(driver, ' Settings');
    await navigate(driver, ' Words');
  });
  after(async () => session?.stop());

  // Scrolls the page to its end or its start, as the scroll bar does; the rows follow on the next frames.
  async function scrollPage(where) {
    await driver.executeScript(`scrollTo(0, arguments[0] === 'end' ? document.documentElement.scrollHeight : 0)`, where);
  }

  const rowTexts = () => driver.executeScript(`return [...document.querySelectorAll('table tbody tr:not([aria-hidden])')]
    .map((row) => row.cells[0].textContent)`);
  const firstRow = async () => (await rowTexts())[0];

  async function waitForFirstRow(expected, what) {
    await waitFor(async () => (await driver.findElements(byText('div', 'Loading...'))).length === 0 &&
      await firstRow() === expected, `${what}: the first row to show ${expected}`);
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

  it('reaches the last word by scrolling to the end', async () => {
    await scrollPage('end');
    await waitFor(async () => (await rowTexts()).at(-1) === wordAt(count - 1), 'scrolling to the end to show the last word');
    const last = await waitVisible(driver, byText('td', wordAt(count - 1)));
    assert.equal(await last.isDisplayed(), true);
    const inView = await driver.executeScript(`const box = arguments[0].getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight;`, last);
    assert.equal(inView, true, 'the last word is not on screen');
    await scrollPage('start');
    await waitFor(async () => await firstRow() === wordAt(0), 'scrolling back to show the first word').catch(async (error) => {
      const state = await driver.executeScript(`return {y: scrollY, height: document.documentElement.scrollHeight,
        active: document.activeElement?.tagName, rows: [...document.querySelectorAll('table tbody tr:not([aria-hidden])')].length}`);
      assert.fail(`${error.message}: ${JSON.stringify(state)}, first row ${await firstRow()}`);
    });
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
    await waitFor(async () => JSON.stringify(await rowTexts()) ===
      JSON.stringify(Array.from({length: 10}, (_, index) => wordAt(9990 + index))), 'the search to show its rows');
    t.diagnostic(`search rows after ${Date.now() - typed} ms (300 ms wait and driver round trips included)`);
    await typeInto(search, '');
    await waitForFirstRow(wordAt(0), 'clearing the search');
  });

  it('edits and deletes the last word', async () => {
    await scrollPage('end');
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
    await scrollPage('end');
    await waitFor(async () => (await rowTexts()).at(-1) === wordAt(count - 2), 'the list to end with the word before');
  });
});
