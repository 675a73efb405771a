// SPDX-License-Identifier: GPL-3.0-or-later
// Two tabs of the library: whatever either tab stores outlives the other's writes, and each tab's open views
// (the reader's highlights and ribbons, the Notes panel, the Saved view, the home rows) show what the other stored.
// One table of stores, each with its steps for every interleaving: both add; one removes while the other edits;
// a restore in one while the other is open (the restore is the user's replacement and wins, later changes stay).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, fixtureEntries, plainEntries, serveBooks, openWork } from './reader-fixture.mjs';
import { select } from './study-fixture.mjs';

const lib = useLibrary();
const THIRD = 'declaration-of-independence';
const block = (entry) => entry - 2; // passages are numbered without the fixture's two headers before entry 8

async function boot(page) {
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
}

// Tab A and tab B of one browser, both reading WORK with the Notes panel and the Saved view open over it.
async function twoTabs(seed) {
  const a = await lib.newPage({ seed });
  const b = await a.context().newPage();
  for (const page of [a, b]) {
    await boot(page);
    await openViews(page);
  }
  return { a, b };
}

async function openViews(page) {
  await page.evaluate(() => { qxOpenNotes(); qxOpenSaved(); });
  await page.waitForSelector('#qx-panel.open');
}

async function reloadBoth({ a, b }) {
  for (const page of [a, b]) {
    await page.reload();
    await lib.waitForBoot(page);
    await openWork(page, WORK);
    await openViews(page);
  }
}

const storedJSON = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), key);

async function highlight(page, entry, colour) {
  await select(page, entry, 0, entry, 6);
  await page.evaluate((c) => document.querySelector(`#qx-seltool .qx-sw-${c}`).click(), colour);
}

const bookmark = (page, entry) => page.evaluate((e) => {
  __qxNb.addBookmark(currentDialogue, document.querySelector(`#reader-content [data-entry-idx="${e}"]`));
}, entry);

const bookmarkId = (page, entry) => page.evaluate(([k, e]) => (getBookmarks()[k] || []).filter((x) => x.ei === e)[0].id, [WORK, entry]);

// Opens the bookmark editor on the bookmark of `entry`; `label` toggles that label chip, and Save is pressed.
async function editLabels(page, entry, label, { save = true } = {}) {
  const id = await bookmarkId(page, entry);
  await page.evaluate(([k, i]) => __qxNb.editBookmark(k, i), [WORK, id]);
  await page.click(`#qx-nb-edit .qx-nb-edit-chips button:text-is("${label}")`);
  if (save) await page.click('#qx-nb-edit .qx-nb-edit-save');
}

// Records reading `key` at `scrollTop`: the open work by scrolling its reader there, another work as if read elsewhere.
const readTo = (page, key, scrollTop) => page.evaluate(([k, s]) => {
  const col = document.getElementById('reader-content');
  if (currentDialogue.key === k) col.scrollTop = s;
  recordProgress(k, currentDialogue.key === k ? col.scrollTop : s);
}, [key, scrollTop]);
const toggleFav = (page, key) => page.evaluate((k) => qxToggleFav(k), key);

// Collapses (or opens) a group of the Saved view in the "By work" order, as a click on its summary does.
const setGroup = (page, key, open) => page.evaluate(([k, o]) => {
  const d = document.querySelector(`#qx-nb details[data-group="work:${k}"]`);
  if (d.open !== o) d.querySelector('summary').click();
}, [key, open]);

// What each open view of a tab shows.
const views = (page) => page.evaluate(() => {
  __qxStudyUtil.drawNow();
  return {
    highlighted: Array.from(document.querySelectorAll('#reader-content .qx-rh')).map((s) => +s.closest('[data-entry-idx]').dataset.entryIdx),
    noted: Array.from(document.querySelectorAll('#reader-content .qx-note')).map((s) => +s.closest('[data-entry-idx]').dataset.entryIdx),
    panelItems: document.querySelectorAll('#qx-panel .qx-item').length,
    ribbons: Array.from(document.querySelectorAll('#reader-content .qx-bm-rib')).map((r) => +r.closest('[data-entry-idx]').dataset.entryIdx),
    savedCards: Array.from(document.querySelectorAll('#qx-nb .qx-nb-card')).map((c) => c.dataset.key + '/' + c.dataset.id),
    closedGroups: Array.from(document.querySelectorAll('#qx-nb details:not([open])')).map((d) => d.dataset.group),
    favs: Array.from(document.querySelectorAll('#qx-fav-row .qx-fav-card')).map((c) => c.dataset.key),
    reading: DIALOGUES.filter((d) => document.getElementById('continue-mount').textContent.includes(d.en)).map((d) => d.key)
  };
});

// Waits until `check(views)` holds in the page, and says which view did not show the change.
async function shows(page, what, check) {
  const end = Date.now() + 20000;
  let seen;
  for (;;) {
    seen = await views(page);
    if (check(seen)) return;
    if (Date.now() > end) assert.fail(`${what}: ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const uniq = (list) => [...new Set(list)].sort((x, y) => x - y);
const sameSet = (list, want) => JSON.stringify(uniq(list)) === JSON.stringify(uniq(want));

// Two bookmarks in each of two works, for the Saved view's groups "By work".
function seedBookmarks(entries) {
  const out = {};
  for (const [key, eis] of Object.entries(entries)) {
    out[key] = eis.map((ei) => ({ id: `p${ei}_${ei}`, title: key, color: '#555', scrollTop: 0, st: null, ei, text: 'x', snippet: 'x', ts: ei, labels: ['Favourite'] }));
  }
  return JSON.stringify(out);
}

const BASE = {
  dovrel_bookmarks: seedBookmarks({ [WORK]: [30], [OTHER]: [3] }),
  'qx-nb-sort': 'work',
  'qx-favs': JSON.stringify([OTHER])
};

test('both tabs add: every store keeps the records of both, and each tab shows the other’s', async () => {
  const tabs = await twoTabs(BASE);
  const { a, b } = tabs;
  await highlight(a, 10, 'gold');
  await bookmark(a, 12);
  await editLabels(a, 30, 'To reread');
  await readTo(a, WORK, 900);
  await toggleFav(a, WORK);
  await setGroup(a, WORK, false);
  await shows(b, 'B shows what A stored', (v) => v.highlighted.includes(10) && v.ribbons.includes(12) && v.panelItems === 1 &&
    v.savedCards.includes(`${WORK}/a${block(10)}`) && v.favs.includes(WORK) && v.reading.includes(WORK) &&
    v.closedGroups.includes(`work:${WORK}`));

  await highlight(b, 14, 'green');
  await bookmark(b, 16);
  await editLabels(b, 30, 'For my writing');
  await readTo(b, OTHER, 700);
  await toggleFav(b, THIRD);
  await setGroup(b, OTHER, false);
  await shows(a, 'A shows what B stored', (v) => sameSet(v.highlighted, [10, 14]) && sameSet(v.ribbons, [12, 16, 30]) &&
    v.panelItems === 2 && v.favs.includes(THIRD) && v.reading.includes(OTHER) && v.closedGroups.length === 2);

  await reloadBoth(tabs);
  for (const page of [a, b]) {
    const ann = await storedJSON(page, 'qx_ann:' + WORK);
    assert.deepEqual(Object.keys(ann).map(Number), [block(10), block(14)], 'annotations');
    const bms = (await storedJSON(page, 'dovrel_bookmarks'))[WORK];
    assert.deepEqual(bms.map((x) => x.ei).sort((x, y) => x - y), [12, 16, 30], 'bookmarks');
    assert.deepEqual(bms.filter((x) => x.ei === 30)[0].labels.sort(), ['Favourite', 'For my writing', 'To reread'], 'labels');
    assert.deepEqual(Object.keys(await storedJSON(page, 'dovrel_progress')).sort(), [OTHER, WORK].sort(), 'progress');
    assert.deepEqual((await storedJSON(page, 'qx-favs')).sort(), [OTHER, THIRD, WORK].sort(), 'favourites');
    assert.deepEqual(Object.keys(await storedJSON(page, 'qx-nb-closed')).sort(), [`work:${OTHER}`, `work:${WORK}`], 'Saved-view state');
    await shows(page, 'after reloading', (v) => sameSet(v.highlighted, [10, 14]) && sameSet(v.ribbons, [12, 16, 30]) && v.closedGroups.length === 2);
  }
  assert.deepEqual(lib.errors(a), []);
});

test('one tab removes while the other edits: the removal and the edit both stay', async () => {
  const seed = {
    ...BASE,
    dovrel_bookmarks: seedBookmarks({ [WORK]: [30, 32], [OTHER]: [3] }),
    ['qx_ann:' + WORK]: JSON.stringify({ [block(10)]: { ranges: [[0, 6, 'gold']], hs: [['Lorem', 'gold']], v: 6, note: 'first thoughts', st: '' } }),
    dovrel_progress: JSON.stringify({ [WORK]: { scrollTop: 300, st: null, ts: 1, pct: 3 } }),
    'qx-favs': JSON.stringify([OTHER, WORK]),
    'qx-nb-closed': JSON.stringify({ [`work:${WORK}`]: 1 })
  };
  const tabs = await twoTabs(seed);
  const { a, b } = tabs;
  // B starts its edits on what it shows now: a note on the highlighted passage, a label on a bookmark.
  await b.evaluate((e) => __qxStudyUtil.noteEditor(document.querySelector(`#reader-content [data-entry-idx="${e}"]`), null), 10);
  await b.fill('.qx-note-edit textarea', 'second thoughts');
  await editLabels(b, 32, 'To reread', { save: false });

  // A removes the highlight, both bookmarks, a favourite, and opens the collapsed group.
  await a.evaluate((id) => document.querySelector('#qx-panel .qx-dot-x').click(), null);
  await a.evaluate(([k, ids]) => ids.forEach((id) => __qxNb.removeBookmark(k, id)), [WORK, ['p30_30', 'p32_32']]);
  await toggleFav(a, WORK);
  await setGroup(a, WORK, true);
  await readTo(a, WORK, 1200);
  await shows(b, 'B shows what A removed', (v) => !v.highlighted.length && v.noted.includes(10) && !v.ribbons.length &&
    !v.favs.includes(WORK) && !v.closedGroups.length);

  // B saves its edits (the note editor lies under the bookmark editor), adds a favourite, collapses the other group.
  await b.evaluate(() => document.querySelector('.qx-note-edit .qx-ne-save').click());
  await b.click('#qx-nb-edit .qx-nb-edit-save');
  await toggleFav(b, THIRD);
  await setGroup(b, OTHER, false);
  await readTo(b, OTHER, 600);
  await shows(a, 'A shows what B edited', (v) => v.noted.includes(10) && !v.highlighted.length && sameSet(v.ribbons, [32]) &&
    v.favs.includes(THIRD) && v.closedGroups.includes(`work:${OTHER}`));

  await reloadBoth(tabs);
  for (const page of [a, b]) {
    const rec = (await storedJSON(page, 'qx_ann:' + WORK))[block(10)];
    assert.equal(rec.note, 'second thoughts', 'annotations: the edit');
    assert.equal(rec.ranges, undefined, 'annotations: the removal');
    const bms = (await storedJSON(page, 'dovrel_bookmarks'))[WORK];
    assert.deepEqual(bms.map((x) => x.ei), [32], 'bookmarks: the removed one stays removed; the edited one comes back with its edit');
    assert.deepEqual(bms[0].labels.sort(), ['Favourite', 'To reread'], 'labels');
    const progress = await storedJSON(page, 'dovrel_progress');
    // A's place, not the seed's 300: when B's edits redraw above it, A's reader keeps the words at the top, which
    // may move the offset it saves on leaving by the height of what changed.
    assert.ok(Math.abs(progress[WORK].scrollTop - 1200) < 150, `progress of A: ${progress[WORK].scrollTop}`);
    assert.equal(progress[OTHER].scrollTop, 600, 'progress of B');
    assert.deepEqual((await storedJSON(page, 'qx-favs')).sort(), [OTHER, THIRD].sort(), 'favourites');
    assert.deepEqual(Object.keys(await storedJSON(page, 'qx-nb-closed')), [`work:${OTHER}`], 'Saved-view state');
  }
});

test('a restore in one tab wins over the other tab’s copy, and the other tab’s later changes stay', async () => {
  const seed = {
    ...BASE,
    ['qx_ann:' + WORK]: JSON.stringify({ [block(20)]: { c: 'pink', st: '10' } }),
    dovrel_progress: JSON.stringify({ [WORK]: { scrollTop: 300, st: null, ts: 1, pct: 3 } })
  };
  const tabs = await twoTabs(seed);
  const { a, b } = tabs;
  const restored = {
    ['qx_ann:' + WORK]: JSON.stringify({ [block(12)]: { ranges: [[0, 5, 'blue']], hs: [['Lorem', 'blue']], v: 6 } }),
    dovrel_bookmarks: seedBookmarks({ [WORK]: [40] }),
    dovrel_progress: JSON.stringify({ [OTHER]: { scrollTop: 500, st: null, ts: 2, pct: 5 } }),
    'qx-favs': JSON.stringify([THIRD])
  };
  a.on('dialog', (d) => d.accept());
  const chooser = a.waitForEvent('filechooser');
  await a.evaluate(() => document.getElementById('qx-backup-imp').click());
  const reloaded = a.waitForEvent('load');
  await (await chooser).setFiles({
    name: 'backup.json', mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify({ type: 'tolvar-sarrow-backup', version: 1, exported: '2026-01-01T00:00:00.000Z', data: restored }))
  });
  await reloaded;
  await shows(b, 'B shows the restored stores', (v) => sameSet(v.highlighted, [12]) && sameSet(v.ribbons, [40]) &&
    sameSet(v.favs, [THIRD]) && v.reading.includes(OTHER) && v.savedCards.length === 2);

  // B goes on: what it does now lies over the restored stores.
  await highlight(b, 14, 'gold');
  await bookmark(b, 16);
  await editLabels(b, 40, 'To reread');
  await readTo(b, WORK, 800);
  await toggleFav(b, WORK);
  await setGroup(b, WORK, false);

  await lib.waitForBoot(a);
  await reloadBoth(tabs);
  for (const page of [a, b]) {
    assert.deepEqual(Object.keys(await storedJSON(page, 'qx_ann:' + WORK)).map(Number), [block(12), block(14)], 'annotations');
    const bms = (await storedJSON(page, 'dovrel_bookmarks'))[WORK];
    assert.deepEqual(bms.map((x) => x.ei).sort((x, y) => x - y), [16, 40], 'bookmarks');
    assert.deepEqual(bms.filter((x) => x.ei === 40)[0].labels.sort(), ['Favourite', 'To reread'], 'labels');
    assert.deepEqual(Object.keys(await storedJSON(page, 'dovrel_progress')).sort(), [OTHER, WORK].sort(), 'progress');
    assert.deepEqual(await storedJSON(page, 'qx-favs'), [WORK, THIRD], 'favourites');
    assert.deepEqual(Object.keys(await storedJSON(page, 'qx-nb-closed')), [`work:${WORK}`], 'Saved-view state');
  }
});
