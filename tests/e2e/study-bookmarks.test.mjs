// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks manager: the reader's "Bookmarks in this book" drop-down with its count badge, and the home list with
// its orders, notes, removal and Markdown export (drawn even while the notebook hides it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, fixtureEntries, plainEntries, serveBooks, openWork, entryOffset } from './reader-fixture.mjs';

const lib = useLibrary();

const bm = (id, st, extra = {}) => ({ id, title: 'Common Sense', color: '#6f2530', scrollTop: 0, st, snippet: `at ${st}`, ts: 1000, ...extra });

// `settled`: the page clock is installed and run past the home list's start-up drawing (400 ms after boot), which
// would otherwise close a note editor the test has opened on the list by then.
async function pageWith(bookmarks, { settled = false } = {}) {
  const page = await lib.newPage({ seed: { dovrel_bookmarks: JSON.stringify(bookmarks) } });
  if (settled) await page.clock.install();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  if (settled) await page.clock.runFor(1000);
  return page;
}

const stored = (page) => page.evaluate(() => getBookmarks());

// The top bar keeps the button in the reader tools sheet: "More", then "Bookmarks".
async function viaSheet(page) {
  await page.click('#qx-more-btn');
  await page.click('#qx-more-sheet .ms-it[data-proxy="qx-bm2-list-btn"]');
  await page.waitForSelector('#qx-bm2-pop:not([hidden])');
}

test('the drop-down lists the open work’s bookmarks by place, goes to one and removes one', async () => {
  const page = await pageWith({
    [WORK]: [bm('a', '10', { ei: AT.ten }), bm('b', null, { scrollTop: 0, snippet: '' }), bm('c', 'XX', { ei: AT.xx, note: 'a <i>note</i>' }), bm('d', '9')]
  });
  await openWork(page, WORK);
  const btn = page.locator('#qx-bm2-list-btn');
  const dropDown = () => viaSheet(page);
  await page.waitForFunction(() => !document.getElementById('qx-bm2-list-btn').hidden);
  assert.equal(await btn.locator('.bm2-count').getAttribute('data-n'), '4');
  assert.equal(await btn.getAttribute('title'), 'Bookmarks in this book');
  await dropDown();
  assert.equal(await page.textContent('#qx-bm2-pop .bm2-pop-h'), 'Bookmarks · 4');
  const rows = () => page.$$eval('#qx-bm2-pop .bm2-row', (rs) => rs.map((r) => r.querySelector('.bm2-place').textContent));
  assert.deepEqual(await rows(), ['saved position', '9', '10', 'XX']);
  assert.equal(await page.$$eval('#qx-bm2-pop i', (i) => i.length), 0);
  assert.equal(await btn.getAttribute('aria-expanded'), 'true');

  await page.click('#qx-bm2-pop .bm2-row[data-id="a"] .bm2-go');
  assert.equal(await page.isVisible('#qx-bm2-pop'), false);
  await page.waitForFunction((i) => {
    const c = document.getElementById('reader-content');
    const el = c.querySelector(`[data-entry-idx="${i}"]`);
    return Math.abs(el.getBoundingClientRect().top - c.getBoundingClientRect().top - 70) <= 3;
  }, AT.ten);

  await dropDown();
  await page.click('#qx-bm2-pop .bm2-row[data-id="c"] .bm2-x');
  assert.deepEqual((await stored(page))[WORK].map((b) => b.id), ['a', 'b', 'd']);
  assert.deepEqual(await rows(), ['saved position', '9', '10']);
  assert.equal(await btn.locator('.bm2-count').getAttribute('data-n'), '3');
  assert.equal(await page.getAttribute('#bookmark-btn', 'title'), '3 bookmarks — tap to add at this spot');
  // the ribbons are redrawn a moment after the store changes
  await page.waitForFunction(() => document.querySelectorAll('#reader-content .qx-bm-rib').length === 1, null, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await page.$$eval('#reader-content .qx-bm-rib', (r) => r.length), 1, 'the removed bookmark’s ribbon goes too');

  assert.equal(await page.isVisible('#qx-bm2-pop'), true);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'bm2-go');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#qx-bm2-pop'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qx-more-btn');
  await dropDown();
  await page.click('#reader-content', { position: { x: 200, y: 300 } });
  assert.equal(await page.isVisible('#qx-bm2-pop'), false);
  assert.equal(await page.evaluate(() => document.getElementById('reader-view').classList.contains('open')), true);
});

test('the badge reads 9+ above nine, and the button hides for a work without bookmarks', async () => {
  const twelve = Array.from({ length: 12 }, (_, i) => bm(`n${i}`, String(i + 1)));
  const page = await pageWith({ [WORK]: twelve });
  await openWork(page, WORK);
  await page.waitForFunction(() => document.querySelector('#qx-bm2-list-btn .bm2-count').getAttribute('data-n') === '9+');
  await page.evaluate(() => closeReader());
  await openWork(page, OTHER);
  await page.waitForFunction(() => document.getElementById('qx-bm2-list-btn').hidden);
});

async function homeList(page) {
  return page.$$eval('#bookmarks-panel > *', (els) => els.map((e) => e.classList.contains('bm2-group')
    ? `# ${e.textContent}`
    : `${e.querySelector('.bm2-place').textContent}|${e.querySelector('.bm2-edit').title}`));
}

// The home list is hidden while the notebook is installed; its controls are driven through the elements.
const press = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);

test('the home list: orders, a note, removal; the last removal hides the section', async () => {
  const page = await pageWith({
    [WORK]: [bm('a', '10', { ts: 3 }), bm('b', null, { ts: 1 }), bm('c', '9', { ts: 2, note: 'old' })],
    [OTHER]: [{ ...bm('z', 'II', { ts: 4 }), title: 'Civil Disobedience' }]
  }, { settled: true });
  await page.evaluate(() => localStorage.setItem('qx-bm-sort', 'sideways'));
  await page.evaluate(() => renderBookmarksRow());
  assert.equal(await page.textContent('#bookmarks-sub'), '4 bookmarks');
  assert.deepEqual(await homeList(page), ['· II|Add a note', '· 10|Add a note', '· 9|Edit note', 'Saved position|Add a note']);

  await press(page, '#bookmarks-section [data-sort="work"]');
  assert.equal(await page.evaluate(() => localStorage.getItem('qx-bm-sort')), 'work');
  assert.deepEqual(await homeList(page), ['# Civil Disobedience · 1', '· II|Add a note', '# Common Sense · 3',
    'Saved position|Add a note', '· 9|Edit note', '· 10|Add a note']);

  await press(page, '.bm2-item[data-id="c"] .bm2-edit');
  assert.deepEqual(await page.$$eval('.bm2-item[data-id="c"] .bm2-editor textarea', (t) => t.map((a) => a.value)), ['old']);
  await page.evaluate(() => { document.querySelector('.bm2-item[data-id="c"] textarea').value = '   '; });
  await press(page, '.bm2-item[data-id="c"] .bm2-save');
  assert.equal('note' in (await stored(page))[WORK][2], false);
  assert.deepEqual((await homeList(page))[4], '· 9|Add a note');

  await press(page, '.bm2-item[data-id="z"] .bm2-x');
  assert.equal(OTHER in (await stored(page)), false);
  for (const id of ['a', 'b', 'c']) await press(page, `.bm2-item[data-id="${id}"] .bm2-x`);
  assert.deepEqual(await stored(page), {});
  assert.equal(await page.$eval('#bookmarks-section', (s) => s.style.display), 'none');
});

test('the home list’s Markdown export carries bookmarks, highlights and notes, and renders as plain words', async () => {
  const page = await pageWith({
    [WORK]: [bm('a', '10', { snippet: 'Of *kings* and <b>crowns</b>', note: 'first line\n- second line' }), bm('b', null, { snippet: '' }), bm('c', '9')]
  });
  await page.evaluate((k) => localStorage.setItem(`qx_ann:${k}`, JSON.stringify({
    1: { ranges: [[0, 5, 'gold']], hs: [['Alpha', 'gold']], st: 'IV', snip: 'Alpha opens the first part.' },
    2: { note: 'A thought', st: '', snip: 'x'.repeat(70) },
    3: { c: 'green', st: 'IV', snip: 'a passage colour only' }
  })), WORK);
  await page.evaluate(() => renderBookmarksRow());
  const download = page.waitForEvent('download');
  await press(page, '#bookmarks-section .qx-bm2-tools .bm2-chip:last-child');
  const file = await download;
  const today = new Date().toISOString().slice(0, 10);
  assert.equal(file.suggestedFilename(), `tolvar-annotations-${today}.md`);
  const text = readFileSync(await file.path(), 'utf8');
  assert.equal(text, [
    '# Calimere Fennick — Bookmarks, Highlights & Notes', '',
    `_Exported ${today} · 3 bookmarks · 2 annotated passages_`, '',
    '## Common Sense', '', '### Bookmarks', '',
    '- *saved position*', '- **9** — at 9', '- **10** — Of \\*kings\\* and \\<b\\>crowns\\</b\\>', '  > first line\\', '  > \\- second line', '',
    '### Highlights & notes', '',
    `- *passage* — “${'x'.repeat(70)}…” *(note)*`, '  > A thought', '- **IV** — “Alpha opens the first part.”', ''
  ].join('\n'));
  const html = execFileSync('cmark', ['--unsafe'], { input: text, encoding: 'utf8' });
  assert.ok(html.includes('<li><strong>10</strong> — Of *kings* and &lt;b&gt;crowns&lt;/b&gt;\n<blockquote>\n<p>first line<br />\n- second line</p>\n</blockquote>\n</li>'), html);
  assert.ok(!/<(b|i|ol|a)[ >]/.test(html), html);
  assert.deepEqual([...html.matchAll(/<em>(.*?)<\/em>/g)].map((m) => m[1]),
    [`Exported ${today} · 3 bookmarks · 2 annotated passages`, 'saved position', 'passage', '(note)']);

  const empty = await pageWith({});
  await empty.evaluate(() => renderBookmarksRow());
  await press(empty, '#bookmarks-section .qx-bm2-tools .bm2-chip:last-child');
  assert.equal(await empty.locator('.toast').last().textContent(), 'Nothing to export yet');
});

test('the home list’s Markdown export keeps hostile texts as the plain words of their own items', async () => {
  const texts = ['one\rtwo\r\nthree', '# not a heading\n- nor a list\n1. nor this', 'http://example.com and\nwww.example.org'];
  const page = await pageWith({ [WORK]: texts.map((t, i) => bm(String.fromCharCode(97 + i), t, { snippet: t, note: t, ei: i + 1 })) });
  await page.evaluate(() => renderBookmarksRow());
  const download = page.waitForEvent('download');
  await press(page, '#bookmarks-section .qx-bm2-tools .bm2-chip:last-child');
  const text = readFileSync(await (await download).path(), 'utf8');
  const html = execFileSync('cmark', ['--unsafe'], { input: text, encoding: 'utf8' });
  assert.equal(html.split('<li>').length - 1, 3, html);
  assert.ok(!/<(ol|a|h3|em|hr)[ >]/.test(html.replace(/<h3>Bookmarks<\/h3>/, '').replace(/<em>Exported [^<]*<\/em>/, '')), html);
  assert.ok(html.includes('<li><strong>one<br />\ntwo<br />\nthree</strong> — one<br />\ntwo<br />\nthree\n<blockquote>\n<p>one<br />\ntwo<br />\nthree</p>'), html);
  assert.ok(html.includes('<strong># not a heading<br />\n- nor a list<br />\n1. nor this</strong>'), html);
});

test('the drop-down passes axe in every theme', async () => {
  const page = await pageWith({ [WORK]: [bm('a', '10', { ei: AT.ten, note: 'Why I keep this' }), bm('b', 'XX', { ei: AT.xx, snippet: 'And here freedom again, plainly.' })] });
  await openWork(page, WORK);
  await page.waitForFunction(() => !document.getElementById('qx-bm2-list-btn').hidden);
  await viaSheet(page);
  for (const theme of ['light', 'sepia', 'dark', 'slate', 'midnight']) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    const bad = (await lib.axe(page, { include: '#qx-bm2-pop' })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(bad, [], theme);
  }
  await lib.screenshots(page, 'bookmarks-dropdown');
  assert.deepEqual(lib.errors(page), []);
});
