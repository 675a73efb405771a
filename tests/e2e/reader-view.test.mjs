// SPDX-License-Identifier: GPL-3.0-or-later
// The reader view: rendering, overlapping opens, positions on open, closing, and the error view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary, quietStart } from './harness.mjs';
import { WORK, OTHER, AT, FOOTNOTES, fixtureEntries, plainEntries, serveBooks, openWork, placeOf } from './reader-fixture.mjs';

const lib = useLibrary();

test('markers show only where the label changes, and again after a header; notes open their own text', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries(), footnotes: FOOTNOTES } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  const shown = await page.evaluate(() => ({
    iv: [...document.querySelectorAll('#reader-content [data-st="IV"]')].map((m) => m.closest('[data-entry-idx]').dataset.entryIdx),
    blocks: document.querySelectorAll('#reader-content [data-entry-idx]').length,
    headers: [...document.querySelectorAll('.section-header-block')].map((h) => h.dataset.sectionIdx + ':' + h.dataset.entryIdx),
    notes: document.querySelectorAll('.footnotes-section .footnote-item').length
  }));
  assert.deepEqual(shown.iv, [String(AT.firstIV), String(AT.secondIV)]);
  assert.equal(shown.blocks, fixtureEntries().length);
  assert.deepEqual(shown.headers, ['0:0', '1:4', '2:80']);
  assert.equal(shown.notes, 1);

  await page.locator(`[data-entry-idx="${AT.xxi}"] sup.fn-ref`).click();
  assert.equal(await page.locator('#fn-popup.open .fn-popup-text').textContent(), FOOTNOTES[0].t);
  await page.locator('#reader-content .section-header-text').first().click();
  assert.equal(await page.locator('#fn-popup.open').count(), 0);
  assert.deepEqual(lib.errors(page), []);
});

test('edition lines', async () => {
  const page = await lib.open('/');
  const cases = [
    ['Greek text', 'The original Greek'],
    ['English text (1776)', 'The original English (1776)'],
    ['English text, edited by M. D. Conway (1894)', 'The original English, edited by M. D. Conway (1894)'],
    ['Benjamin Jowett', 'Trans. Benjamin Jowett'],
    ['Recorded by James Mooney (1900)', 'Recorded by James Mooney (1900)'],
    ['', null]
  ];
  const lines = await page.evaluate((list) => list.map(([t]) => {
    const d = document.createElement('div');
    d.innerHTML = buildReader({ title: 'T', translator: t, entries: [] });
    const line = d.querySelector('.reader-translator');
    return line ? line.textContent : null;
  }), cases);
  assert.deepEqual(lines, cases.map((c) => c[1]));
});

test('opening B while A still loads shows only B; A is kept loaded', async () => {
  const page = await lib.newPage();
  let release;
  const hold = new Promise((r) => { release = r; });
  await serveBooks(page, { [WORK]: { entries: fixtureEntries(), hold }, [OTHER]: { entries: plainEntries(20) } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('.book-loading');
  await openWork(page, OTHER);
  release();
  // Every caller waiting for the late book is answered in turn, the reader first: once this call is answered,
  // the reader has had the book and decided what to do with it.
  await page.evaluate((k) => loadBook(k), WORK);
  const state = await page.evaluate(() => ({
    current: currentDialogue.key,
    blocks: document.querySelectorAll('#reader-content [data-entry-idx]').length,
    title: document.querySelector('.reader-main-title').textContent
  }));
  assert.deepEqual(state, { current: OTHER, blocks: 20, title: await page.evaluate((k) => TEXTS[k].title, OTHER) });
});

test('a stored position is restored on open; a bookmark offset wins over it', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  await page.evaluate(() => { document.getElementById('reader-content').scrollTop = 1500; });
  await page.evaluate(() => closeReader());
  await openWork(page, WORK);
  assert.equal(await page.evaluate(() => document.getElementById('reader-content').scrollTop), 1500);
  await page.evaluate(() => closeReader());
  await openWork(page, WORK, 600);
  assert.equal(await page.evaluate(() => document.getElementById('reader-content').scrollTop), 600);
});

test('closing the reader leaves no reading route behind', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  assert.equal(await page.evaluate(() => location.hash), '#/read/' + WORK);
  await page.locator('.reader-topbar .back-btn').click();
  const after = await page.evaluate(() => ({ hash: location.hash, href: location.href, open: document.getElementById('reader-view').classList.contains('open') }));
  assert.equal(after.hash, '');
  assert.equal(after.open, false);
  assert.ok(!after.href.includes('#/read/'));
});

// Opens the fixture work through `open([key, ei])`, run in the page, while its book file answers 404.
async function openMissing(open) {
  const page = await lib.newPage();
  const books = { [WORK]: { status: 404 } };
  await serveBooks(page, books);
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.evaluate(open, [WORK, AT.twelve]);
  await page.waitForSelector('.book-error');
  return { page, books };
}

// The book file is there now: Retry renders the work.
async function retryFound(page, books) {
  books[WORK] = { entries: fixtureEntries() };
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.waitForSelector('#reader-content [data-entry-idx]');
}

test('a missing book shows the error view, and Retry loads it once the file is there', async () => {
  const { page, books } = await openMissing(([k]) => openReader(qxResolveDialogue(k)));
  const title = await page.evaluate((k) => qxResolveDialogue(k).en, WORK);
  const text = await page.locator('.book-error').innerText();
  assert.match(text, new RegExp(`^Could not load ${title}\\.\\nGET books/${WORK}\\.js 404\\n`));
  await retryFound(page, books);
  assert.equal(await page.locator('.book-error').count(), 0);
});

test('Retry opens a work at the place its failed open asked for', async () => {
  const { page, books } = await openMissing(([k, ei]) => qxOpenAt(qxResolveDialogue(k), { ei, eo: 10 }));
  await retryFound(page, books);
  assert.deepEqual(await placeOf(page), { ei: AT.twelve, eo: 10 });
});

test('on a touch screen a swipe right closes the reader only past its threshold', async () => {
  const context = await lib.browser.newContext({ baseURL: lib.baseURL, viewport: { width: 400, height: 860 }, hasTouch: true });
  try {
    const page = await context.newPage();
    await page.addInitScript(quietStart);
    await serveBooks(page, { [WORK]: { entries: fixtureEntries() } });
    await page.goto('/');
    await lib.waitForBoot(page);
    await openWork(page, WORK);
    const cdp = await context.newCDPSession(page);
    const swipe = async (dx, dy) => {
      const touch = (x, y) => [{ x, y, id: 1 }];
      // The end of a touch (or its cancelling, when the browser takes the touch over) may reach the page after the
      // call that sent it returned: a listener that hears it after the reader's own tells when it has come.
      await page.evaluate(() => {
        window.__touchEnded = false;
        for (const type of ['touchend', 'touchcancel']) addEventListener(type, () => { window.__touchEnded = true; }, { once: true });
      });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: touch(150, 400) });
      for (let i = 1; i <= 8; i++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: touch(150 + (dx * i) / 8, 400 + (dy * i) / 8) });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      // Then the reader slides the view out (and closes) or back, and clears the styles of the slide either way.
      await page.waitForFunction(() => window.__touchEnded && document.getElementById('reader-view').style.transform === '');
      return page.evaluate(() => document.getElementById('reader-view').classList.contains('open'));
    };
    assert.equal(await swipe(100, 20), true); // less than 0.32 × 400 = 128 and less than 130
    assert.equal(await swipe(140, 0), false);
  } finally {
    await context.close();
  }
});

test('the bookmark button does nothing on the loading and error views', async () => {
  const page = await lib.newPage();
  let release;
  const hold = new Promise((r) => { release = r; });
  await serveBooks(page, { [WORK]: { status: 404, hold } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('.book-loading');
  await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
  release();
  await page.waitForSelector('.book-error');
  await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
  assert.deepEqual(await page.evaluate(() => getBookmarks()), {});
  assert.equal(await page.textContent('#bookmark-toast'), '');
});

test('Retry replaces the history entry and keeps the address anchor', async () => {
  const page = await lib.newPage();
  const books = { [WORK]: { status: 404 } };
  await serveBooks(page, books);
  await page.goto(`/#/read/${WORK}/s12`);
  await lib.waitForBoot(page);
  await page.waitForSelector('.book-error');
  const length = await page.evaluate(() => history.length);
  // A Retry that fails again, then one that succeeds: neither adds a history entry.
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.waitForSelector('.book-error');
  books[WORK] = { entries: fixtureEntries() };
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await page.waitForFunction((i) => {
    const c = document.getElementById('reader-content');
    return Math.abs(c.querySelector(`[data-entry-idx="${i}"]`).getBoundingClientRect().top - c.getBoundingClientRect().top) <= 4;
  }, AT.twelve, { timeout: 5000 });
  assert.equal(await page.evaluate(() => history.length), length);
  assert.equal(await page.evaluate(() => location.hash), `#/read/${WORK}/s12`);
});
