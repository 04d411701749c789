// The main window: where it opens, its title and size, and the embedded files behind it.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {after, before, describe, it} from 'node:test';
import {promisify} from 'node:util';

import {inPage, startSession, waitForBridge} from './harness.mjs';

const run = promisify(execFile);

describe('main window', () => {
  let session;
  before(async () => {
    session = await startSession();
    await waitForBridge(session.driver);
  });
  after(async () => session?.stop());

  it('opens the main page at the root of the embedded origin', async () => {
    const address = await session.driver.getCurrentUrl();
    assert.equal(address, 'velmor://localhost/');
    assert.equal(await session.driver.getTitle(), 'Velmor');
    assert.equal(await session.driver.executeScript('return window.__bridge.label'), 'main');
  });

  it('is 800 x 600 inside and out', async () => {
    const inner = await session.driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [800, 600]);
    const rect = await session.driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [800, 600]);
  });

  it('carries the title Velmor on the system window', async () => {
    const {stdout} = await run('xwininfo', ['-root', '-tree'], {env: session.env});
    const line = stdout.split('\n').find((text) => text.includes('"Velmor"'));
    assert.ok(line, `no window titled Velmor in:\n${stdout}`);
    assert.match(line, /\b800x600\+/);
  });

  it('freezes the bridge so pages cannot replace it', async () => {
    const result = await inPage(session.driver, `() => {
      const before = window.__bridge;
      try { window.__bridge = {}; } catch {}
      try { window.__bridge.invoke = () => 1; } catch {}
      return before === window.__bridge && Object.isFrozen(window.__bridge) &&
        typeof window.__bridge.invoke === 'function' && typeof window.__bridge.listen === 'function';
    }`);
    assert.deepEqual(result, {ok: true, value: true});
  });

  describe('embedded files', () => {
    // Each path fetched from the page, and the page it must give.
    const cases = [
      {path: '/', page: 'main'},
      {path: '/index.html', page: 'main'},
      {path: '/settings', page: 'main'},
      {path: '/login', page: 'main'},
      {path: '/wordbook/3', page: 'main'},
      {path: '/no-such-file.txt', page: 'main'},
      {path: '/about', page: 'about'},
      {path: '/%61bout.html', page: 'about'},
      {path: '/about.html', page: 'about'},
    ];
    for (const {path, page} of cases) {
      it(`answers ${path} with the ${page} page as text/html`, async () => {
        const result = await inPage(session.driver, `async (path) => {
          const answer = await fetch(path);
          const text = await answer.text();
          return {status: answer.status, type: answer.headers.get('content-type'),
                  csp: answer.headers.get('content-security-policy'),
                  cache: answer.headers.get('cache-control'),
                  title: new DOMParser().parseFromString(text, 'text/html').title};
        }`, path);
        assert.equal(result.ok, true, result.error);
        assert.equal(result.value.status, 200);
        assert.match(result.value.type, /^text\/html/);
        assert.equal(result.value.csp, null);
        assert.equal(result.value.cache, 'no-store');
        assert.equal(result.value.title, page === 'main' ? 'Velmor' : 'About Velmor');
      });
    }

    it('answers a script module with its own type, also with a trailing slash', async () => {
      const result = await inPage(session.driver, `async () => {
        const script = [...document.querySelectorAll('script[type=module]')].map((s) => s.src)[0];
        const plain = await fetch(script);
        const slashed = await fetch(script + '/');
        return [plain.status, plain.headers.get('content-type'), (await plain.text()).length,
                slashed.headers.get('content-type'), (await slashed.text()).length];
      }`);
      assert.equal(result.ok, true, result.error);
      const [status, type, length, slashedType, slashedLength] = result.value;
      assert.equal(status, 200);
      assert.match(type, /^text\/javascript/);
      assert.ok(length > 0);
      assert.equal(slashedType, type);
      assert.equal(slashedLength, length);
    });
  });
});
