// SPDX-License-Identifier: GPL-3.0-or-later
// Reading progress and bookmarks: the 40 px and pct rules, toggling at a reference and by offset, old records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, fixtureEntries, plainEntries, serveBooks, openWork } from './reader-fixture.mjs';

const lib = useLibrary();

// `positionOnly`: the document without the notebook's module that puts passage bookmarks in place of the command;
// `clock`: the page clock installed, running on by itself until the test moves it.
async function readerPage({ positionOnly = false, clock = false } = {}) {
  const page = await lib.newPage();
  if (clock) await page.clock.install();
  if (positionOnly) await lib.rewriteDocument(page, (html) => html.replace(/<script id="qx-nb-passages-js">[\s\S]*?<\/script>/, ''));
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  return page;
}

const progressOf = (page, key) => page.evaluate((k) => getProgress()[k] || null, key);

test('progress is recorded from 40 px on, then on every save; pct follows the scrollable range', async () => {
  const page = await readerPage({ clock: true });
  await openWork(page, OTHER);
  // One save, 800 ms of the page's time after the scroll has been seen.
  const scrollAndWait = async (y) => {
    await page.evaluate((top) => new Promise((done) => {
      const c = document.getElementById('reader-content');
      c.addEventListener('scroll', () => done(), { once: true });
      c.scrollTop = top;
    }), y);
    await page.clock.runFor(1000);
  };

  await scrollAndWait(39);
  assert.equal(await progressOf(page, OTHER), null);
  await scrollAndWait(1000);
  const range = await page.evaluate(() => { const c = document.getElementById('reader-content'); return c.scrollHeight - c.clientHeight; });
  let rec = await progressOf(page, OTHER);
  assert.equal(rec.scrollTop, 1000);
  assert.equal(rec.pct, Math.round((100 * 1000) / range));
  assert.equal(rec.st, null);
  await scrollAndWait(10);
  assert.equal((await progressOf(page, OTHER)).scrollTop, 10);
  await scrollAndWait(range);
  assert.equal((await progressOf(page, OTHER)).pct, 100);

  // A column whose scrollable range is 200 px or less records no percentage.
  rec = await page.evaluate((k) => {
    const c = document.getElementById('reader-content');
    c.style.height = c.scrollHeight - 150 + 'px';
    c.style.flex = 'none';
    c.scrollTop = 100;
    recordProgress(k, c.scrollTop);
    return getProgress()[k];
  }, OTHER);
  assert.equal(rec.pct, null);
});

test('bookmarks toggle at a reference, and by offset 39 px and 40 px apart', async () => {
  const page = await readerPage({ positionOnly: true });
  await openWork(page, WORK);
  const toast = () => page.locator('#bookmark-toast').textContent();
  const atEntry = (i) => page.evaluate((idx) => {
    const c = document.getElementById('reader-content');
    c.scrollTop = __qxRelTop(c.querySelector(`[data-entry-idx="${idx}"]`), c) - 20;
  }, i);

  await atEntry(AT.xx);
  await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
  assert.equal(await toast(), 'Bookmarked at XX');
  const saved = await page.evaluate((k) => getBookmarks()[k], WORK);
  assert.equal(saved.length, 1);
  assert.equal(saved[0].st, 'XX');
  assert.equal(saved[0].snippet, 'And here freedom again, plainly.');
  assert.match(saved[0].id, /^XX_\d+$/);
  assert.equal(await page.getAttribute('#bookmark-btn', 'title'), '1 bookmark — tap to add at this spot');
  await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
  assert.equal(await toast(), 'Bookmark removed');
  assert.equal(await page.evaluate((k) => k in getBookmarks(), WORK), false);
  assert.equal(await page.getAttribute('#bookmark-btn', 'title'), 'Bookmark this position');

  await page.evaluate(() => closeReader());
  await openWork(page, OTHER);
  const toggleAt = async (y) => {
    await page.evaluate((top) => { document.getElementById('reader-content').scrollTop = top; }, y);
    await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
    return toast();
  };
  assert.equal(await toggleAt(500), 'Position bookmarked');
  assert.equal(await toggleAt(539), 'Bookmark removed');
  assert.equal(await toggleAt(500), 'Position bookmarked');
  assert.equal(await toggleAt(540), 'Position bookmarked');
  const list = await page.evaluate((k) => getBookmarks()[k], OTHER);
  assert.deepEqual(list.map((b) => b.scrollTop), [500, 540]);
  assert.ok(list[0].snippet.length === 81 && list[0].snippet.endsWith('…'));
  assert.equal(await page.getAttribute('#bookmark-btn', 'title'), '2 bookmarks — tap to add at this spot');
});

test('an old single bookmark record reads as a list and is written back; openBookmark falls back to the first', async () => {
  const page = await readerPage();
  const result = await page.evaluate((k) => {
    localStorage.setItem('dovrel_bookmarks', JSON.stringify({ 'sample-work': { st: 'II', ts: 5, title: 'S' }, [k]: { scrollTop: 700 } }));
    const read = getBookmarks();
    return { read, stored: JSON.parse(localStorage.getItem('dovrel_bookmarks')) };
  }, WORK);
  assert.deepEqual(result.read['sample-work'], [{ st: 'II', ts: 5, title: 'S', id: 'II_5' }]);
  assert.deepEqual(result.stored[WORK], [{ scrollTop: 700, id: 'p700_0' }]);
  await page.evaluate((k) => openBookmark(k, 'no-such-id'), WORK);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  assert.equal(await page.evaluate(() => document.getElementById('reader-content').scrollTop), 700);
});
