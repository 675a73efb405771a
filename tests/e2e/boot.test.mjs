// SPDX-License-Identifier: GPL-3.0-or-later
// The client document and its boot step, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSER, SHOTS, useLibrary } from './harness.mjs';

const lib = useLibrary();

const manifestBlock = /(<script[^>]*\bid="tolvar-manifest"[^>]*>)([\s\S]*?)(<\/script>)/;

test('the document boots without console errors and carries its frame', async () => {
  const page = await lib.shared();
  const frame = await page.evaluate(() => {
    const root = document.documentElement;
    const ids = ['lib-home-logo', 'lib-theme-btn', 'lib-notes-btn', 'library-view', 'lib-count', 'lib-search-input',
      'lib-search-clear', 'continue-section', 'continue-mount', 'listen-section', 'listen-mount', 'bookmarks-section',
      'bookmarks-sub', 'bookmarks-panel', 'browse-section', 'browse-sub', 'filter-chips', 'grid', 'no-results',
      'reader-view', 'reader-topbar-title', 'qx-locus-chip', 'qx-trans-top', 'search-toggle-btn', 'share-btn',
      'bookmark-btn', 'bookmark-icon', 'stephanus-search-bar', 'mode-stephanus', 'mode-text', 'mode-sections',
      'stephanus-input', 'search-action-btn', 'prev-match-btn', 'next-match-btn', 'book-chips-row', 'st-result-msg',
      'reader-content', 'bookmark-toast', 'book-detail', 'detail-cover', 'detail-bust', 'detail-cover-title',
      'detail-cover-greek', 'detail-author', 'detail-sub', 'detail-desc', 'qx-omni', 'qx-omni-q', 'qx-omni-close',
      'qx-omni-surface'];
    const dataBlocks = ['tolvar-manifest', 'qx-authors', 'qx-section-decor', 'qx-changelog', 'qx-site-nav',
      'qx-enc-dates', 'qx-enc-people', 'qx-bd-keys', 'tolvar-encyclopedia', 'qx-scenes-data'];
    return {
      lang: root.lang,
      packaged: root.classList.contains('qx-packaged'),
      build: root.dataset.build,
      title: document.title,
      themeColor: document.querySelector('meta[name="theme-color"]').content,
      missing: ids.filter((id) => !document.getElementById(id)),
      blocks: dataBlocks.filter((id) => document.getElementById(id)?.type !== 'application/json'),
      noResults: document.getElementById('no-results').textContent,
      zoom: Array.from(document.querySelectorAll('.reader-topbar-actions .zoom-btn')).map((b) => b.textContent),
      booted: window.__qxBooted
    };
  });
  assert.deepEqual(frame, {
    lang: 'en', packaged: true, build: 'app', title: 'Calimere Fennick — A Library of American History',
    themeColor: '#2a4170', missing: [], blocks: [], noResults: 'Nothing in the library matches your search.',
    zoom: ['A−', 'A+'], booted: true
  });
  assert.deepEqual(lib.errors(page), []);
});

test('the modules\' late work after boot logs no error', { skip: BROWSER === 'firefox' && 'Firefox offers no page clock here' }, async () => {
  const page = await lib.newPage();
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  // That work runs on timers set at boot and on the frames those ask for: ten seconds of the page's time run all of
  // it, however slow the machine.
  await page.clock.runFor(10000);
  assert.deepEqual(lib.errors(page), []);
});

test('the boot step fills the work list in manifest order and a text record per work', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => {
    const books = JSON.parse(document.getElementById('tolvar-manifest').textContent).books;
    const expected = books.filter((b) => !b.meta.hidden).map((b) => b.meta.key);
    const first = books[0];
    const record = TEXTS[first.meta.key];
    return {
      count: DIALOGUES.length,
      inOrder: JSON.stringify(DIALOGUES.map((w) => w.key)) === JSON.stringify(expected),
      sameRecords: DIALOGUES.every((w, i) => w === DIALOGUES[i] && w.key === expected[i]),
      allTexts: books.every((b) => TEXTS[b.meta.key] && TEXTS[b.meta.key].title === (b.text.title || b.meta.en)),
      firstText: { title: record.title, greek: record.greek, lang: record.lang, entries: record.entries },
      manifestCount: expected.length
    };
  });
  assert.ok(result.count > 0);
  assert.equal(result.count, result.manifestCount);
  assert.ok(result.inOrder);
  assert.ok(result.allTexts);
  assert.equal(result.firstText.greek, '');
  assert.equal(result.firstText.entries, undefined); // not loaded until something needs it
});

test('a route in the address opens its work after the home screen was drawn', async () => {
  const probe = await lib.shared();
  const key = await probe.evaluate(() => DIALOGUES[DIALOGUES.length - 1].key);
  const page = await lib.newPage();
  await page.addInitScript(() => {
    // Registered before the boot step's own listener, so it wraps the final functions just before the boot runs.
    window.__bootCalls = [];
    document.addEventListener('DOMContentLoaded', () => {
      for (const name of ['renderHome', 'qxRoute']) {
        const kept = window[name];
        window[name] = function () {
          window.__bootCalls.push(name + (document.querySelector('#grid *') ? ':grid' : ''));
          return kept.apply(this, arguments);
        };
      }
    });
  });
  await page.goto('/#/read/' + encodeURIComponent(key));
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-view.open');
  await page.waitForFunction((k) => window.currentDialogue && currentDialogue.key === k &&
    TEXTS[k].entries && TEXTS[k].entries.length > 0, key);
  const calls = await lib.global(page, '__bootCalls');
  // The document arrives with the grid drawn; the boot step draws the home before it follows the route.
  assert.deepEqual(calls.slice(0, 2), ['renderHome:grid', 'qxRoute:grid']);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('qx-intro')), false);
  assert.deepEqual(lib.errors(page), []);
});

test('a broken manifest block gives an empty library and logs "Manifest load failed:"', async () => {
  const page = await lib.newPage();
  await lib.rewriteDocument(page, (html) => html.replace(manifestBlock, '$1{"type": "tolvar-manifest", "books": [$3'));
  await page.goto('/');
  await lib.waitForBoot(page);
  const state = await page.evaluate(() => ({
    works: DIALOGUES.length,
    texts: Object.keys(TEXTS).length,
    catalog: QX_CATALOG.books.length,
    omni: QX_CATALOG.omni.length
  }));
  assert.deepEqual(state, { works: 0, texts: 0, catalog: 0, omni: 0 });
  const errors = lib.errors(page);
  assert.ok(errors.some((e) => e.startsWith('Manifest load failed:')), errors.join('\n'));
  assert.deepEqual(errors.filter((e) => !e.startsWith('Manifest load failed:')), []);
});

test('with local storage blocked the library boots and a work opens', async () => {
  const probe = await lib.shared();
  const key = await probe.evaluate(() => DIALOGUES[0].key);
  const page = await lib.open('/#/read/' + encodeURIComponent(key), { storage: 'blocked' });
  await page.waitForSelector('#reader-view.open');
  await page.waitForFunction((k) => TEXTS[k].entries && document.querySelector('#reader-content [data-entry-idx]'), key);
  assert.ok(await page.evaluate(() => document.querySelectorAll('#grid *').length > 0));
  assert.deepEqual(lib.errors(page), []);
});

// The rules that the document frame itself answers for; the areas check their own controls in their tests.
const FRAME_RULES = ['document-title', 'html-has-lang', 'html-lang-valid', 'meta-viewport', 'duplicate-id-aria',
  'button-name', 'link-name', 'image-alt', 'label', 'aria-valid-attr', 'aria-valid-attr-value', 'aria-allowed-attr',
  'aria-required-attr', 'aria-roles', 'aria-dialog-name', 'nested-interactive'];

test('the library at both widths, light and dark, and its frame passes the accessibility checks', async () => {
  const page = await lib.open('/', { reducedMotion: 'reduce' });
  const files = await lib.screenshots(page, 'home');
  assert.equal(files.length, SHOTS ? 4 : 0);
  assert.deepEqual(await lib.axe(page, { rules: FRAME_RULES }), []);
});
