// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's tools sheet and download menu, the contents sheet and sidebar, volume links, verse and joining,
// and the keyboard: keys, section stepping and the Escape chain.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, FOOTNOTES, fixtureEntries, plainEntries, serveBooks, openWork, entryOffset } from './reader-fixture.mjs';

const lib = useLibrary();
const VOL1 = 'jefferson-memoir-and-letters-1';
const VOL2 = 'jefferson-memoir-and-letters-2';

// A work of `count` paragraphs, each under its own reference 1, 2, 3 … and no headers.
const referenced = (count) => Array.from({ length: count }, (_, i) => ({ sp: 'N', t: `Numbered paragraph ${i + 1} of the work, long enough to read.`, st: String(i + 1) }));

async function reader({ clock, ...options }, books = { [WORK]: { entries: fixtureEntries(), footnotes: FOOTNOTES }, [OTHER]: { entries: plainEntries(60) } }) {
  const page = await lib.newPage(options);
  if (clock) await page.clock.install();
  await serveBooks(page, books);
  await page.goto('/');
  await lib.waitForBoot(page);
  return page;
}

const shown = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].filter((e) => e.getClientRects().length).map((e) => e.id || e.className), sel);
const isOpen = (page, id) => page.evaluate((i) => !!document.getElementById(i)?.classList.contains('open'), id);

// Waits until entry `idx` (its reference marker, if it has one) stands 14 px under the reading area's top edge;
// false when it never does.
const landsAt = (page, idx) => page.waitForFunction((i) => {
  const c = document.getElementById('reader-content');
  const b = c.querySelector(`[data-entry-idx="${i}"]`);
  return Math.abs((b.querySelector('[data-st]') || b).getBoundingClientRect().top - c.getBoundingClientRect().top - 14) <= 3;
}, idx, { timeout: 4000 }).then(() => true, () => false);

// Waits until entry `idx`'s block stands 14 px under the top edge (a header chosen from the contents).
const headerLands = (page, idx) => page.waitForFunction((i) => {
  const c = document.getElementById('reader-content');
  return Math.abs(c.querySelector(`[data-entry-idx="${i}"]`).getBoundingClientRect().top - c.getBoundingClientRect().top - 14) <= 2;
}, idx, { timeout: 4000 }).then(() => true, () => false);

// Presses `keys` and answers whether they scrolled the reading area, smoothly (a request whose movement starts
// frames later) or at once (its offset set). A key is handled while it is pressed, so the answer is complete when
// the presses return.
async function scrolls(page, keys) {
  await page.evaluate(() => {
    const c = document.getElementById('reader-content');
    window.__scrollsAsked = 0;
    for (const name of ['scroll', 'scrollBy', 'scrollTo', 'scrollIntoView']) {
      c[name] = function (...args) { window.__scrollsAsked++; return HTMLElement.prototype[name].apply(this, args); };
    }
    c.__from = c.scrollTop;
  });
  for (const key of keys) await page.keyboard.press(key);
  return page.evaluate(() => {
    const c = document.getElementById('reader-content');
    return window.__scrollsAsked > 0 || c.scrollTop !== c.__from;
  });
}

test('tools sheet: the bar at 800 px, the items acting through their controls, the download menu', async () => {
  const page = await reader({ width: 800, height: 800, clock: true });
  await openWork(page, OTHER);
  assert.deepEqual(await shown(page, '.reader-topbar-actions > *'), ['qx-mtoc-btn', 'reading-settings-btn', 'search-toggle-btn', 'qx-more-btn']);

  await page.click('#reading-settings-btn');
  assert.equal(await isOpen(page, 'reading-settings-pop'), true);
  await page.click('#qx-more-btn');
  assert.equal(await isOpen(page, 'reading-settings-pop'), false, 'opening the sheet closes the settings panel');
  assert.equal(await page.getAttribute('#qx-more-sheet', 'class'), 'open', 'rises from the bottom below 900 px');
  assert.deepEqual(await page.locator('.ms-it .lb').allTextContents(), ['Notes', 'Bookmark', 'Bookmarks', 'Share', 'Download', 'Smaller', 'Larger']);
  assert.equal(await page.textContent('.ms-it[data-proxy="qx-notes-btn"] .ic'), '✎');
  assert.deepEqual([await page.textContent('.ms-at'), await page.textContent('.ms-st')], ['Reading at', '—']);

  // From here the page's timers run only when the test says: the sheet's late steps come exactly where it puts them.
  await lib.pauseClock(page);
  const zoom = () => page.evaluate(() => getZoom());
  await page.click('.ms-it[data-proxy="zoom-in"]');
  assert.equal(await zoom(), 1.15);
  assert.equal(await isOpen(page, 'qx-more-sheet'), true, 'Larger leaves the sheet open');
  // The sheet shows the new place a moment after such a press; a press under way at that moment still counts.
  const smaller = await page.locator('.ms-it[data-proxy="zoom-out"]').boundingBox();
  await page.mouse.move(smaller.x + smaller.width / 2, smaller.y + smaller.height / 2);
  await page.mouse.down();
  await page.clock.runFor(500);
  await page.mouse.up();
  assert.equal(await zoom(), 1.05);

  await page.click('.ms-it[data-proxy="bookmark-btn"]');
  assert.equal(await isOpen(page, 'qx-more-sheet'), false, 'Bookmark closes the sheet');
  assert.equal((await page.evaluate((k) => getBookmarks()[k], OTHER)).length, 1);

  // A control removed after the sheet was filled is skipped without a fault; what the sheet was still to do after
  // the last zoom step was dropped when it closed.
  await page.click('#qx-more-btn');
  await page.evaluate(() => document.getElementById('share-btn').remove());
  await page.clock.runFor(500);
  await page.click('.ms-it[data-proxy="share-btn"]');
  assert.equal(await isOpen(page, 'qx-more-sheet'), true);

  await page.click('.ms-it[data-proxy="qx-pdf-btn"]');
  assert.equal(await isOpen(page, 'qx-more-sheet'), false);
  assert.equal(await isOpen(page, 'qx-dl-menu'), true);
  const items = await page.$$eval('#qx-dl-menu .dl-it', (as) => as.map((a) => [a.querySelector('.dl-l').textContent, a.querySelector('.dl-tag').textContent, a.href || a.type, a.target || '']));
  assert.deepEqual(items, [['This book as an EPUB', 'EPUB', 'button', ''], ['The whole library', 'ZIP', 'button', '']]);
  const under = await page.evaluate(() => {
    const m = document.getElementById('qx-dl-menu').getBoundingClientRect(), b = document.getElementById('qx-more-btn').getBoundingClientRect();
    return Math.round(m.top - b.bottom);
  });
  assert.ok(Math.abs(under - 6) <= 1, `placed under the More button (${under} px)`);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'qx-dl-menu'), false);
  assert.equal(await isOpen(page, 'reader-view'), true, 'Escape closed the menu only');

  await page.setViewportSize({ width: 1000, height: 800 });
  await page.click('#qx-more-btn');
  const card = await page.evaluate(() => {
    const s = document.getElementById('qx-more-sheet'), b = document.getElementById('qx-more-btn').getBoundingClientRect(), r = s.getBoundingClientRect();
    // From its place, not its box: the card is still sliding in.
    return { desk: s.classList.contains('desk'), width: Math.round(r.width), gap: Math.abs(parseFloat(s.style.top) - b.bottom - 6) <= 1, right: Math.round(b.right - parseFloat(s.style.left)) };
  });
  assert.deepEqual(card, { desk: true, width: 320, gap: true, right: 320 }); // 6 px under the button, to the pixel
  await page.setViewportSize({ width: 1010, height: 800 });
  await page.waitForFunction(() => !document.getElementById('qx-more-sheet').classList.contains('open'));
  assert.deepEqual(lib.errors(page), []);
});

test('Escape closes the top-most thing only', async () => {
  const page = await reader({ width: 1280, height: 800 });
  await openWork(page, WORK);
  const reading = () => isOpen(page, 'reader-view');

  await page.click('#search-toggle-btn');
  await page.waitForFunction(() => document.activeElement.id === 'stephanus-input');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#stephanus-search-bar'), false, 'Escape in the reference input closes its bar');
  assert.equal(await reading(), true);

  await page.click('#search-toggle-btn');
  await page.click('#reading-settings-btn');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('?');
  await page.evaluate(() => showFootnotePopup('1'));
  const steps = [
    ['help', () => isOpen(page, 'qx-pc-help')],
    ['settings', () => isOpen(page, 'reading-settings-pop')],
    ['find', () => page.isVisible('#stephanus-search-bar')],
    ['reader', reading]
  ];
  // The footnote popup sits over the reader but under the help.
  await page.keyboard.press('Escape');
  assert.deepEqual([await isOpen(page, 'qx-pc-help'), await isOpen(page, 'fn-popup')], [false, true], 'the help first');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'fn-popup'), false, 'then the footnote');
  await page.evaluate(() => showFootnotePopup('1'));
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'fn-popup'), false);
  await page.keyboard.press('?');
  for (const [name, open] of steps) {
    assert.equal(await open(), true, `${name} is open before its Escape`);
    await page.keyboard.press('Escape');
    assert.equal(await open(), false, `${name} closed by one Escape`);
    for (const [other, stillOpen] of steps.slice(steps.findIndex((s) => s[0] === name) + 1)) {
      assert.equal(await stillOpen(), true, `${other} stays open while ${name} closes`);
    }
  }

  await page.evaluate(() => openDetail(DIALOGUES[0]));
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'book-detail'), false, 'the detail sheet closes');
  await page.keyboard.press('Control+k');
  await page.waitForFunction(() => __qxOmni.isOpen());
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => __qxOmni.isOpen()), false);
  // The search dialog asks for its optional word list, which this library does not hold (answered 404).
  assert.deepEqual(lib.errors(page).filter((e) => !/status of 404/.test(e)), []);
});

test('keys: scrolling, theme and bookmark; never while typing, with Ctrl or with Alt; section stepping', async () => {
  const page = await reader({ width: 1280, height: 800, reducedMotion: 'reduce', clock: true });
  await openWork(page, WORK);
  await page.evaluate(() => document.getElementById('reader-content').focus());
  const top = () => page.evaluate(() => Math.round(document.getElementById('reader-content').scrollTop));
  const theme = () => page.evaluate(() => localStorage.getItem('tolvar_theme') || 'light');

  await page.keyboard.press('j');
  await page.waitForFunction(() => document.getElementById('reader-content').scrollTop >= 89);
  await page.keyboard.press('k');
  await page.waitForFunction(() => document.getElementById('reader-content').scrollTop === 0);
  assert.equal(await scrolls(page, ['Control+j']), false, 'Ctrl+j does not scroll');
  assert.equal(await scrolls(page, ['j']), true, 'j does');
  await page.keyboard.press('k');
  await page.waitForFunction(() => document.getElementById('reader-content').scrollTop === 0);
  await page.keyboard.press('Alt+t');
  assert.equal(await theme(), 'light', 'Alt+t does not switch the theme');

  // The find bar gives its field the focus a moment after it opens, on the page's clock, here stopped: the moment
  // comes after the reader has gone on, and must not take the keys back.
  await lib.pauseClock(page);
  await page.click('#search-toggle-btn');
  await page.click('#mode-text');
  await page.keyboard.type('jtb[');
  assert.equal(await page.inputValue('#stephanus-input'), 'jtb[', 'letters typed in a field are text');
  assert.equal(await top(), 0);
  assert.equal(await theme(), 'light');
  await page.evaluate(() => document.activeElement.blur());
  await page.clock.runFor(500);
  await page.clock.resume();

  await page.keyboard.press('t');
  assert.equal(await theme(), 'sepia');
  await page.keyboard.press('b');
  assert.equal((await page.evaluate((k) => getBookmarks()[k] || [], WORK)).length, 1);

  // Stepping visits headers and reference markers in order, each put 14 px under the top edge.
  const markerTop = (idx) => page.evaluate((i) => {
    const c = document.getElementById('reader-content');
    const b = c.querySelector(`[data-entry-idx="${i}"]`);
    return Math.round((b.querySelector('[data-st]') || b).getBoundingClientRect().top - c.getBoundingClientRect().top);
  }, idx);
  for (const [key, idx] of [['ArrowRight', 0], [']', AT.firstIV], [']', AT.header2], ['ArrowRight', AT.secondIV], ['ArrowLeft', AT.header2], ['[', AT.firstIV]]) {
    await page.keyboard.press(key);
    assert.ok(await landsAt(page, idx), `${key} lands on entry ${idx} (at ${await markerTop(idx)})`);
  }
  await page.keyboard.press('End');
  await page.waitForFunction(() => { const c = document.getElementById('reader-content'); return c.scrollTop + c.clientHeight >= c.scrollHeight - 2; });
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.getElementById('reader-content').scrollTop === 0);

  // A work with neither headers nor references: the keys do nothing and the contents say so.
  await page.evaluate(() => closeReader());
  await openWork(page, OTHER);
  assert.equal(await scrolls(page, [']', 'ArrowRight', '[']), false, 'no section to step to');
  await page.setViewportSize({ width: 800, height: 800 });
  await page.click('#qx-mtoc-btn');
  assert.equal(await page.textContent('#qx-mtoc-body'), 'No sections in this text');
  assert.equal(await page.isVisible('.mtoc-empty'), true);
  assert.equal(await page.textContent('#qx-toc-body'), 'No sections');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'qx-mtoc'), false);
  assert.equal(await isOpen(page, 'reader-view'), true);
  assert.deepEqual(lib.errors(page), []);
});

test('contents: sheet items and grid, the current item, the sidebar and its thinning', async () => {
  const page = await reader({ width: 800, height: 800 }, {
    [WORK]: { entries: fixtureEntries() },
    'civil-disobedience': { entries: referenced(900) },
    'declaration-of-independence': { entries: referenced(440) },
    'the-american-crisis': { entries: [{ sp: 'HDR', t: '§ One' }, ...referenced(30)] },
    'united-states-constitution': { entries: referenced(3) }
  });
  await openWork(page, WORK);
  await page.click('#qx-mtoc-btn');
  assert.deepEqual(await page.locator('.mtoc-item').allTextContents(), ['Book One', 'Book Two', 'Book Three']);
  assert.equal(await page.textContent('.mtoc-item.active'), 'Book One');
  assert.deepEqual(await page.locator('.qx-stgrid button').allTextContents(), ['IV', 'XXI', 'XX', '10', '12', 'XL']);
  assert.equal(await page.textContent('.qx-stgrid-h'), 'Sections');
  await page.click('.mtoc-item:nth-child(2)');
  assert.equal(await isOpen(page, 'qx-mtoc'), false);
  assert.ok(await headerLands(page, AT.header2), `Book Two at ${await entryOffset(page, AT.header2)} px`);
  await page.click('#qx-mtoc-btn');
  assert.equal(await page.textContent('.mtoc-item.active'), 'Book Two', 'the current item follows the place');
  await page.evaluate((i) => { const c = document.getElementById('reader-content'); c.scrollTop = __qxRelTop(c.querySelector(`[data-entry-idx="${i}"]`), c) - 10; }, AT.header3);
  await page.waitForFunction(() => document.querySelector('.mtoc-item.active')?.textContent === 'Book Three');
  await page.click('.qx-stgrid button[data-hst="12"]');
  await page.waitForFunction((i) => {
    const c = document.getElementById('reader-content');
    return Math.abs(c.querySelector(`[data-entry-idx="${i}"] [data-st]`).getBoundingClientRect().top - c.getBoundingClientRect().top - 14) <= 3;
  }, AT.twelve);

  const contents = async (key) => {
    await page.evaluate(() => closeReader());
    await openWork(page, key);
    await page.click('#qx-mtoc-btn');
    await page.waitForSelector(`#qx-toc-body[data-key="${key}"]`, { state: 'attached' }); // rebuilt for this work
    const r = await page.evaluate(() => ({
      items: [...document.querySelectorAll('.mtoc-item')].map((b) => b.textContent),
      empty: document.querySelector('.mtoc-empty') ? document.querySelector('.mtoc-empty').hidden : null,
      grid: document.querySelectorAll('.qx-stgrid button').length,
      side: [...document.querySelectorAll('.qx-toc-item')].map((b) => b.textContent)
    }));
    await page.keyboard.press('Escape');
    return r;
  };
  const many = await contents('civil-disobedience');
  assert.deepEqual([many.items, many.empty, many.grid, many.side.length], [[], true, 900, 180]);
  assert.deepEqual(many.side.slice(0, 3), ['1', '6', '11'], 'every fifth of 900 markers');
  const some = await contents('declaration-of-independence');
  assert.deepEqual([some.grid, some.side.length, some.side[1]], [440, 220, '3']);
  const one = await contents('the-american-crisis');
  assert.deepEqual([one.items, one.empty, one.grid], [[], true, 30], 'one header: the grid alone');
  const few = await contents('united-states-constitution');
  assert.deepEqual([few.items, few.grid], [['1', '2', '3'], 0]);

  // The sidebar beside the column at 1280 px, while the find bar is open.
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.evaluate(() => closeReader());
  await openWork(page, WORK);
  assert.equal(await page.isVisible('#qx-toc'), false);
  await page.click('#search-toggle-btn');
  assert.equal(await page.isVisible('#qx-toc'), true);
  assert.equal(await page.isVisible('#qx-mtoc-btn'), false, 'no contents button from 1280 px');
  // The column is centred in the page's width, which a scrollbar takes from: the sidebar ends 368 px left of centre.
  const box = await page.evaluate(() => {
    const r = document.getElementById('qx-toc').getBoundingClientRect();
    return [r.top, r.width, Math.round(r.right), Math.round(document.documentElement.clientWidth / 2 - 368)];
  });
  assert.deepEqual(box.slice(0, 2), [90, 238]);
  assert.equal(box[2], box[3], 'the sidebar ends 368 px left of the centre');
  await page.click('.qx-toc-item >> text=Book Three');
  assert.ok(await headerLands(page, AT.header3), `Book Three at ${await entryOffset(page, AT.header3)} px`);
  await page.waitForFunction(() => document.querySelector('.qx-toc-item.active')?.textContent === 'Book Three');
  assert.deepEqual(lib.errors(page), []);
});

test('volume links between the two Jefferson volumes', async () => {
  const page = await reader({ width: 1280, height: 800, clock: true }, { [VOL1]: { entries: plainEntries(20) }, [VOL2]: { entries: plainEntries(20) } });
  await openWork(page, VOL1);
  await page.waitForSelector('#qx-volnav');
  const nav = () => page.evaluate(() => {
    const n = document.getElementById('qx-volnav');
    const vis = (b) => getComputedStyle(b).visibility;
    return {
      last: n === n.parentNode.lastElementChild,
      count: n.querySelector('.vn-count').textContent,
      prev: [n.querySelector('.vn-prev .vn-label').textContent, vis(n.querySelector('.vn-prev')), n.querySelector('.vn-prev .vn-title').textContent],
      next: [n.querySelector('.vn-next .vn-label').textContent, vis(n.querySelector('.vn-next')), n.querySelector('.vn-next .vn-title').textContent]
    };
  });
  assert.deepEqual(await nav(), {
    last: true,
    count: 'Volume 1 of 2',
    prev: ['← Previous', 'hidden', ''],
    next: ['Next →', 'visible', 'Memoir and Letters of Thomas Jefferson, Volume II']
  });
  await page.click('.vn-next');
  await page.waitForFunction((k) => currentDialogue && currentDialogue.key === k && document.querySelector('#qx-volnav')?.getAttribute('data-key') === k, VOL2);
  const second = await nav();
  assert.deepEqual([second.count, second.prev[1], second.prev[2], second.next[1]], ['Volume 2 of 2', 'visible', 'Memoir and Letters of Thomas Jefferson, Volume I', 'hidden']);
  assert.equal(await page.evaluate(() => document.getElementById('reader-content').scrollTop), 0);
  const table = await page.evaluate(() => Object.keys(__qxReaderUtil.volumeTable()));
  assert.deepEqual(table, [VOL1, VOL2], 'the only set of the collection');
  await page.evaluate(() => closeReader());
  await openWork(page, WORK);
  // The links follow the reading area's changes after a pause: a second of the page's time takes them all in.
  await page.clock.runFor(1000);
  assert.equal(await page.$('#qx-volnav'), null, 'no volume links under a work that is no volume');
});

test('verse lines and joined paragraphs on small works', async () => {
  const lines = ['sing of the river', 'and the long road west', 'where the wagons went', 'and the grass grew high'];
  const verse = Array.from({ length: 20 }, (_, i) => ({ sp: 'N', t: lines[i % 4], st: i === 14 ? '2.15' : String(i + 1) }));
  const a = 'the party set out at dawn and went';
  const joins = [
    { sp: 'N', t: a }, { sp: 'N', t: 'up the river until noon, where' }, { sp: 'N', t: 'a storm rose over the western hills¹' }, { sp: 'N', t: 'and they camped.' },
    { sp: 'N', t: 'x'.repeat(22) + ' a' }, { sp: 'N', t: 'short line before it' },
    { sp: 'N', t: a }, { sp: 'N', t: '<img class="qx-fig" alt="A map" width="10" height="10" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">' }, { sp: 'N', t: 'beyond the picture' }
  ];
  const page = await reader({ width: 1280, height: 800 }, { [WORK]: { entries: verse }, [OTHER]: { entries: joins } });
  await openWork(page, WORK);
  await page.waitForFunction(() => document.getElementById('reader-content').classList.contains('qx-verse'));
  const numbers = await page.$$eval('#reader-content .narrative-st', (ms) => ms.map((m) => (m.classList.contains('qx-vn-quiet') ? '' : m.textContent)));
  assert.deepEqual(numbers, ['1', '', '', '', '5', '', '', '', '', '10', '', '', '', '', '15', '', '', '', '', '20']);
  assert.equal(await page.evaluate(() => document.getElementById('reader-view').classList.contains('qx-verse')), true);

  await page.evaluate(() => closeReader());
  await openWork(page, OTHER);
  await page.waitForFunction(() => document.querySelectorAll('#reader-content .qx-fj').length === 9);
  const classes = await page.$$eval('#reader-content .narrative-block', (bs) => bs.map((b) => ['qx-flow', 'qx-cont', 'qx-flow-end'].filter((c) => b.classList.contains(c)).join(' ')));
  assert.deepEqual(classes, ['qx-flow', 'qx-flow qx-cont', 'qx-flow qx-cont', 'qx-cont qx-flow-end', '', '', '', '', '']);
  assert.equal(await page.evaluate(() => document.getElementById('reader-content').classList.contains('qx-verse')), false);
  // The joined run reads as one paragraph: its pieces share lines.
  const sameLine = await page.evaluate(() => {
    const bs = document.querySelectorAll('#reader-content .narrative-block');
    return Math.round(bs[1].getClientRects()[0].top) === Math.round(bs[0].getClientRects()[bs[0].getClientRects().length - 1].top);
  });
  assert.equal(sameLine, true);
  assert.deepEqual(lib.errors(page), []);
});
