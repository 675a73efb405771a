// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's exact place: the same words at the top after a reload, a bookmark, an opened address and a zoom step,
// at phone and desktop widths, in a work whose references sit on its headers and in one without references.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { OTHER, HEADED, headedEntries, plainEntries, serveBooks, placeOf, scrollToPlace } from './reader-fixture.mjs';

const lib = useLibrary();

// The plain work is long enough to be laid out only near the view and to be inserted a batch at a time.
const BOOKS = { [HEADED]: { entries: headedEntries() }, [OTHER]: { entries: plainEntries(700) } };
// A place deep in each work, 37 px into a paragraph (not at a header, so a header reference cannot stand in for it).
const PLACE = { [HEADED]: 3 * 25 + 9, [OTHER]: 180 };
const INTO = 37;

// The document is served without the notebook's passage bookmarks, which take the bookmark command over
// (their places are tested with the notebook): here the reader's own position bookmarks are under test. `clock`
// installs the page clock, running on by itself until the test moves it.
async function readerAt(url, width, { clock = false, page } = {}) {
  page = page || await lib.newPage({ width });
  if (clock) await page.clock.install();
  await lib.rewriteDocument(page, (html) => html.replace(/<script id="qx-nb-passages-js">[\s\S]*?<\/script>/, ''));
  await serveBooks(page, BOOKS);
  await page.goto(url);
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  return page;
}

// One reader per work and width, opened on the work's route and shared by the tests of that work and width in the
// order they are listed: none needs fresh storage (each makes the records it checks, and the zoom step, which
// changes the text's size, comes last).
const readers = new Map();
function sharedReader(key, width) {
  const id = `${key} ${width}`;
  if (!readers.has(id)) {
    readers.set(id, lib.pageOfOwnContext({ width }).then((page) => readerAt('/#/read/' + key, width, { page })));
  }
  return readers.get(id);
}

const lineHeight = (page) => page.evaluate(() =>
  parseFloat(getComputedStyle(document.querySelector('#reader-content .narrative-text')).lineHeight));

// Scrolls to the place and waits for the pause save, which also writes the anchor into the address.
async function readTo(page, key) {
  const before = await page.evaluate(() => location.hash);
  await scrollToPlace(page, PLACE[key], INTO);
  await page.waitForFunction((h) => location.hash !== h && getProgress()[currentDialogue.key], before);
}

// The place's entry stands within one line of where it should be at the top. A place at an entry's very start
// (an address) has the entry before it a pixel away, so there the entry's own offset is what is judged.
async function assertPlace(page, key, what, eo = INTO) {
  const line = await lineHeight(page);
  const into = await page.evaluate((ei) => {
    const col = document.getElementById('reader-content');
    const el = col.querySelector(`[data-entry-idx="${ei}"]`);
    return el ? Math.round(col.getBoundingClientRect().top - el.getBoundingClientRect().top) : null;
  }, PLACE[key]);
  assert.ok(into !== null && Math.abs(into - eo) <= line, `${what}: ${into}px into the entry, wanted ${eo} (one line is ${line}px)`);
  if (eo >= line) assert.equal((await placeOf(page)).ei, PLACE[key], `${what}: entry at the top`);
}

// Waits until the entry is at the top, the web fonts are in, and it has stood still for three frames in a row (the
// reader holds a place it has put at the top until three frames in a row need no correction).
async function settledAt(page, key) {
  await page.evaluate(() => { window.__still = { d: null, frames: 0 }; });
  await page.waitForFunction((ei) => {
    const col = document.getElementById('reader-content');
    const el = col.querySelector(`[data-entry-idx="${ei}"]`);
    if (!el) return false;
    const d = col.getBoundingClientRect().top - el.getBoundingClientRect().top;
    const still = window.__still;
    if (d >= -2 && d < el.getBoundingClientRect().height && d === still.d && document.fonts.status === 'loaded') still.frames++;
    else Object.assign(still, { d, frames: 0 });
    return still.frames >= 3;
  }, PLACE[key], { timeout: 5000 }).catch(() => {});
}

const ACTIONS = {
  // The address that reading wrote opens the place in a fresh profile (where no stored progress can stand in for
  // it); a reload of the page that wrote it comes back to the place as well.
  async 'a reload and the address keep'(page, key) {
    await readTo(page, key);
    const hash = await page.evaluate(() => location.hash);
    const other = await readerAt('/' + hash, page.viewportSize().width, { clock: true });
    await settledAt(other, key);
    await assertPlace(other, key, `address ${hash}`, 0);
    // Left alone, the address stays as it was opened: past the save that follows a pause in the scrolling.
    await other.clock.runFor(2000);
    assert.equal(await other.evaluate(() => location.hash), hash);
    assert.deepEqual(lib.errors(other), []);

    await page.reload();
    await lib.waitForBoot(page);
    await page.waitForSelector('#reader-content [data-entry-idx]');
    await settledAt(page, key);
    await assertPlace(page, key, 'reload');
  },

  async 'a bookmark keeps'(page, key) {
    await scrollToPlace(page, PLACE[key], INTO);
    await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
    assert.match(await page.textContent('#bookmark-toast'), key === HEADED ? /^Bookmarked at 4$/ : /^Position bookmarked$/);
    // The snippet is the passage at the top (no marker stands near it), not the title page.
    const words = await page.evaluate((ei) =>
      document.querySelector(`[data-entry-idx="${ei}"] .narrative-text`).textContent.replace(/\s+/g, ' ').trim().slice(0, 80), PLACE[key]);
    // A second place 600 px on, still in the same paper, is a second bookmark, not the first one removed.
    await page.evaluate(() => { document.getElementById('reader-content').scrollTop += 600; });
    await page.dispatchEvent('#bookmark-btn', 'click'); // the bar keeps it for the tools sheet, hidden
    assert.doesNotMatch(await page.textContent('#bookmark-toast'), /removed/);
    const list = await page.evaluate((k) => getBookmarks()[k], key);
    assert.equal(list.length, 2, 'two bookmarks');
    assert.equal(list[0].snippet.replace(/…$/, ''), words);
    await page.evaluate(() => closeReader());
    await page.evaluate(([k, id]) => openBookmark(k, id), [key, list[0].id]);
    await page.waitForSelector('#reader-content [data-entry-idx]');
    await settledAt(page, key);
    await assertPlace(page, key, 'bookmark');
  },

  async 'a zoom step keeps'(page, key) {
    await scrollToPlace(page, PLACE[key], INTO);
    const before = await page.evaluate((ei) => {
      const col = document.getElementById('reader-content');
      const el = col.querySelector(`[data-entry-idx="${ei}"]`);
      return (col.getBoundingClientRect().top - el.getBoundingClientRect().top) / el.getBoundingClientRect().height;
    }, PLACE[key]);
    for (let i = 0; i < 3; i++) await page.evaluate(() => zoomIn());
    // The place is put back after the new size is laid out, a frame or more later on a busy machine.
    await page.waitForFunction(([ei, before]) => {
      const col = document.getElementById('reader-content');
      const top = col.getBoundingClientRect().top;
      const box = col.querySelector(`[data-entry-idx="${ei}"]`).getBoundingClientRect();
      const line = parseFloat(getComputedStyle(document.querySelector('#reader-content .narrative-text')).lineHeight);
      return box.top <= top && box.bottom > top + 1.5 && Math.abs(top - box.top - before * box.height) <= line;
    }, [PLACE[key], before], { timeout: 5000 }).catch(() => {});
    const wanted = async () => before * await page.evaluate((ei) =>
      document.querySelector(`[data-entry-idx="${ei}"]`).getBoundingClientRect().height, PLACE[key]);
    await assertPlace(page, key, 'zoom', await wanted());
  }
};

for (const key of [HEADED, OTHER]) {
  for (const width of [400, 1280]) {
    for (const [name, act] of Object.entries(ACTIONS)) {
      test(`${name} the place in ${key === HEADED ? 'a work with header references' : 'a work without references'} at ${width} px`, async () => {
        const page = await sharedReader(key, width);
        await act(page, key);
        assert.deepEqual(lib.errors(page), []);
      });
    }
  }
}

test('an address written as a bare number stays as it is, and reloads do not move it on', async () => {
  const page = await readerAt(`/#/read/${HEADED}/4`, 1280, { clock: true });
  await page.clock.runFor(2000); // past the save that follows a pause in the scrolling
  assert.equal(await page.evaluate(() => location.hash), `#/read/${HEADED}/4`);
  await page.reload();
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await page.clock.runFor(2000);
  assert.equal(await page.evaluate(() => location.hash), `#/read/${HEADED}/4`);
  assert.equal((await placeOf(page)).ei, 3 * 25);
});
