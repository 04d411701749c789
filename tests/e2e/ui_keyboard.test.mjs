// The Enter key in the real window: Enter in a field of "Add a Word" adds the word, and Enter in
// the interval field saves the settings, each by a real key press and nothing else.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By, Key} from 'selenium-webdriver';

import {waitFor} from './harness.mjs';
import {
  byText, command, fieldLabelled, navigate, startMainScreen, typeInto, waitVisible,
} from './ui_helpers.mjs';

describe('Enter in a field', () => {
  let session;
  let driver;
  before(async () => {
    session = await startMainScreen();
    driver = session.driver;
  });
  after(async () => session?.stop());

  const addForm = () => waitVisible(driver, By.xpath('//form[.//button[normalize-space(.)="Add Word"]]'));

  async function storedWords() {
    const topics = await command(driver, 'get_topics');
    const words = [];
    for (const {id} of topics) {
      const rows = await command(driver, 'get_words', {params: {topicId: id, sortField: 'word', sortDirection: 'asc', search: null}});
      words.push(...rows.map(({word, meaning, topic}) => ({word, meaning, topic})));
    }
    return words;
  }

  for (const field of ['Word', 'Meaning', 'Topic']) {
    it(`adds the word when Enter is pressed in "${field}"`, async () => {
      const form = await addForm();
      const word = `by-enter-${field.toLowerCase()}`;
      const wordField = await form.findElement(fieldLabelled('Word'));
      await typeInto(wordField, word);
      await typeInto(await form.findElement(fieldLabelled('Meaning')), 'added by the Enter key');
      await typeInto(await form.findElement(fieldLabelled('Topic')), 'keys');
      await (await form.findElement(fieldLabelled(field))).sendKeys(Key.ENTER);
      await waitFor(async () => (await wordField.getAttribute('value')) === '', `Enter in "${field}" to add the word`);
      assert.deepEqual((await storedWords()).filter((row) => row.word === word),
        [{word, meaning: 'added by the Enter key', topic: 'keys'}]);
    });
  }

  it('adds nothing by Enter while "Meaning" is empty', async () => {
    const form = await addForm();
    await typeInto(await form.findElement(fieldLabelled('Word')), 'half-filled');
    await typeInto(await form.findElement(fieldLabelled('Meaning')), '');
    await (await form.findElement(fieldLabelled('Word'))).sendKeys(Key.ENTER);
    // A submission would have been handled before this command.
    assert.equal((await storedWords()).some((row) => row.word === 'half-filled'), false);
  });

  it('saves the settings when Enter is pressed in the interval field', async () => {
    await navigate(driver, ' Settings');
    const interval = await waitVisible(driver, fieldLabelled('Notification Interval (minutes)'));
    await typeInto(interval, '25');
    await interval.sendKeys(Key.ENTER);
    await waitVisible(driver, byText('span', 'Saved!'));
    assert.deepEqual(await command(driver, 'get_settings'), {id: 1, interval_minutes: 25, is_active: false});
  });
});
