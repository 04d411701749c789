// The real program under a virtual display, driven through WebKitWebDriver, with one topic of
// 100,000 words: the page-side time of get_words against JSON.parse of the same text and against
// the bare message channel, 1,000 get_settings round trips, and the word book as a user meets it
// (first row on screen, a timer's lag afterwards, scrolling to the last word, a typed search).
// Prints one figure per line and, last, a line "figures {...}" with all of them as JSON for
// scripts/run-bench.sh.
// Environment: VELMOR_BIN (the program; by default the default preset's build).
import {execFileSync} from 'node:child_process';
import {mkdirSync} from 'node:fs';
import path from 'node:path';

import {inPage, startEnvironment, startSession, waitForBridge} from '../../tests/e2e/harness.mjs';

const WORDS = 100_000;
const TOPIC = 'Bench';
const RUNS = 5;
const SETTINGS_CALLS = 1000;
const SEARCHED = 'word-12345';
const BOOK_RUNS = 3;

// The same words as bench/get_words_bench.cpp: scattered numbers, a third of them shown.
function fillStore(dataHome) {
  const folder = path.join(dataHome, 'com.velmor.app');
  mkdirSync(folder, {recursive: true});
  const sql = `
CREATE TABLE words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT NOT NULL, meaning TEXT NOT NULL,
  topic TEXT DEFAULT 'general', times_shown INTEGER DEFAULT 0, last_shown DATETIME,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE topics (id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT UNIQUE, is_active BOOLEAN DEFAULT 0);
CREATE TABLE settings (id INTEGER PRIMARY KEY, interval_minutes INTEGER DEFAULT 60, is_active BOOLEAN DEFAULT 0);
INSERT INTO settings (id, interval_minutes, is_active) VALUES (1, 60, 0);
INSERT INTO topics (topic, is_active) VALUES ('${TOPIC}', 0);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${WORDS - 1})
INSERT INTO words (word, meaning, topic)
  SELECT 'word-' || (i * 7919 % ${WORDS}), 'the meaning of word ' || (i * 7919 % ${WORDS}) || ', with a "quoted" part', '${TOPIC}' FROM n;
UPDATE words SET times_shown = 2, last_shown = CURRENT_TIMESTAMP WHERE id % 3 = 0;
`;
  execFileSync('sqlite3', [path.join(folder, 'velmor.db')], {input: sql});
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

// Page helpers shared by the timing scripts, as source text.
const pageHelpers = `
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  // The first element whose own text is exactly \`text\`, when any part of it is on screen.
  const onScreen = (text) => {
    const found = document.evaluate('//*[text()="' + text + '"]', document, null,
      XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    if (!found) return false;
    const box = found.getBoundingClientRect();
    return box.height > 0 && box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
  };
  const present = (text) => document.evaluate('//*[text()="' + text + '"]', document, null,
      XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null;
  const until = async (condition, limitMs) => {
    const start = performance.now();
    while (!condition()) {
      if (performance.now() - start > limitMs) return false;
      await frame();
    }
    return true;
  };
`;

async function bridgeFigures(driver, topicId) {
  const result = await inPage(driver, `async (topicId, runs) => {
    const args = {params: {topicId, sortField: 'word', sortDirection: 'asc', search: null}};
    const words = await window.__bridge.invoke('get_words', args);
    const calls = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      await window.__bridge.invoke('get_words', args);
      calls.push(performance.now() - start);
    }
    // The same call on the bare message channel, without the bridge's parse: what the transport
    // alone costs (the command's own time included).
    const channel = window.webkit.messageHandlers.velmor;
    const message = JSON.stringify({command: 'get_words', args});
    const messages = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      const answer = await channel.postMessage(message);
      messages.push(performance.now() - start);
      if (typeof answer !== 'string') throw new Error('the message channel answered no text');
    }
    const text = JSON.stringify(words);
    const parses = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      JSON.parse(text);
      parses.push(performance.now() - start);
    }
    return {count: words.length, bytes: text.length, calls, messages, parses};
  }`, topicId, RUNS);
  if (!result.ok) throw new Error(`get_words: ${result.error}`);
  return result.value;
}

async function settingsFigures(driver) {
  const result = await inPage(driver, `async (calls) => {
    const times = [];
    for (let i = 0; i < calls; i++) {
      const start = performance.now();
      await window.__bridge.invoke('get_settings');
      times.push(performance.now() - start);
    }
    return times;
  }`, SETTINGS_CALLS);
  if (!result.ok) throw new Error(`get_settings: ${result.error}`);
  return result.value;
}

// From the words screen: open the topic's word book, then scroll and search in it.
async function wordBookFigures(driver) {
  const result = await inPage(driver, `async (topic, last, searched) => {
    ${pageHelpers}
    const link = [...document.querySelectorAll('a')].find((a) => a.textContent.trim() === topic);
    if (!link) throw new Error('no link to the word book');
    const opened = performance.now();
    link.click();
    if (!(await until(() => onScreen('word-0'), 60000))) throw new Error('no first row');
    const firstRow = performance.now() - opened;

    // A timer set at once, and the worst lateness of a 50 ms timer over the next two seconds.
    const timerLag = await new Promise((resolve) => {
      const set = performance.now();
      setTimeout(() => resolve(performance.now() - set), 0);
    });
    const worstLag = await new Promise((resolve) => {
      let worst = 0;
      let expected = performance.now() + 50;
      const timer = setInterval(() => {
        const now = performance.now();
        worst = Math.max(worst, now - expected);
        expected = now + 50;
      }, 50);
      setTimeout(() => { clearInterval(timer); resolve(worst); }, 2000);
    });

    // Scroll every scrollable box (and the document) to its end until the last word shows.
    const scrolled = performance.now();
    const reached = await until(() => {
      for (const box of [document.scrollingElement, ...document.querySelectorAll('*')]) {
        if (box && box.scrollHeight > box.clientHeight + 1) {
          const style = box === document.scrollingElement ? null : getComputedStyle(box);
          if (!style || /(auto|scroll)/.test(style.overflowY)) box.scrollTop = box.scrollHeight;
        }
      }
      return onScreen(last);
    }, 60000);
    const scrollToEnd = performance.now() - scrolled;

    // Typing the search: the value set as the keyboard would, then the one matching row alone.
    const input = document.querySelector('input[placeholder="Search words..."]');
    if (!input) throw new Error('no search field');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const typed = performance.now();
    setValue.call(input, searched);
    input.dispatchEvent(new Event('input', {bubbles: true}));
    const found = await until(() => onScreen(searched) && !present('word-0'), 60000);
    const search = performance.now() - typed;
    return {firstRow, timerLag, worstLag, reached, scrollToEnd, found, search};
  }`, TOPIC, `word-${WORDS - 1}`, SEARCHED);
  if (!result.ok) throw new Error(`word book: ${result.error}`);
  return result.value;
}

async function main() {
  const world = await startEnvironment();
  fillStore(world.folders.data);
  const session = await startSession({environment: world});
  try {
    const {driver} = session;
    // The word book of 100,000 words may freeze the page for a long time; the figure tells.
    await driver.manage().setTimeouts({script: 600_000});
    await waitForBridge(driver);
    const topics = await inPage(driver, 'async () => window.__bridge.invoke("get_topics")');
    const topicId = topics.value.find((t) => t.topic === TOPIC).id;

    const f = (v) => v.toFixed(1);
    const bridge = await bridgeFigures(driver, topicId);
    const figures = {
      words: bridge.count,
      answer_bytes: bridge.bytes,
      page_get_words_ms: median(bridge.calls),
      page_json_parse_ms: median(bridge.parses),
      page_get_words_message_ms: median(bridge.messages),
    };
    console.log(`get_words in the page (${figures.words} words, ${figures.answer_bytes} bytes): ${f(figures.page_get_words_ms)} ms`);
    console.log(`JSON.parse of the same text in the page: ${f(figures.page_json_parse_ms)} ms`);
    console.log(`get_words on the bare message channel, no parse: ${f(figures.page_get_words_message_ms)} ms`);

    const settings = await settingsFigures(driver);
    figures.get_settings_median_ms = median(settings);
    figures.get_settings_p99_ms = percentile(settings, 99);
    console.log(`get_settings round trip (${SETTINGS_CALLS} calls): median ${f(figures.get_settings_median_ms)} ms, p99 ${f(figures.get_settings_p99_ms)} ms`);

    // The word book from a fresh words screen, as a user opens it; medians of BOOK_RUNS openings.
    try {
      const books = [];
      for (let run = 0; run < BOOK_RUNS; run++) {
        await driver.navigate().refresh();
        await waitForBridge(driver);
        await inPage(driver, `async () => {
          ${pageHelpers}
          const link = () => [...document.querySelectorAll('a')].find((a) => a.textContent.trim() === '${TOPIC}');
          // After the first opening the page comes back on the word book: back to the words screen.
          if (!(await until(() => link() || present('Back to Words page'), 60000))) throw new Error('no screen');
          const back = [...document.querySelectorAll('a')].find((a) => a.textContent.trim() === 'Back to Words page');
          if (back) back.click();
          if (!(await until(() => link(), 60000))) throw new Error('no words screen');
        }`);
        books.push(await wordBookFigures(driver));
      }
      const middle = (key) => median(books.map((book) => book[key]));
      Object.assign(figures, {
        first_row_ms: middle('firstRow'),
        first_row_all_ms: books.map((book) => book.firstRow),
        timer_lag_ms: middle('timerLag'),
        worst_timer_lag_ms: middle('worstLag'),
        last_word_reached: books.every((book) => book.reached),
        scroll_to_end_ms: middle('scrollToEnd'),
        search_found: books.every((book) => book.found),
        search_ms: middle('search'),
      });
      console.log(`word book (medians of ${BOOK_RUNS} openings):`);
      console.log(`word book: first row on screen ${f(figures.first_row_ms)} ms (goal <= 1500; each: ${figures.first_row_all_ms.map(f).join(', ')})`);
      console.log(`word book: timer lag after it ${f(figures.timer_lag_ms)} ms, worst over 2 s ${f(figures.worst_timer_lag_ms)} ms (goal <= 100)`);
      console.log(`word book: scroll to the end ${figures.last_word_reached ? 'shows' : 'does NOT show'} the last word (${f(figures.scroll_to_end_ms)} ms)`);
      console.log(`word book: typed search ${figures.search_found ? 'shows its row' : 'did NOT show its row'} after ${f(figures.search_ms)} ms (goal <= 1200, 300 ms wait included)`);
    } catch (error) {
      console.log(`word book: no figures, the page did not answer (${error.name}: ${error.message})`);
    }
    console.log(`figures ${JSON.stringify(figures)}`);
  } finally {
    await session.stop();
  }
}

main().catch((error) => {
  console.error(`page benchmark failed: ${error.stack ?? error}`);
  process.exitCode = 1;
});
