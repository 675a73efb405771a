// A long work opened cold: its first screenful shows while the book file is still being read, at the place the
// reader opens at, and the whole work, once it is in, keeps exactly the same words at the top.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { OTHER, plainEntries, serveBooks, placeOf } from './reader-fixture.mjs';

const lib = useLibrary();

// About 420 KB: large enough that the loader reads it a batch at a time and tells the reader as it goes.
const COUNT = 2000;
const BOOKS = { [OTHER]: { entries: plainEntries(COUNT) } };

// Runs in the page before its scripts: notes the first time blocks of the work stand in the reading area, whether the
// book had registered by then, and the place and words at the top at that moment.
function watchFirstBlocks(key) {
  window.__firstBlocks = null;
  new MutationObserver((changes, observer) => {
    const col = document.getElementById('reader-content');
    if (!col || !col.querySelector('[data-entry-idx]')) return;
    observer.disconnect();
    const place = qxReadingPlace();
    const block = col.querySelector(`[data-entry-idx="${place.ei}"]`);
    window.__firstBlocks = { registered: Array.isArray(TEXTS[key].entries), place, words: block.textContent.slice(0, 60) };
  }).observe(document, { childList: true, subtree: true });
}

// With `late`, on a main thread slowed down fourfold, the font faces arrive only once the first screenful is shown,
// as on a busy machine: the text rewraps under a place that is being held.
async function openCold(stored, width, late = false) {
  const page = await lib.newPage({ width });
  await serveBooks(page, BOOKS);
  if (late) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.route('**/fonts/**', async (route) => {
      await page.waitForFunction(() => window.__firstBlocks, null, { polling: 50 }).catch(() => {});
      await route.continue().catch(() => {});
    });
  }
  await page.addInitScript(([key, rec]) => {
    if (rec) localStorage.setItem('dovrel_progress', JSON.stringify({ [key]: rec }));
  }, [OTHER, stored]);
  await page.addInitScript(watchFirstBlocks, OTHER);
  await page.goto('/#/read/' + OTHER);
  await lib.waitForBoot(page);
  await page.waitForFunction(() => window.__firstBlocks);
  return page;
}

// The whole work has registered and its blocks replaced the first screenful; the place has had its frames to settle.
async function whole(page) {
  await page.waitForFunction((k) => Array.isArray(TEXTS[k].entries) && currentDialogue && currentDialogue.key === k &&
    document.querySelector('#reader-content .footnotes-section, #reader-content .qx-chunk[data-from="0"]'), OTHER);
  await page.waitForTimeout(300);
}

const lineHeight = (page) => page.evaluate(() =>
  parseFloat(getComputedStyle(document.querySelector('#reader-content .narrative-text')).lineHeight));

const CASES = [
  { name: 'a stored place deep in the work', stored: { scrollTop: 250000, ei: 1500, eo: 37 }, ei: 1500, eo: 37 },
  { name: 'a stored place in the first entries', stored: { scrollTop: 900, ei: 3, eo: 12 }, ei: 3, eo: 12 },
  { name: 'no stored place (the title page)', stored: null, ei: 0, top: true }
];

for (const width of [400, 1280]) {
  for (const c of CASES) {
    test(`${c.name} at ${width} px shows before the book is in and stays on the same words`, async () => {
      const page = await openCold(c.stored, width);
      const first = await page.evaluate(() => window.__firstBlocks);
      assert.equal(first.registered, false, 'the first screenful came before the whole book');
      const line = await lineHeight(page);
      assert.equal(first.place.ei, c.ei, 'entry at the top of the first screenful');
      if (c.top) assert.equal(await page.evaluate(() => document.getElementById('reader-content').scrollTop), 0);
      else assert.ok(Math.abs(first.place.eo - c.eo) <= 1, `${first.place.eo}px into the entry, wanted ${c.eo}`);

      await whole(page);
      const now = await placeOf(page);
      assert.equal(now.ei, first.place.ei, 'entry at the top once the whole work is in');
      assert.ok(Math.abs(now.eo - Math.round(first.place.eo)) <= 1,
        `${now.eo}px into the entry, was ${first.place.eo} (one line is ${line}px)`);
      const words = await page.evaluate((ei) =>
        document.querySelector(`#reader-content [data-entry-idx="${ei}"]`).textContent.slice(0, 60), now.ei);
      assert.equal(words, first.words);
      assert.equal(await page.evaluate((k) => TEXTS[k].entries.length, OTHER), COUNT);
      assert.deepEqual(lib.errors(page), []);
      await page.close();
    });
  }
}

// While the rest of the work comes in, the place is held until the reader scrolls: a key or a press that does not
// scroll leaves it held, and a scroll of the reader's own is where the work then stays, to the pixel.
const INPUTS = [
  {
    name: 'a key that does not scroll and a press on the top bar leave the place held',
    async act(page) {
      await page.keyboard.press('Shift');
      await page.dispatchEvent('#reader-topbar-title', 'pointerdown');
    },
    held: true
  },
  {
    name: 'the reader scrolling with the wheel keeps the words scrolled to',
    async act(page) {
      await page.mouse.move(640, 430);
      await page.mouse.wheel(0, 300);
      // The wheel's scroll is animated: it has ended when the offset stood still for ten frames.
      await page.evaluate(() => new Promise((done) => {
        const col = document.getElementById('reader-content');
        let last = -1, still = 0;
        const frame = () => {
          still = col.scrollTop === last && last > 0 ? still + 1 : 0;
          last = col.scrollTop;
          if (still >= 10) done(); else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }));
    }
  }
];

for (const c of INPUTS.flatMap((input) => [input, { ...input, late: true }])) {
  test(`${c.name} while a long work comes in${c.late ? ', the fonts arriving late' : ''}`, async () => {
    const stored = { scrollTop: 250000, ei: 1500, eo: 37 };
    const page = await openCold(stored, 1280, c.late);
    await c.act(page);
    const before = c.held ? { ei: stored.ei, eo: stored.eo } : await placeOf(page);
    await whole(page);
    const now = await placeOf(page);
    assert.equal(now.ei, before.ei, 'entry at the top once the whole work is in');
    assert.ok(Math.abs(now.eo - before.eo) <= 1, `${now.eo}px into the entry, was ${before.eo}`);
    assert.deepEqual(lib.errors(page), []);
    await page.close();
  });
}
