// The words screen and a topic's word book, used through the interface of the real program:
// adding words under a new topic, switching the topic on, then searching, sorting, editing and
// deleting in its word book. The steps build on each other, in the order written.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {
  byAriaLabel, byText, clickButton, command, fieldLabelled, saveScreenshot, startMainScreen, typeInto,
  waitHidden, waitVisible,
} from './ui_helpers.mjs';

const topicName = 'fruits';
// Word order and meaning order differ, so each sorting shows a different order.
const fruits = [
  {word: 'cherry', meaning: 'cereza'},
  {word: 'apple', meaning: 'manzana'},
  {word: 'grape', meaning: 'uva'},
  {word: 'banana', meaning: 'platano'},
  {word: 'apricot', meaning: 'albaricoque'},
];

describe('words screen and word book', () => {
  let session;
  let driver;
  let topicId;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
  });
  after(async () => session?.stop());

  const addForm = () => waitVisible(driver, By.xpath('//form[.//button[normalize-space(.)="Add Word"]]'));
  const topicCard = (name) => By.xpath(`//a[normalize-space(.)='${name}']/ancestor::div[.//input[@type='checkbox']][1]`);

  // The rows of the word table as [word, meaning] pairs.
  async function tableRows() {
    return driver.executeScript(`return [...document.querySelectorAll('table tbody tr')]
      .map((row) => [...row.querySelectorAll('td')].slice(0, 2).map((cell) => cell.textContent))`);
  }

  async function waitForRows(expected, what) {
    let rows;
    await waitFor(async () => {
      rows = await tableRows();
      const loading = (await driver.findElements(byText('div', 'Loading...'))).length > 0;
      return !loading && JSON.stringify(rows) === JSON.stringify(expected);
    }, `${what}: the table to show ${JSON.stringify(expected)}`).catch((error) => {
      assert.fail(`${error.message}; it shows ${JSON.stringify(rows)}`);
    });
  }

  const wordsOf = (pairs) => pairs.map(([word]) => word);

  describe('words screen', () => {
    it('starts with no topics', async () => {
      await waitVisible(driver, byText('p', 'No topics yet. Add a word to create your first topic.'));
    });

    it('adds words under a new topic, trimmed, and keeps the topic field for the next word', async () => {
      const form = await addForm();
      // The first word carries blanks around the topic; it must arrive without them.
      await typeInto(await form.findElement(fieldLabelled('Topic')), `  ${topicName} `);
      for (const {word, meaning} of fruits) {
        const wordField = await form.findElement(fieldLabelled('Word'));
        const meaningField = await form.findElement(fieldLabelled('Meaning'));
        await typeInto(wordField, ` ${word}  `);
        await typeInto(meaningField, meaning);
        await clickButton(driver, 'Add Word', form);
        // A success empties "Word" and "Meaning" and leaves "Topic" as typed.
        await waitFor(async () => (await wordField.getAttribute('value')) === '' &&
          (await meaningField.getAttribute('value')) === '', `"${word}" to be added`);
        assert.equal(await (await form.findElement(fieldLabelled('Topic'))).getAttribute('value'), `  ${topicName} `);
      }
      const topics = await command(driver, 'get_topics');
      assert.deepEqual(topics.map(({topic, is_active}) => ({topic, is_active})), [{topic: topicName, is_active: false}]);
      topicId = topics[0].id;
      const stored = await command(driver, 'get_words',
        {params: {topicId, sortField: 'word', sortDirection: 'asc', search: null}});
      assert.deepEqual(stored.map(({word, meaning, topic}) => ({word, meaning, topic})),
        [...fruits].sort((a, b) => a.word.localeCompare(b.word)).map((entry) => ({...entry, topic: topicName})));
    });

    it('sends a word with the Topic field emptied to "general"', async () => {
      const form = await addForm();
      await typeInto(await form.findElement(fieldLabelled('Topic')), '   ');
      await typeInto(await form.findElement(fieldLabelled('Word')), 'hello');
      await typeInto(await form.findElement(fieldLabelled('Meaning')), 'bonjour');
      await clickButton(driver, 'Add Word', form);
      await waitVisible(driver, topicCard('general'));
      const topics = await command(driver, 'get_topics');
      assert.deepEqual(topics.map(({topic}) => topic), ['fruits', 'general']);
    });

    it('shows the new topic with its switch off, links it to its word book, and switches it on', async () => {
      const card = await waitVisible(driver, topicCard(topicName));
      const link = await card.findElement(byText('a', topicName));
      assert.equal(await link.getAttribute('href'), `velmor://localhost/wordbook/${topicId}`);
      const toggle = await card.findElement(By.css('input[type=checkbox]'));
      assert.equal(await toggle.isSelected(), false);
      await saveScreenshot(session, 'words');

      await toggle.click();
      await waitFor(() => toggle.isSelected(), 'the switch to turn on');
      const topics = await command(driver, 'get_topics');
      assert.deepEqual(topics.map(({topic, is_active}) => [topic, is_active]), [[topicName, true], ['general', false]]);
    });
  });

  describe('word book', () => {
    before(async () => {
      const card = await waitVisible(driver, topicCard(topicName));
      await (await card.findElement(byText('a', topicName))).click();
      await waitVisible(driver, byText('h1', topicName));
    });

    it('shows the topic\'s words sorted by word, with a way back', async () => {
      assert.equal(await driver.getCurrentUrl(), `velmor://localhost/wordbook/${topicId}`);
      await waitVisible(driver, byText('a', 'Back to Words page'));
      await waitForRows([
        ['apple', 'manzana'], ['apricot', 'albaricoque'], ['banana', 'platano'], ['cherry', 'cereza'], ['grape', 'uva'],
      ], 'at first');
      await saveScreenshot(session, 'wordbook');
    });

    describe('sorting by a column header', () => {
      // Each click in turn, from the start order (word ascending), and the order it must give.
      const clicks = [
        {header: 'Word', order: ['grape', 'cherry', 'banana', 'apricot', 'apple']},
        {header: 'Meaning', order: ['apricot', 'cherry', 'apple', 'banana', 'grape']},
        {header: 'Meaning', order: ['grape', 'banana', 'apple', 'cherry', 'apricot']},
        {header: 'Word', order: ['apple', 'apricot', 'banana', 'cherry', 'grape']},
      ];
      for (const [step, {header, order}] of clicks.entries()) {
        it(`click ${step + 1} on "${header}" gives ${order.join(', ')}`, async () => {
          await (await waitVisible(driver, By.xpath(`//thead//button[normalize-space(.)='${header}']`))).click();
          let rows;
          await waitFor(async () => {
            rows = wordsOf(await tableRows());
            return JSON.stringify(rows) === JSON.stringify(order);
          }, `the order after clicking ${header}`).catch(() => assert.fail(`order ${rows} instead of ${order}`));
        });
      }
    });

    describe('searching', () => {
      // What is typed into the search box (replacing what was there) and the words it must leave.
      const searches = [
        {typed: 'ap', words: ['apple', 'apricot', 'grape']},
        // A burst of keystrokes ends with the result of the whole text.
        {typed: 'apri', words: ['apricot']},
        // The search looks inside the word only, never the meaning.
        {typed: 'uva', words: [], text: 'No words match your search.'},
        // Blanks only count as no search at all.
        {typed: '   ', words: ['apple', 'apricot', 'banana', 'cherry', 'grape']},
      ];
      for (const {typed, words, text} of searches) {
        it(`"${typed}" leaves ${words.length ? words.join(', ') : 'nothing'}`, async () => {
          await typeInto(await waitVisible(driver, By.css('input[placeholder="Search words..."]')), typed);
          let rows;
          await waitFor(async () => {
            rows = wordsOf(await tableRows());
            return JSON.stringify(rows) === JSON.stringify(words);
          }, `the rows of the search "${typed}"`).catch(() => assert.fail(`rows ${rows} instead of ${words}`));
          if (text) await waitVisible(driver, byText('div', text));
        });
      }
    });

    const rowOf = (word) => By.xpath(`//tbody/tr[td[1][normalize-space(.)='${word}']]`);
    const dialogTitled = (title) => By.xpath(`//div[contains(@class,'modal-box')][h3[normalize-space(.)='${title}']]`);

    it('edits a word in its dialog and stores the trimmed texts', async () => {
      const row = await waitVisible(driver, rowOf('grape'));
      await (await row.findElement(byAriaLabel('Edit word'))).click();
      const dialog = await waitVisible(driver, dialogTitled('Edit Word'));
      const wordField = await dialog.findElement(fieldLabelled('Word'));
      const meaningField = await dialog.findElement(fieldLabelled('Meaning'));
      assert.equal(await wordField.getAttribute('value'), 'grape');
      assert.equal(await meaningField.getAttribute('value'), 'uva');
      await typeInto(wordField, ' grapes ');
      await typeInto(meaningField, '  uvas');
      await clickButton(driver, 'Save', dialog);
      await waitHidden(driver, dialogTitled('Edit Word'));
      await waitForRows([
        ['apple', 'manzana'], ['apricot', 'albaricoque'], ['banana', 'platano'], ['cherry', 'cereza'], ['grapes', 'uvas'],
      ], 'after the edit');
    });

    it('asks before deleting: "Cancel" keeps the word, "Delete" removes it', async () => {
      const message = 'Delete "banana"? This can\'t be undone.';
      await (await (await waitVisible(driver, rowOf('banana'))).findElement(byAriaLabel('Delete word'))).click();
      let dialog = await waitVisible(driver, dialogTitled('Delete word'));
      await waitVisible(driver, byText('p', message), dialog);
      await clickButton(driver, 'Cancel', dialog);
      await waitHidden(driver, dialogTitled('Delete word'));
      assert.ok(wordsOf(await tableRows()).includes('banana'));

      await (await (await waitVisible(driver, rowOf('banana'))).findElement(byAriaLabel('Delete word'))).click();
      dialog = await waitVisible(driver, dialogTitled('Delete word'));
      await clickButton(driver, 'Delete', dialog);
      await waitHidden(driver, dialogTitled('Delete word'));
      await waitForRows([
        ['apple', 'manzana'], ['apricot', 'albaricoque'], ['cherry', 'cereza'], ['grapes', 'uvas'],
      ], 'after the delete');
      const stored = await command(driver, 'get_words',
        {params: {topicId, sortField: 'word', sortDirection: 'asc', search: null}});
      assert.deepEqual(stored.map(({word, meaning}) => [word, meaning]),
        [['apple', 'manzana'], ['apricot', 'albaricoque'], ['cherry', 'cereza'], ['grapes', 'uvas']]);
    });
  });
});
