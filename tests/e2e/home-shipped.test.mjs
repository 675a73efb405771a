// SPDX-License-Identifier: GPL-3.0-or-later
// The home grid the document arrives with (drawn at pack time by packer/home_grid.mjs): the same markup the client
// draws for a new reader, kept rather than drawn again at start, and held out of sight while a returning reader's rows
// above it are still to come. In the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// Runs in the page: an element tree as comparable data (attributes sorted, inline styles as the browser reads them).
function canonical(root) {
  const scratch = document.createElement('div');
  const walk = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    const attrs = [...node.attributes].map((a) => {
      if (a.name !== 'style') return [a.name, a.value];
      scratch.setAttribute('style', a.value);
      return [a.name, scratch.style.cssText];
    }).sort();
    return [node.localName, attrs, [...node.childNodes].map(walk)];
  };
  return [...root.childNodes].map(walk);
}

// Where two canonical trees first differ: the path of child indexes and both sides there, cut short; null when equal.
function firstDifference(a, b, path = []) {
  if (JSON.stringify(a) === JSON.stringify(b)) return null;
  if (Array.isArray(a) && Array.isArray(b) && a.length === b.length) {
    for (let i = 0; i < a.length; i++) {
      const d = firstDifference(a[i], b[i], [...path, i]);
      if (d) return d;
    }
  }
  return { path: path.join('/'), shipped: JSON.stringify(a).slice(0, 400), drawn: JSON.stringify(b).slice(0, 400) };
}

// Notes, as the document is parsed, the grid's first chip and whether the grid was held back when it came.
function watchShippedGrid() {
  const seen = new MutationObserver(() => {
    const chip = document.querySelector('#grid > .qx-author-chip');
    if (!chip) return;
    seen.disconnect();
    window.__shipped = { chip, held: document.documentElement.classList.contains('qx-grid-hold'),
      hidden: getComputedStyle(document.getElementById('grid')).visibility === 'hidden', booted: window.__qxBooted };
  });
  seen.observe(document, { childList: true, subtree: true });
}

test('the shipped grid is what the client draws for a new reader, and the start keeps it', async () => {
  const page = await lib.newPage();
  await page.addInitScript(watchShippedGrid);
  await page.addInitScript(() => document.addEventListener('DOMContentLoaded', () => {
    window.__shippedMore = document.querySelector('#grid .qx-era-more');
  }));
  await page.goto('/');
  await lib.waitForBoot(page);
  const got = await page.evaluate(async (canonicalSource) => {
    const canonicalOf = new Function('return ' + canonicalSource)();
    const html = await (await fetch('/')).text();
    const shippedDoc = new DOMParser().parseFromString(html, 'text/html');
    const shippedGrid = shippedDoc.getElementById('grid');
    const grid = document.getElementById('grid');
    const out = {
      parsedBeforeBoot: window.__shipped.booted === false,
      kept: window.__shipped.chip.isConnected && window.__shippedMore.isConnected,
      held: window.__shipped.held,
      signature: [shippedGrid.getAttribute('data-shipped'), __qxHomeUtil.gridInputs()],
      attributeLeft: grid.hasAttribute('data-shipped'),
      bodyClass: shippedDoc.body.className,
      sub: [shippedDoc.getElementById('browse-sub').textContent, document.getElementById('browse-sub').textContent]
    };
    // The client's own drawing from nothing, to set beside the markup shipped.
    grid.innerHTML = '';
    renderBrowseGrid();
    out.shipped = canonicalOf(shippedGrid);
    out.drawn = canonicalOf(grid);
    out.lib3 = document.body.classList.contains('qx-lib3');
    return out;
  }, canonical.toString());
  assert.ok(got.parsedBeforeBoot, 'the chips are in the document before the boot step');
  assert.ok(got.kept, 'the boot step keeps the shipped chips and more tile (no second rise-in)');
  assert.equal(got.held, false, 'a new reader sees the grid at once');
  assert.equal(got.signature[0], got.signature[1]);
  assert.equal(got.attributeLeft, false);
  assert.ok(got.lib3);
  assert.equal(got.bodyClass, 'qx-lib3');
  assert.equal(got.sub[0], got.sub[1]);
  assert.ok(got.drawn.length > 0);
  assert.equal(firstDifference(got.shipped, got.drawn), null, 'the shipped grid and the client\'s drawing differ');
  assert.deepEqual(lib.errors(page), []);
});

test('the kept grid works as a drawn one: the more tile opens its section, a chip opens its author', async () => {
  const page = await lib.open('/');
  await page.click('.qx-era-more');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.qx-era-hidden, .qx-era-more').length), 0);
  const author = await page.evaluate(() => [...document.querySelectorAll('#grid .qx-author-chip')]
    .map((c) => c.dataset.authorGroup).find((a) => !__qxHomeUtil.singleWorkOf(a)));
  await page.click(`.qx-author-chip[data-author-group="${author}"]`);
  await page.waitForFunction((a) => CURRENT_FILTER === a && document.body.classList.contains('qx-author-view'), author);
});

// Returning readers: what is stored, and whether it puts a row above the grid (the reading history and bookmarks
// live behind the top bar's tabs, not on the home).
const RETURNING = [
  ['favourites', { 'qx-favs': ['common-sense'] }, '#qx-fav-section'],
  ['a reading history', { dovrel_progress: { 'common-sense': { scrollTop: 120, ts: 1, st: '', pct: 10 } } }, null],
  ['bookmarks', { dovrel_bookmarks: { 'common-sense': [{ scrollTop: 0, ts: 1, st: '', label: 'x' }] } }, null]
];

for (const [who, stored, row] of RETURNING) {
  for (const width of [400, 1280]) {
    test(`a reader with ${who} at ${width} px never sees the grid move: it shows in its place, under the home's rows`, async () => {
      const page = await lib.newPage({ width });
      await page.addInitScript((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, JSON.stringify(v)); }, stored);
      await page.addInitScript(watchShippedGrid);
      await page.addInitScript(() => {
        document.addEventListener('DOMContentLoaded', () => {
          window.__topBeforeBoot = document.getElementById('grid').getBoundingClientRect().top;
        });
      });
      await page.goto('/');
      await lib.waitForBoot(page);
      const got = await page.evaluate((rowSel) => {
        const grid = document.getElementById('grid');
        const rowEl = rowSel && document.querySelector(rowSel);
        return {
          heldAtFirst: window.__shipped.held && window.__shipped.hidden,
          moved: grid.getBoundingClientRect().top !== window.__topBeforeBoot,
          heldNow: document.documentElement.classList.contains('qx-grid-hold'),
          visible: getComputedStyle(grid).visibility,
          chips: grid.querySelectorAll('.qx-author-chip').length,
          rowAbove: rowEl ? rowEl.getBoundingClientRect().bottom <= grid.getBoundingClientRect().top : null
        };
      }, row);
      assert.equal(got.heldAtFirst, !!row, row ? 'the grid waits for the row above it' : 'the grid shows at once');
      if (!got.heldAtFirst) assert.equal(got.moved, false, 'the grid moved when the home was drawn');
      assert.equal(got.heldNow, false);
      assert.equal(got.visible, 'visible');
      assert.ok(got.chips > 0);
      if (row) assert.equal(got.rowAbove, true);
      assert.deepEqual(lib.errors(page), []);
    });
  }
}

// Before the boot step, what an address asks for decides what of the shipped home may show: nothing of the library
// under a work being opened, no grid under an author's page still to be drawn.
const ADDRESSES = [
  ['the home', '/', { library: 'block', grid: 'visible' }],
  ['a work', '/#/read/common-sense', { library: 'none', grid: 'visible' }],
  ['an author', '/#author/Thomas%20Paine', { library: 'block', grid: 'hidden' }]
];

for (const [what, address, before] of ADDRESSES) {
  test(`opened at ${what}, the shipped home shows only what the address keeps, and all of it once booted`, async () => {
    const page = await lib.newPage();
    await page.addInitScript(() => document.addEventListener('DOMContentLoaded', () => {
      window.__beforeBoot = {
        library: getComputedStyle(document.getElementById('library-view')).display,
        grid: getComputedStyle(document.getElementById('grid')).visibility
      };
    }));
    await page.goto(address);
    await lib.waitForBoot(page);
    assert.deepEqual(await page.evaluate(() => window.__beforeBoot), before);
    const after = await page.evaluate(() => ({
      held: document.documentElement.classList.contains('qx-grid-hold') || document.documentElement.classList.contains('qx-route-hold'),
      library: getComputedStyle(document.getElementById('library-view')).display
    }));
    assert.deepEqual(after, { held: false, library: 'block' });
    if (what === 'a work') await page.waitForFunction(() => document.getElementById('reader-view').classList.contains('open'));
    assert.deepEqual(lib.errors(page), []);
  });
}

test('a click on a shipped chip before the page can take it is given again once it can', async () => {
  const page = await lib.newPage();
  // Clicks the first chip as soon as it is parsed, long before the boot step.
  await page.addInitScript(() => {
    const seen = new MutationObserver(() => {
      const chip = document.querySelector('#grid > .qx-author-chip');
      if (!chip) return;
      seen.disconnect();
      window.__clicked = { author: chip.getAttribute('data-author-group'), booted: !!window.__qxBooted };
      chip.click();
    });
    seen.observe(document, { childList: true, subtree: true });
  });
  await page.goto('/');
  await lib.waitForBoot(page);
  const clicked = await page.evaluate(() => window.__clicked);
  assert.equal(clicked.booted, false);
  // A single work's chip opens that work; any other, its author's page.
  await page.waitForFunction((author) => {
    const single = __qxHomeUtil.singleWorkOf(author);
    return single ? location.hash === '#/read/' + encodeURIComponent(single) : CURRENT_FILTER === author;
  }, clicked.author);
  assert.deepEqual(lib.errors(page), []);
});
