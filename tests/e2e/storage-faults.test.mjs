// SPDX-License-Identifier: GPL-3.0-or-later
// Storage faults never lose a stored byte: a value that could not be read or parsed is left as it is while the
// reader is used, junk bookmark values are neither shown nor converted, wrong records outlive saves of other works,
// and the user is told once when saved data could not be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, plainEntries, serveBooks, openWork } from './reader-fixture.mjs';

const lib = useLibrary();

const NOTICE = 'Some of your saved data could not be read. It is left as it was; ' +
  'changes you make now last only until this page is closed.';

// Records of WORK; the steps below read OTHER.
const PROGRESS = JSON.stringify({ [WORK]: { scrollTop: 300, st: null, ts: 5, pct: 4 } });
const BOOKMARKS = JSON.stringify({
  [WORK]: [{ id: 'p300_5', title: 'Common Sense', color: '#555', scrollTop: 300, st: null, snippet: 'x', ts: 5 }]
});
const HEALTHY = { dovrel_progress: PROGRESS, dovrel_bookmarks: BOOKMARKS, dovrel_fontsize: '1.2', 'qx-favs': '["' + WORK + '"]' };

// Runs before the client: stores the seed, optionally makes every read throw, and records every toast shown.
function prepare({ seed, readThrows }) {
  const realGet = Storage.prototype.getItem;
  window.__cfStored = (key) => realGet.call(localStorage, key);
  for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
  if (readThrows) {
    Storage.prototype.getItem = function () { throw new DOMException('reading refused', 'UnknownError'); };
  }
  window.__cfToasts = [];
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) if (n.classList && n.classList.contains('toast')) window.__cfToasts.push(n.textContent);
    }
  }).observe(document, { childList: true, subtree: true });
}

// Reads OTHER, saves its progress by scrolling (zooming keeps the place, so the offset may grow), bookmarks it,
// zooms and marks WORK a favourite, then closes.
async function useTheReader(page) {
  await openWork(page, OTHER);
  await page.evaluate(() => { document.getElementById('reader-content').scrollTop = 1000; });
  await page.waitForFunction((k) => (getProgress()[k] || {}).scrollTop >= 1000, OTHER); // the save after the pause
  await page.evaluate(() => toggleBookmark());
  await page.evaluate((k) => { zoomIn(); qxToggleFav(k); closeReader(); }, WORK);
}

const stored = (page, keys) => page.evaluate((ks) => Object.fromEntries(ks.map((k) => [k, window.__cfStored(k)])), keys);

const cases = [
  {
    name: 'reading throws while writing works',
    seed: HEALTHY,
    readThrows: true,
    unchanged: Object.keys(HEALTHY),
    notice: true
  },
  {
    name: 'truncated progress',
    seed: { ...HEALTHY, dovrel_progress: PROGRESS.slice(0, -9) },
    unchanged: ['dovrel_progress'],
    notice: true,
    after: (s) => assert.equal(JSON.parse(s.dovrel_bookmarks)[OTHER].length, 1)
  },
  {
    name: 'progress that is not a map',
    seed: { ...HEALTHY, dovrel_progress: '[1,2,3]' },
    unchanged: ['dovrel_progress'],
    notice: true
  },
  {
    name: 'truncated bookmarks',
    seed: { ...HEALTHY, dovrel_bookmarks: BOOKMARKS.slice(0, 40) },
    unchanged: ['dovrel_bookmarks'],
    notice: true,
    after: (s) => assert.ok(JSON.parse(s.dovrel_progress)[OTHER].scrollTop >= 1000)
  },
  {
    name: 'junk bookmark values',
    seed: { ...HEALTHY, dovrel_bookmarks: '{"' + WORK + '":5,"sample-work":{},"x-work":[1,{"st":"II"}]}' },
    unchanged: [],
    notice: false,
    before: async (page) => {
      assert.deepEqual(await page.evaluate(() => getBookmarks()), {});
      assert.equal(await page.evaluate(() => window.__cfStored('dovrel_bookmarks')),
        '{"' + WORK + '":5,"sample-work":{},"x-work":[1,{"st":"II"}]}', 'no junk value is converted on reading');
    },
    after: (s) => assert.ok(s.dovrel_bookmarks.startsWith('{"' + WORK + '":5,"sample-work":{},"x-work":[1,{"st":"II"}],"' + OTHER + '":[{'),
      s.dovrel_bookmarks)
  },
  {
    name: 'wrong progress records among right ones',
    seed: { ...HEALTHY, dovrel_progress: '{"sample-work":5,"x-work":{"scrollTop":"top"},' + PROGRESS.slice(1) },
    unchanged: [],
    notice: false,
    before: async (page) => assert.deepEqual(Object.keys(await page.evaluate(() => getProgress())), [WORK]),
    after: (s) => assert.ok(s.dovrel_progress.startsWith('{"sample-work":5,"x-work":{"scrollTop":"top"},' +
      PROGRESS.slice(1, -1) + ',"' + OTHER + '":{"scrollTop":'), s.dovrel_progress)
  }
];

for (const c of cases) {
  test(`storage fault: ${c.name}`, async () => {
    const page = await lib.newPage();
    await page.addInitScript(prepare, { seed: c.seed, readThrows: !!c.readThrows });
    await serveBooks(page, { [OTHER]: { entries: plainEntries() } });
    await page.goto('/');
    await lib.waitForBoot(page);
    if (c.before) await c.before(page);
    await useTheReader(page);

    const after = await stored(page, Object.keys(HEALTHY));
    for (const key of c.unchanged) assert.equal(after[key], c.seed[key], `${key} is left byte for byte`);
    if (c.after) c.after(after);
    // Whatever could not be stored lives on in memory for this page.
    assert.equal(await page.evaluate((k) => getBookmarks()[k].length, OTHER), 1);
    assert.ok(await page.evaluate((k) => getProgress()[k].scrollTop, OTHER) >= 1000);

    const notices = (await lib.global(page, '__cfToasts')).filter((t) => t === NOTICE).length;
    assert.equal(notices, c.notice ? 1 : 0, 'the user is told once, and only when saved data could not be read');
    assert.deepEqual(lib.errors(page), []);
  });
}

test('the notice is readable in every theme, at both widths', async () => {
  const page = await lib.newPage({ width: 400 });
  // Timers advance only when told, so the notice stays on screen while the views are taken.
  const start = Date.parse('2026-01-01T00:00:00Z');
  await page.clock.install({ time: start });
  await page.clock.pauseAt(start + 1000);
  await page.addInitScript(prepare, { seed: { ...HEALTHY, dovrel_progress: '{' }, readThrows: false });
  await page.goto('/');
  // With the clock paused no animation frame comes, so the page is asked rather than polled.
  assert.equal(await lib.global(page, '__qxBooted'), true);
  await page.clock.runFor(100);
  assert.equal(await page.evaluate(() => document.querySelector('.toast.err').textContent), NOTICE);
  const themes = ['light', 'sepia', 'dark', 'slate', 'midnight'];
  await lib.screenshots(page, 'storage-notice', { themes });
  for (const theme of themes) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    // axe waits on timers of its own: the clock is moved on a millisecond at a time until it is done.
    let checked = null;
    lib.axe(page, { include: '.toast.err' }).then((v) => { checked = v; }, (e) => { checked = e; });
    while (checked === null) await page.clock.runFor(1);
    if (checked instanceof Error) throw checked;
    assert.deepEqual(checked, [], theme);
  }
});
