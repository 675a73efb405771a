// SPDX-License-Identifier: GPL-3.0-or-later
// The shared utilities of the client document, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// A booted page whose timers advance only when the test says so.
async function pausedClockPage() {
  const page = await lib.newPage();
  const start = Date.parse('2026-01-01T00:00:00Z');
  await page.clock.install({ time: start });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.clock.pauseAt(start + 60000);
  return page;
}

test('__qxGet reads files and rejects a missing one with its status, through fetch and the request fallback', async () => {
  const page = await lib.open('/');
  const viaFetch = await page.evaluate(async () => {
    const ok = await __qxGet('qx-ping');
    const bytes = await __qxGet('qx-ping', 'arraybuffer');
    const missing = await __qxGet('no-such-file.txt').then(() => 'resolved', (e) => e.message);
    return { ok: typeof ok, bytes: bytes instanceof ArrayBuffer, missing };
  });
  assert.deepEqual(viaFetch, { ok: 'string', bytes: true, missing: 'GET no-such-file.txt 404' });

  const viaXhr = await page.evaluate(async () => {
    window.fetch = undefined;
    const ok = await __qxGet('qx-ping');
    const missing = await __qxGet('books/no-such-work.js').then(() => 'resolved', (e) => e.message);
    return { ok: typeof ok, missing };
  });
  assert.deepEqual(viaXhr, { ok: 'string', missing: 'GET books/no-such-work.js 404' });
});

test('__qxDataFetch prefers an inline Base64 copy named after the data file and otherwise asks the server', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(async () => {
    const el = document.createElement('script');
    el.type = 'application/octet-stream';
    el.id = 'qx-data-lex-v1-bin';
    el.textContent = '  AAEC\n/f7/  ';
    document.body.appendChild(el);
    const inline = Array.from(new Uint8Array(await __qxDataFetch('search/data/lex.v1.bin')));
    const missing = await __qxDataFetch('data/absent.bin').then(() => 'resolved', (e) => e.message);
    el.id = 'qx-data-bad-bin';
    el.textContent = 'not base64 at all!';
    const bad = await __qxDataFetch('data/bad.bin').then(() => 'resolved', () => 'rejected');
    return { inline, missing, bad };
  });
  assert.deepEqual(result, { inline: [0, 1, 2, 253, 254, 255], missing: 'GET data/absent.bin 404', bad: 'rejected' });
});

test('__qxJumpTo places the element 14 px below the container top, or at the given offset', async () => {
  const page = await lib.shared();
  const gaps = await page.evaluate(() => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;top:37px;left:0;width:300px;height:300px;overflow:auto';
    box.innerHTML = '<div style="height:1000px"></div><p id="jt" style="margin:0;height:20px">x</p>' +
      '<div style="height:2000px"></div>';
    document.body.appendChild(box);
    const el = box.querySelector('#jt');
    const gap = () => el.getBoundingClientRect().top - box.getBoundingClientRect().top;
    __qxJumpTo(el, box);
    const byDefault = gap();
    __qxJumpTo(el, box, 60);
    const withOffset = gap();
    __qxJumpTo(box.firstElementChild, box, 60);
    return { byDefault, withOffset, top: box.scrollTop };
  });
  assert.deepEqual(gaps, { byDefault: 14, withOffset: 60, top: 0 });
});

test('two quick toasts show together and each leaves on its own timer', async () => {
  const page = await pausedClockPage();
  const toasts = () => page.evaluate(() =>
    Array.from(document.querySelectorAll('body > .toast')).map((t) => t.textContent + (t.classList.contains('leaving') ? ':leaving' : '')));
  await page.evaluate(() => __tolvar_toast('Saved'));
  await page.clock.runFor(1000);
  await page.evaluate(() => __tolvar_toast('Import refused', true));
  assert.deepEqual(await toasts(), ['Saved', 'Import refused']);
  const placed = await page.evaluate(() => {
    const [a, b] = document.querySelectorAll('body > .toast');
    const ra = a.getBoundingClientRect();
    const rb = b.getBoundingClientRect();
    return { sameBottom: ra.bottom === rb.bottom, bottomGap: innerHeight - ra.bottom, err: b.classList.contains('err') };
  });
  assert.deepEqual(placed, { sameBottom: true, bottomGap: 30, err: true });
  await page.clock.runFor(1500); // 2500 ms after the first call
  assert.deepEqual(await toasts(), ['Saved:leaving', 'Import refused']);
  await page.clock.runFor(300); // 2800 ms: the first is gone
  assert.deepEqual(await toasts(), ['Import refused']);
  await page.clock.runFor(1000); // 2800 ms after the second call
  assert.deepEqual(await toasts(), []);
});

test('qxOnReader runs at once, twice after a burst of reader changes, and guards each callback', async () => {
  const page = await pausedClockPage();
  await page.clock.runFor(1000); // let the start-up runs pass
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await page.evaluate(() => {
    window.__runs = 0;
    qxOnReader(() => { window.__runs++; });
    qxOnReader(() => { throw new Error('broken callback'); });
  });
  assert.equal(await lib.global(page, '__runs'), 1);
  await page.evaluate(() => {
    const content = document.getElementById('reader-content');
    for (let i = 0; i < 5; i++) content.appendChild(document.createElement('p'));
  });
  await page.clock.runFor(100);
  assert.equal(await lib.global(page, '__runs'), 2);
  await page.clock.runFor(900);
  assert.equal(await lib.global(page, '__runs'), 3);
  assert.ok(warnings.some((w) => w.startsWith('[qx] onReader')), warnings.join('\n'));
});

test('with local storage blocked the document boots and keeps settings for the page only', async () => {
  const page = await lib.open('/', { storage: 'blocked' });
  const result = await page.evaluate(() => ({
    theme: __qxStore.get('tolvar_theme', 'light'),
    set: __qxStore.set('tolvar_theme', 'dark'),
    after: __qxStore.get('tolvar_theme', 'light'),
    works: DIALOGUES.length
  }));
  assert.deepEqual(result, { theme: 'light', set: false, after: 'dark', works: result.works });
  assert.ok(result.works > 0);
  assert.deepEqual(lib.errors(page), []);
  await page.reload();
  await lib.waitForBoot(page);
  assert.equal(await page.evaluate(() => __qxStore.get('tolvar_theme', 'light')), 'light');
});

test('globals of the build, the escaping helper and the current-work key', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => ({
    build: QX_BUILD,
    version: APP_VERSION_NAME,
    packaged: __qxPackaged(),
    ext: __qxExt('anything'),
    esc: [__qxU.esc('<a href="x">&</a>'), __qxU.esc(null), __qxU.esc(undefined), __qxU.esc(0)],
    keyBefore: __qxU.curKey(),
    keyAfter: (window.__qxCurrent = { en: 'Untitled' }, __qxU.curKey())
  }));
  assert.deepEqual(result, {
    build: 'app', version: '1.2', packaged: true, ext: false,
    esc: ['&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;', '', '', '0'],
    keyBefore: null, keyAfter: 'Untitled'
  });
});
