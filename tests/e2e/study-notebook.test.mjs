// SPDX-License-Identifier: GPL-3.0-or-later
// The notebook ("Saved"): items from the bookmark store and the annotation maps, filters and search, orders and
// groups, labels, the Markdown export rendered by a real Markdown renderer, jumping back into the text, passage
// bookmarks with ribbons and Undo, and the look in every theme.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, fixtureEntries, plainEntries, serveBooks, openWork, entryOffset } from './reader-fixture.mjs';

const lib = useLibrary();
const NOW = Date.now() + 30 * 1000; // the page reads the times a little later

// Three bookmarks (a passage bookmark with a label and a note, an old one taken on the title page, one deep in a
// work without references) and annotation records of every kind, beside a map that does not parse.
const SEED = {
  dovrel_bookmarks: JSON.stringify({
    [WORK]: [
      { id: 'p6_1', title: 'Common Sense', color: '#555', scrollTop: 300, st: 'XXI', ei: 6, text: 'Here the freedom of the press is argued.',
        snippet: 'Here the freedom of the press is argued.', ts: NOW - 90 * 1000, labels: ['To reread'], note: 'Press <b>freedom</b>' },
      { id: 'p0_5', title: 'Common Sense', color: '#555', scrollTop: 0, st: null, snippet: 'Common Sense — Trans. nobody', ts: NOW - 2 * 86400 * 1000 }
    ],
    [OTHER]: [{ id: 'p9000_7', title: 'Civil Disobedience', color: '#555', scrollTop: 9000, st: null, snippet: '', ts: 7 }]
  }),
  [`qx_ann:${WORK}`]: JSON.stringify({
    1: { ranges: [[0, 5, 'gold']], hs: [['Alpha', 'gold']], v: 6, st: 'IV', snip: 'Alpha opens the first part.' },
    2: { note: 'Beta thought', st: 'IV', snip: 'Beta continues under the same label.' },
    3: { c: 'pink', note: 'Gamma thought', st: 'IV', snip: 'Gamma as well.' },
    5: { st: 'IV', snip: 'neither a highlight nor a note' }
  }),
  [`qx_ann:${OTHER}`]: '{"1": {"note": "unfinished'
};
const IDS = { bmA: `${WORK}/p6_1`, bmB: `${WORK}/p0_5`, bmC: `${OTHER}/p9000_7`, a1: `${WORK}/a1`, a2: `${WORK}/a2`, a3: `${WORK}/a3` };
const name = Object.fromEntries(Object.entries(IDS).map(([k, v]) => [v, k]));

async function seeded(values = SEED, options) {
  const page = await lib.newPage({ ...options, seed: values });
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-nb-tab');
  return page;
}

async function openSaved(page) {
  await page.click('#qx-nb-tab');
  await page.waitForSelector('#qx-nb.open');
}

const shownCards = (page) => page.$$eval('#qx-nb .qx-nb-card', (cards) => cards.map((c) => `${c.dataset.key}/${c.dataset.id}`));
const shownNames = async (page) => (await shownCards(page)).map((id) => name[id] || id);

function cardTexts(page) {
  return page.$$eval('#qx-nb .qx-nb-card', (cards) => cards.map((c) => {
    const t = (sel) => { const e = c.querySelector(sel); return e ? e.textContent : null; };
    return { id: `${c.dataset.key}/${c.dataset.id}`, kind: t('.qx-nb-kind'), place: t('.qx-nb-place'), body: t('.qx-nb-body'), note: t('.qx-nb-note') };
  }));
}

test('items come from both stores, with their kinds, places, texts and counts', async () => {
  const page = await seeded();
  await openSaved(page);
  assert.equal(await page.textContent('#qx-nb .qx-nb-count'), '6 items');
  const chips = await page.$$eval('#qx-nb .qx-nb-f', (cs) => cs.map((c) => c.textContent));
  assert.deepEqual(chips, ['All6', 'Bookmarks3', 'Highlights2', 'Notes3']);
  const cards = Object.fromEntries((await cardTexts(page)).map((c) => [name[c.id], c]));
  assert.deepEqual(Object.keys(cards).sort(), ['a1', 'a2', 'a3', 'bmA', 'bmB', 'bmC']);
  assert.match(cards.bmA.place, /^XXI · [12] min ago$/);
  assert.deepEqual([cards.bmA.kind, cards.bmA.body, cards.bmA.note], ['Bookmark', 'Here the freedom of the press is argued.', 'Press <b>freedom</b>']);
  assert.equal(cards.bmB.place, 'The opening · 2 days ago');
  assert.equal(cards.bmB.body, null, 'a snippet of the title page is no text');
  assert.match(cards.bmC.place, /^Saved place · Jan 1, 1970$/);
  assert.deepEqual([cards.a1.kind, cards.a1.place, cards.a1.body], ['Highlight', 'IV', 'Alpha']);
  assert.deepEqual([cards.a2.kind, cards.a2.body, cards.a2.note], ['Note', 'Beta continues under the same label.', 'Beta thought']);
  assert.deepEqual([cards.a3.kind, cards.a3.note], ['Highlight · note', 'Gamma thought']);
  assert.equal(await page.$eval('#qx-nb .qx-nb-card[data-id="p6_1"] .qx-nb-lab', (e) => e.textContent), 'To reread');
  // Nothing the user wrote becomes markup.
  assert.equal(await page.$$eval('#qx-nb b', (b) => b.length), 0);
  assert.deepEqual(lib.errors(page), []);
});

test('filters, the label and the search combine', async () => {
  const page = await seeded();
  await openSaved(page);
  const cases = [
    ['all', null, '', ['a1', 'a2', 'a3', 'bmA', 'bmB', 'bmC']],
    ['bm', null, '', ['bmA', 'bmB', 'bmC']],
    ['hl', null, '', ['a1', 'a3']],
    ['note', null, '', ['a2', 'a3', 'bmA']],
    ['all', 'To reread', '', ['bmA']],
    ['hl', 'To reread', '', []],
    ['all', null, 'to reread', ['bmA']],
    ['all', null, 'PRESS   freedom', ['bmA']],
    ['all', null, 'thought', ['a2', 'a3']],
    ['note', null, 'gamma', ['a3']],
    ['all', null, 'alpha', ['a1']],
    ['all', null, 'thoreau', ['bmC']],
    ['bm', null, 'xxi', ['bmA']],
    ['all', null, 'libérty', []]
  ];
  for (const [f, label, q, want] of cases) {
    await page.click(`#qx-nb .qx-nb-f[data-f="${f}"]`);
    const selected = await page.$eval('#qx-nb .qx-nb-labchip.on', (c) => c.dataset.label).catch(() => null);
    if (selected !== label) await page.click(`#qx-nb .qx-nb-labchip[data-label="${label || selected}"]`);
    await page.fill('#qx-nb .qx-nb-q', q);
    const why = `${f} · ${label} · "${q}"`;
    assert.deepEqual((await shownNames(page)).sort(), want, why);
    if (!want.length) assert.equal(await page.textContent('#qx-nb .qx-nb-empty-h'), 'Nothing matches', why);
  }
  assert.equal(await page.evaluate(() => localStorage.getItem('qx-nb-f')), 'all');
});

test('orders: recent, by work and by author; a collapsed group stays collapsed after a reload', async () => {
  const page = await seeded();
  await openSaved(page);
  assert.deepEqual(await shownNames(page), ['bmA', 'bmB', 'bmC', 'a1', 'a2', 'a3']);
  await page.selectOption('#qx-nb .qx-nb-sort', 'work');
  const groups = () => page.$$eval('#qx-nb .qx-nb-group', (gs) => gs.map((g) => [g.querySelector('.qx-nb-sum-t').textContent, g.open]));
  assert.deepEqual(await groups(), [['Civil Disobedience', true], ['Common Sense', true]]);
  assert.deepEqual(await shownNames(page), ['bmC', 'bmB', 'a1', 'a2', 'a3', 'bmA']);
  assert.equal(await page.$$eval('#qx-nb .qx-nb-card .qx-nb-work', (w) => w.length), 0, 'cards under a work leave out its name');
  await page.click('#qx-nb .qx-nb-group[data-group="work:common-sense"] summary');
  assert.deepEqual(await groups(), [['Civil Disobedience', true], ['Common Sense', false]]);

  await page.reload();
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-nb-tab');
  await openSaved(page);
  assert.deepEqual(await groups(), [['Civil Disobedience', true], ['Common Sense', false]]);
  await page.selectOption('#qx-nb .qx-nb-sort', 'author');
  assert.deepEqual(await groups(), [['Henry David Thoreau', true], ['Thomas Paine', true]]);
  assert.equal(await page.evaluate(() => localStorage.getItem('qx-nb-sort')), 'author');
});

test('labels are added and removed in the bookmark editor; a label no longer used leaves the row', async () => {
  const page = await seeded();
  await openSaved(page);
  const labelRow = () => page.$$eval('#qx-nb .qx-nb-labchip', (cs) => cs.map((c) => c.textContent));
  await page.click('#qx-nb .qx-nb-card[data-id="p0_5"] .qx-nb-edit');
  await page.waitForSelector('#qx-nb-edit');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'qx-nb-edit-note');
  assert.deepEqual(await page.$$eval('#qx-nb-edit .qx-nb-chip', (cs) => cs.map((c) => c.textContent)), ['Favourite', 'For my writing', 'To reread']);
  await page.fill('#qx-nb-edit .qx-nb-edit-new', '  Civil   <war> ');
  await page.press('#qx-nb-edit .qx-nb-edit-new', 'Enter');
  await page.click('#qx-nb-edit .qx-nb-chip[data-label="Favourite"]');
  await page.fill('#qx-nb-edit .qx-nb-edit-note', '  Why: <i>this</i>  ');
  await page.click('#qx-nb-edit .qx-nb-edit-save');
  await page.waitForSelector('#qx-nb-edit', { state: 'detached' });
  const saved = await page.evaluate((k) => getBookmarks()[k][1], WORK);
  assert.deepEqual([saved.note, saved.labels], ['Why: <i>this</i>', ['Civil <war>', 'Favourite']]);
  assert.deepEqual(await labelRow(), ['Civil <war>1', 'Favourite1', 'To reread1']);

  await page.click('#qx-nb .qx-nb-labchip[data-label="Favourite"]');
  assert.deepEqual(await shownNames(page), ['bmB']);
  // Escape closes the editor without saving and leaves the view open.
  await page.click('#qx-nb .qx-nb-card[data-id="p0_5"] .qx-nb-edit');
  await page.click('#qx-nb-edit .qx-nb-chip[data-label="Favourite"]');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('#qx-nb-edit'), null);
  assert.equal(await page.$eval('#qx-nb', (v) => v.classList.contains('open')), true);
  assert.deepEqual(await labelRow(), ['Civil <war>1', 'Favourite1', 'To reread1']);
  // Removing the selected label from its only bookmark clears the selection and the chip.
  await page.click('#qx-nb .qx-nb-card[data-id="p0_5"] .qx-nb-edit');
  await page.click('#qx-nb-edit .qx-nb-chip[data-label="Favourite"]');
  await page.click('#qx-nb-edit .qx-nb-chip[data-label="Civil <war>"]');
  await page.click('#qx-nb-edit .qx-nb-edit-save');
  assert.deepEqual(await labelRow(), ['To reread1']);
  assert.equal((await shownNames(page)).length, 6);
  assert.equal(await page.evaluate((k) => 'labels' in getBookmarks()[k][1], WORK), false);
});

async function exportMarkdown(page) {
  const download = page.waitForEvent('download');
  await page.click('#qx-nb .qx-nb-export');
  const file = await download;
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
}

const render = (markdown) => execFileSync('cmark', ['--unsafe'], { input: markdown, encoding: 'utf8' });

test('the Markdown export is well-formed: works as headings, quotations as block quotes, notes and labels with their places', async () => {
  const hostile = JSON.parse(SEED.dovrel_bookmarks);
  hostile[WORK][0].note = '<img src=x onerror=alert(1)> *not bold* [no link](http://example.com)\n# not a heading\n1. not a list\n- nor this\n\nSecond paragraph';
  hostile[WORK][0].labels = ['To reread', 'my_words'];
  const page = await seeded({ ...SEED, dovrel_bookmarks: JSON.stringify(hostile) });
  await openSaved(page);
  const today = new Date().toISOString().slice(0, 10);

  await page.click('#qx-nb .qx-nb-f[data-f="hl"]');
  const hl = await exportMarkdown(page);
  assert.equal(hl.name, `calimere-fennick-saved-${today}.md`);
  assert.equal(hl.text, [
    '# Saved passages', '', `Exported from Calimere Fennick on ${today}.`, '',
    '## Common Sense — Thomas Paine', '',
    '- **Highlight** · IV', '  > Alpha', '',
    '- **Note** · IV', '  > Gamma as well.', '', '  Gamma thought', ''
  ].join('\n'));

  await page.click('#qx-nb .qx-nb-f[data-f="all"]');
  const all = await exportMarkdown(page);
  // Rendered with raw HTML allowed, so any markup that slipped through would show as elements.
  const html = render(all.text);
  for (const tag of ['<img', '<em>', '<a ', '<h3', '<ol', '<i>', '<b>', '<hr']) assert.ok(!html.includes(tag), `no ${tag} in\n${html}`);
  assert.deepEqual([...html.matchAll(/<h2>(.*?)<\/h2>/g)].map((m) => m[1]), ['Civil Disobedience — Henry David Thoreau', 'Common Sense — Thomas Paine']);
  assert.equal([...html.matchAll(/<h1>/g)].length, 1);
  assert.equal([...html.matchAll(/<li>/g)].length, 6, 'one list item per saved item');
  assert.ok(html.includes('<p><strong>Bookmark</strong> · XXI · #To-reread #my_words</p>\n<blockquote>\n<p>Here the freedom of the press is argued.</p>\n</blockquote>'), html);
  assert.ok(html.includes('<p>&lt;img src=x onerror=alert(1)&gt; *not bold* [no link](http://example.com)<br />\n# not a heading<br />\n1. not a list<br />\n- nor this</p>\n<p>Second paragraph</p>'), html);
  assert.ok(html.includes('<blockquote>\n<p>Alpha</p>\n</blockquote>'), html);
});

test('a long notebook draws its first screen at once and the rest as it scrolls; the search looks through all of it', async () => {
  const map = Object.fromEntries(Array.from({ length: 400 }, (_, i) => [i, { note: `Thought ${i}`, st: 'IV', snip: `Passage ${i}`, ts: NOW - i * 1000 }]));
  const page = await seeded({ [`qx_ann:${WORK}`]: JSON.stringify(map) });
  await openSaved(page);
  const drawn = () => page.$$eval('#qx-nb .qx-nb-card', (c) => c.length);
  assert.equal(await page.textContent('#qx-nb .qx-nb-count'), '400 items');
  assert.ok((await drawn()) < 400, 'not every card at once');
  assert.deepEqual((await shownCards(page)).slice(0, 3), [`${WORK}/a0`, `${WORK}/a1`, `${WORK}/a2`]);
  // Scrolled to the end again and again, the view ends with every card drawn, in order.
  await page.waitForFunction(() => {
    const view = document.getElementById('qx-nb');
    view.scrollTop = view.scrollHeight;
    return document.querySelectorAll('#qx-nb .qx-nb-card').length === 400;
  }, null, { polling: 100 });
  assert.equal((await shownCards(page)).at(-1), `${WORK}/a399`);
  assert.equal(await page.$$eval('#qx-nb .qx-more', (m) => m.length), 0);
  await page.fill('#qx-nb .qx-nb-q', 'thought 399');
  assert.deepEqual(await shownCards(page), [`${WORK}/a399`]);
  assert.deepEqual(lib.errors(page), []);
});

// Waits until the passage of entry `idx` has been pointed out with its flash, which a busy machine may have taken
// off again (after 2.6 s) before a look at the page would see it: every flash is noted as it is given.
async function flashed(page, idx) {
  await page.waitForFunction((i) => (window.__flashed || []).includes(i), idx);
}
const noteFlashes = () => {
  window.__flashed = [];
  new MutationObserver((records) => records.forEach((r) => {
    if (r.target.classList.contains('qx-nb-flash')) window.__flashed.push(Number(r.target.dataset.entryIdx));
  })).observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['class'] });
};

// Waits (up to 5 s) until the passage of entry `idx` stands 40 px (± 6) under the reading area's top edge.
const pointedOut = (page, idx) => page.waitForFunction((i) => {
  const c = document.getElementById('reader-content');
  return Math.abs(c.querySelector(`[data-entry-idx="${i}"]`).getBoundingClientRect().top - c.getBoundingClientRect().top - 40) <= 6;
}, idx, { timeout: 5000 }).catch(() => {});

test('opening an item goes back into the text at its passage', async () => {
  const page = await seeded();
  await page.evaluate(noteFlashes);
  await openSaved(page);
  await page.click('#qx-nb .qx-nb-card[data-id="p6_1"] .qx-nb-body');
  await page.waitForSelector('#reader-view.open');
  assert.equal(await page.$eval('#qx-nb', (v) => v.classList.contains('open')), false);
  await flashed(page, AT.xxi);
  await pointedOut(page, AT.xxi);
  assert.ok(Math.abs((await entryOffset(page, AT.xxi)) - 40) <= 6);
  // The bookmark's ribbon is drawn a moment after the passage is reached.
  await page.waitForSelector(`#reader-content [data-entry-idx="${AT.xxi}"].qx-bm-on`, { timeout: 10000 }).catch(() => {});
  assert.equal(await page.$eval(`#reader-content [data-entry-idx="${AT.xxi}"]`, (p) => p.classList.contains('qx-bm-on')), true);

  await page.evaluate(() => closeReader());
  await openSaved(page);
  // Block number 3 of the work is its fourth passage (entry 5: the heading at entry 4 is no passage).
  await page.click('#qx-nb .qx-nb-card[data-id="a3"] .qx-nb-open');
  await flashed(page, AT.secondIV);
  await pointedOut(page, AT.secondIV);
  assert.ok(Math.abs((await entryOffset(page, AT.secondIV)) - 40) <= 6);
});

// The bookmark command, through the reader tools sheet that holds it.
async function bookmarkCommand(page) {
  await page.click('#qx-more-btn');
  await page.click('#qx-more-sheet .ms-it[data-proxy="bookmark-btn"]');
}

async function scrollToEntry(page, idx) {
  await page.evaluate((i) => {
    const c = document.getElementById('reader-content');
    c.scrollTop = __qxRelTop(c.querySelector(`[data-entry-idx="${i}"]`), c) - 10;
  }, idx);
}

test('the bookmark command marks the passage at the top; Undo, ribbons after a reload, removal from the ribbon', async () => {
  const page = await seeded({});
  await openWork(page, WORK);
  const toast = () => page.$eval('#qx-nb-toast', (t) => [t.querySelector('.qx-nb-toast-msg').textContent, !t.querySelector('.qx-nb-undo').hidden]);
  await scrollToEntry(page, AT.xx);
  await bookmarkCommand(page);
  assert.deepEqual(await toast(), ['Bookmarked at XX', true]);
  let list = await page.evaluate((k) => getBookmarks()[k], WORK);
  assert.equal(list.length, 1);
  assert.match(list[0].id, new RegExp(`^p${AT.xx}_\\d+$`));
  assert.deepEqual([list[0].ei, list[0].st, list[0].text, list[0].snippet], [AT.xx, 'XX', 'And here freedom again, plainly.', 'And here freedom again, plainly.']);
  await page.waitForSelector(`#reader-content [data-entry-idx="${AT.xx}"].qx-bm-on > .qx-bm-rib`);

  await bookmarkCommand(page);
  assert.deepEqual(await toast(), ['Bookmark removed', true]);
  assert.equal(await page.evaluate((k) => k in getBookmarks(), WORK), false);
  await page.click('#qx-nb-toast .qx-nb-undo');
  list = await page.evaluate((k) => getBookmarks()[k], WORK);
  assert.deepEqual(list.map((b) => b.ei), [AT.xx]);

  // A passage without a reference of its own takes the last one before it; its text is cut at 240 characters.
  await scrollToEntry(page, 9);
  await bookmarkCommand(page);
  list = await page.evaluate((k) => getBookmarks()[k], WORK);
  assert.equal(list[1].st, 'XX');
  assert.equal(list[1].snippet.length, 81);
  assert.ok(list[1].snippet.endsWith('…'));
  assert.equal(await page.$eval('#bookmark-btn', (b) => b.title), '2 bookmarks — tap to add at this spot');

  await page.goto(`/#/read/${WORK}`);
  await lib.waitForBoot(page);
  await page.waitForSelector(`#reader-content [data-entry-idx="${AT.xx}"] > .qx-bm-rib`);
  await page.waitForSelector('#reader-content [data-entry-idx="9"] > .qx-bm-rib');
  assert.equal(await page.$$eval('#reader-content .qx-bm-rib', (r) => r.length), 2);
  await page.evaluate((i) => document.querySelector(`#reader-content [data-entry-idx="${i}"] > .qx-bm-rib`).click(), AT.xx);
  assert.deepEqual(await toast(), ['Bookmark removed', true]);
  await page.waitForFunction(() => document.querySelectorAll('#reader-content .qx-bm-rib').length === 1);
  assert.deepEqual(lib.errors(page), []);
});

test('the bookmark action joins the passage menu, the highlight menu and the selection toolbar', async () => {
  const page = await seeded({});
  await openWork(page, WORK);
  const block = (i) => `#reader-content [data-entry-idx="${i}"]`;
  const select = (i, from, to) => page.evaluate(([sel, a, b]) => {
    const text = document.querySelector(`${sel} .narrative-text`).firstChild;
    const range = document.createRange();
    range.setStart(text, a);
    range.setEnd(text, b);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, [block(i), from, to]);
  const action = '.qx-pop .qx-actrow > .qx-nb-bm-act:first-child';

  await page.hover(`${block(AT.xx)} .narrative-text`);
  await page.click(`${block(AT.xx)} .qx-mark-btn`);
  await page.waitForSelector(action);
  assert.equal(await page.textContent(action), '🔖 Bookmark');
  await page.click(action);
  assert.equal(await page.$('.qx-pop'), null);
  assert.deepEqual(await page.evaluate((k) => getBookmarks()[k].map((b) => b.ei), WORK), [AT.xx]);
  assert.equal(await page.textContent('#qx-nb-toast .qx-nb-toast-msg'), 'Bookmarked at XX');

  // A word highlight made through the selection toolbar, in another passage: its menu offers that passage.
  await select(AT.ten, 0, 9);
  await page.waitForSelector('#qx-seltool .qx-nb-bm-sel');
  await page.click('#qx-seltool [title="Highlight gold"]');
  await page.waitForSelector(`${block(AT.ten)} .qx-rh`);
  await page.click(`${block(AT.ten)} .qx-rh`);
  await page.waitForSelector(action);
  assert.equal(await page.textContent(action), '🔖 Bookmark', 'the highlight’s own passage, not the one bookmarked before');
  await page.keyboard.press('Escape');
  await page.hover(`${block(AT.xx)} .narrative-text`);
  await page.click(`${block(AT.xx)} .qx-mark-btn`);
  await page.waitForSelector(action);
  assert.equal(await page.textContent(action), '✕ Remove bookmark');
  await page.click(action);
  assert.equal(await page.evaluate((k) => k in getBookmarks(), WORK), false);

  // The selection toolbar: the action bookmarks the passage where the selection starts, once.
  await select(AT.many, 2, 9);
  await page.waitForSelector('#qx-seltool .qx-nb-bm-sel');
  await page.click('#qx-seltool .qx-nb-bm-sel');
  assert.equal(await page.$('#qx-seltool'), null);
  assert.equal(await page.evaluate(() => getSelection().isCollapsed || getSelection().rangeCount === 0), true);
  assert.deepEqual(await page.evaluate((k) => getBookmarks()[k].map((b) => b.ei), WORK), [AT.many]);
  await select(AT.many, 12, 20);
  await page.waitForSelector('#qx-seltool .qx-nb-bm-sel');
  await page.click('#qx-seltool .qx-nb-bm-sel');
  assert.equal(await page.textContent('#qx-nb-toast .qx-nb-toast-msg'), 'Already bookmarked');
  assert.equal(await page.evaluate((k) => getBookmarks()[k].length, WORK), 1);
  assert.deepEqual(lib.errors(page), []);
});

test('the empty view invites, and the notebook and its editor pass axe in every theme', async () => {
  const page = await seeded({});
  await openSaved(page);
  assert.equal(await page.textContent('#qx-nb .qx-nb-empty-h'), 'Nothing saved yet');
  assert.equal(await page.textContent('#qx-nb .qx-nb-count'), '');

  const full = await seeded();
  await openSaved(full);
  for (const theme of ['light', 'sepia', 'dark', 'slate', 'midnight']) {
    await full.evaluate((t) => qxSetTheme(t), theme);
    const bad = (await lib.axe(full, { include: '#qx-nb' })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(bad, [], `notebook, ${theme}`);
  }
  await lib.screenshots(full, 'notebook');
  await full.selectOption('#qx-nb .qx-nb-sort', 'work');
  await full.click('#qx-nb .qx-nb-card[data-id="p6_1"] .qx-nb-edit');
  for (const theme of ['light', 'dark', 'midnight']) {
    await full.evaluate((t) => qxSetTheme(t), theme);
    const bad = (await lib.axe(full, { include: '#qx-nb-edit' })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(bad, [], `editor, ${theme}`);
  }
  await lib.screenshots(full, 'notebook-editor');
});

test('the label field counts its characters and says so at the 28-character limit; the sort menu has the gold ring', async () => {
  const page = await seeded();
  await openSaved(page);
  await page.click('#qx-nb .qx-nb-card[data-id="p0_5"] .qx-nb-edit');
  await page.waitForSelector('#qx-nb-edit');
  const count = () => page.textContent('#qx-nb-edit .qx-nb-edit-count');
  assert.equal(await count(), '');
  await page.focus('#qx-nb-edit .qx-nb-edit-new');
  await page.keyboard.type('To reread');
  assert.equal(await count(), '9 of 28');
  await page.keyboard.type('x'.repeat(25)); // six more than the field takes
  assert.equal(await page.inputValue('#qx-nb-edit .qx-nb-edit-new'), 'To reread' + 'x'.repeat(19));
  assert.equal(await count(), '28 of 28: a label holds no more');
  await page.keyboard.press('Enter');
  assert.equal(await count(), '');
  await page.click('#qx-nb-edit .qx-nb-edit-cancel');

  await page.focus('#qx-nb .qx-nb-f[data-f="all"]');
  for (let i = 0; i < 12 && !(await page.evaluate(() => document.activeElement.matches('.qx-nb-sort'))); i++) await page.keyboard.press('Tab');
  const ring = await page.$eval('#qx-nb .qx-nb-sort', (s) => {
    const c = getComputedStyle(s);
    return { focused: document.activeElement === s, width: c.outlineWidth, style: c.outlineStyle, offset: c.outlineOffset };
  });
  assert.deepEqual(ring, { focused: true, width: '2px', style: 'solid', offset: '2px' });
});
