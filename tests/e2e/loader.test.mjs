// SPDX-License-Identifier: GPL-3.0-or-later
// Book files and the loader, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gzipSync } from 'node:zlib';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const bookFile = (key, entries, footnotesArg = ', []') =>
  `(function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book(${JSON.stringify(key)}, ` +
  `${JSON.stringify(entries)}${footnotesArg});})();`;

function countRequests(page, pathPart) {
  const seen = [];
  page.on('request', (r) => { if (r.url().includes(pathPart)) seen.push(r.url()); });
  return seen;
}

function firstKey(page) {
  return page.evaluate(() => DIALOGUES[0].key);
}

test('callers waiting for one work share one request; a loaded work needs none', async () => {
  const page = await lib.open('/');
  const key = await firstKey(page);
  const requests = countRequests(page, '/books/');
  const result = await page.evaluate(async (k) => {
    const order = [];
    await Promise.all([
      loadBook(k).then(() => order.push('first')),
      loadBook(k).then(() => order.push('second'))
    ]);
    const entries = TEXTS[k].entries;
    await loadBook(k);
    return {
      order,
      entries: Array.isArray(entries) && entries.length > 0 && entries.every((e) => typeof e.sp === 'string' && e.t),
      footnotes: Array.isArray(TEXTS[k].footnotes)
    };
  }, key);
  assert.deepEqual(result, { order: ['first', 'second'], entries: true, footnotes: true });
  assert.deepEqual(requests.map((u) => new URL(u).pathname), ['/books/' + encodeURIComponent(key) + '.js']);
});

test('a missing book rejects every waiting caller and a later call tries again', async () => {
  const page = await lib.open('/');
  const requests = countRequests(page, '/books/');
  const result = await page.evaluate(async () => {
    const settle = (p) => p.then(() => 'resolved', (e) => e.message);
    const both = await Promise.all([settle(loadBook('no-such-work')), settle(loadBook('no-such-work'))]);
    const again = await settle(loadBook('no-such-work'));
    const encoded = await settle(loadBook('odd key/ü'));
    return { both, again, encoded };
  });
  assert.deepEqual(result, {
    both: ['GET books/no-such-work.js 404', 'GET books/no-such-work.js 404'],
    again: 'GET books/no-such-work.js 404',
    encoded: 'GET books/odd%20key%2F%C3%BC.js 404'
  });
  assert.deepEqual(requests.map((u) => new URL(u).pathname),
    ['/books/no-such-work.js', '/books/no-such-work.js', '/books/odd%20key%2F%C3%BC.js']);
});

test('a book file that registers another key fails its own load while the other key receives the entries', async () => {
  const page = await lib.open('/');
  const other = await page.evaluate(() => DIALOGUES[DIALOGUES.length - 1].key);
  const entries = [{ sp: 'HDR', t: 'Chapter IV', ref: 'IV' }, { sp: 'N', t: 'Text', st: '1', ref: '9' }];
  await page.route('**/books/impostor.js', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: bookFile(other, entries, '') }));
  await page.route('**/books/ghost.js', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: bookFile('ghost', entries) }));
  await page.route('**/books/throws.js', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: 'throw new Error("bad book file")' }));
  const result = await page.evaluate(async (o) => {
    const settle = (p) => p.then(() => 'resolved', (e) => e.message);
    return {
      impostor: await settle(loadBook('impostor')),
      other: TEXTS[o].entries,
      otherFootnotes: TEXTS[o].footnotes,
      otherLoaded: await settle(loadBook(o)),
      ghost: await settle(loadBook('ghost')),
      ghostText: 'ghost' in TEXTS,
      throws: await settle(loadBook('throws'))
    };
  }, other);
  assert.deepEqual(result, {
    impostor: 'Book impostor did not register',
    other: [{ sp: 'HDR', t: 'Chapter IV', ref: 'IV', st: 'IV' }, { sp: 'N', t: 'Text', st: '1', ref: '9' }],
    otherFootnotes: [],
    otherLoaded: 'resolved',
    ghost: 'resolved',
    ghostText: false,
    throws: 'bad book file'
  });
});

test('an inline compressed book loads without a request', async () => {
  const page = await lib.open('/');
  const key = await firstKey(page);
  const entries = [{ sp: 'N', t: 'Ünïcode — “inline” text' }];
  const b64 = gzipSync(Buffer.from(bookFile(key, entries))).toString('base64');
  const requests = countRequests(page, '/books/');
  const result = await page.evaluate(async ({ k, b64 }) => {
    const el = document.createElement('script');
    el.type = 'text/x-tolvar-book-gz';
    el.id = 'book-' + k;
    el.textContent = '\n' + b64 + '\n';
    document.body.appendChild(el);
    await loadBook(k);
    const broken = await __tolvar_gunzip_b64('AAAA').then(() => 'resolved', () => 'rejected');
    return { entries: TEXTS[k].entries, broken };
  }, { k: key, b64 });
  assert.deepEqual(result, { entries, broken: 'rejected' });
  assert.deepEqual(requests, []);
});

test('a registration that arrives before the text records exist is applied once they do', async () => {
  const page = await lib.newPage();
  await lib.rewriteDocument(page, (html) => {
    // The first real work is registered by an inline script at the end of the body, before the boot step.
    const manifest = JSON.parse(html.match(/<script[^>]*\bid="tolvar-manifest"[^>]*>([\s\S]*?)<\/script>/)[1]);
    const first = manifest.books[0].meta.key;
    const early = `<script>${bookFile(first, [{ sp: 'N', t: 'held until boot' }])}` +
      `window.__earlyTextCount = Object.keys(TEXTS).length;</script>`;
    return html.replace('</body>', early + `<script>window.__heldKey = ${JSON.stringify(first)};</script></body>`);
  });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForFunction(() => TEXTS[window.__heldKey].entries !== undefined);
  const result = await page.evaluate(() => ({
    early: window.__earlyTextCount,
    entries: TEXTS[window.__heldKey].entries,
    loaded: __TOLVAR_LOADED[window.__heldKey] === true
  }));
  assert.deepEqual(result, { early: 0, entries: [{ sp: 'N', t: 'held until boot' }], loaded: true });
});
