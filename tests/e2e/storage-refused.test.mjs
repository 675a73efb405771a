// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the browser refuses (storage switched off, or full): the user is told plainly what was not stored and what
// to do, never that it was saved; the change lives on for the page; and not a stored byte changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, fixtureEntries, plainEntries, serveBooks, openWork, OTHER } from './reader-fixture.mjs';

const lib = useLibrary();

const FULL = 'storage is full. Export your notes (Notes & highlights, then Export) and remove ones you no longer need ' +
  'to make room; until then, changes last only while this page is open.';
const BLOCKED = 'this browser does not let the library store anything, so changes last only while this page is open.';

// Runs before the client: every message any toast shows, as it shows it.
function recordMessages() {
  window.__told = [];
  let seen = new WeakMap();
  const shown = () => document.querySelectorAll('#qx-nb-toast.show .qx-nb-toast-msg, #qx-toast.on, #bookmark-toast.show, .toast:not(.leaving)');
  const textOf = (el) => (el.id === 'qx-toast' && el.firstChild ? el.firstChild.data : el.textContent);
  // The messages so far; the message lines are then cleared as if their time had run out, so that the next
  // message counts even when it reads the same.
  window.__toldSince = () => {
    seen = new WeakMap();
    for (const el of document.querySelectorAll('#qx-nb-toast, #qx-toast, #bookmark-toast, .toast')) el.classList.remove('show', 'on');
    document.querySelectorAll('.toast').forEach((t) => t.remove());
    return window.__told.splice(0);
  };
  new MutationObserver(() => {
    for (const el of shown()) {
      const text = textOf(el);
      if (seen.get(el) !== text) { seen.set(el, text); window.__told.push(text); }
    }
    for (const el of document.querySelectorAll('#qx-nb-toast:not(.show) .qx-nb-toast-msg, #qx-toast:not(.on), #bookmark-toast:not(.show)')) seen.delete(el);
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class'] });
}

// Fills local storage until it refuses another character, keeping the library's own keys.
const fillStorage = (page) => page.evaluate(() => {
  let chunk = 'x'.repeat(1 << 20), n = 0;
  while (chunk.length > 0) {
    try { localStorage.setItem('filler-' + n++, chunk); } catch (e) { chunk = chunk.slice(Math.ceil(chunk.length / 2)); }
  }
});

const storedBytes = (page) => page.evaluate(() => {
  const out = {};
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (!k.startsWith('filler-')) out[k] = localStorage.getItem(k);
  }
  return out;
});

// The messages shown since the last call; a message shown again counts again.
const told = (page) => page.evaluate(() => window.__toldSince());

async function libraryPage(storage) {
  const page = await lib.newPage({ storage, seed: storage === 'blocked' ? undefined : { dovrel_bookmarks: '{}', 'tolvar_theme': 'light' } });
  await page.addInitScript(recordMessages);
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  return page;
}

// Each action the user takes, in order, with what must be said when storage refuses it: `page` is the page's own
// notice, for an action with no message of its own; once the user has been told, such actions say nothing more.
const actions = [
  { name: 'a highlight', run: (p) => p.evaluate(() => { __qxStudyUtil.passageMenu(document.querySelector('#reader-content [data-entry-idx="3"]')); document.querySelector('.qx-pop .qx-sw-gold').click(); }), what: 'page' },
  { name: 'a bookmark from the reader command', run: (p) => p.evaluate(() => toggleBookmark()), what: 'Bookmark', saved: /^Bookmarked/ },
  {
    name: 'a margin note',
    run: async (p) => {
      await p.evaluate(() => __qxStudyUtil.noteEditor(document.querySelector('#reader-content [data-entry-idx="10"]'), null));
      await p.fill('.qx-note-edit textarea', 'kept only in memory');
      await p.click('.qx-note-edit .qx-ne-save');
    },
    what: 'Note',
    saved: /^Note saved/
  },
  {
    name: 'a bookmark from the passage menu, then its removal',
    run: async (p) => {
      await p.evaluate(() => __qxNb.addBookmark(currentDialogue, document.querySelector('#reader-content [data-entry-idx="20"]')));
      await p.waitForFunction(() => window.__told.length > 0);
      await p.evaluate(() => { window.__told.push(...window.__toldSince()); });
      await p.evaluate(() => __qxNb.removeBookmark('common-sense', getBookmarks()['common-sense'].filter((b) => b.ei === 20)[0].id));
    },
    what: ['Bookmark', 'Bookmark removal'], // the same toast, one message after the other
    saved: /^Bookmark(ed| removed)/
  },
  // A full store still takes a few more characters for a key it holds (Chromium allows a key to grow a little past
  // the quota), so a theme name is refused only where nothing can be stored.
  { name: 'the theme', run: (p) => p.evaluate(() => qxSetTheme('midnight')), what: 'page-again', only: 'blocked' },
  { name: 'a favourite', run: (p) => p.evaluate(() => qxToggleFav('walden')), what: 'page-again' }
];

for (const storage of ['full', 'blocked']) {
  test(`refused writes (${storage}): each action says what was not stored, none says saved, nothing stored changes`, async () => {
    const page = await libraryPage(storage === 'blocked' ? 'blocked' : 'normal');
    if (storage === 'full') await fillStorage(page);
    const before = storage === 'full' ? await storedBytes(page) : null;
    await told(page);
    const reason = storage === 'full' ? FULL : BLOCKED;
    for (const a of actions.filter((x) => !x.only || x.only === storage)) {
      if (storage === 'full') await fillStorage(page); // whatever room a shorter value left is taken again
      await a.run(page);
      // The page's own notice comes from a zero-delay timer set by the write; timers of equal delay run in the order
      // they were set, so once this one has run, that notice has been given (or never will be).
      await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      const messages = await told(page);
      const want = a.what === 'page' ? ['Not saved: ' + reason] : a.what === 'page-again' ? []
        : [].concat(a.what).map((w) => `${w} not saved: ${reason}`);
      assert.deepEqual(messages, want, a.name);
      if (a.saved) assert.ok(!messages.some((m) => a.saved.test(m)), `${a.name}: never reported as saved`);
    }
    // The changes live on for the page.
    assert.equal(await page.evaluate(() => (getBookmarks()['common-sense'] || []).length), 1);
    assert.equal(await page.evaluate(() => __qxAnn.read('common-sense')[8].note), 'kept only in memory');
    if (before) assert.deepEqual(await storedBytes(page), before, 'not a stored byte changed');
    assert.deepEqual(lib.errors(page), []);
  });
}

// The refusal and its Undo neighbour share the notebook toast: both read at 4.5:1 in every theme, at both widths.
test('the refusal toast and the Undo toast read in every theme', async () => {
  const page = await libraryPage('blocked');
  const themes = await page.evaluate(() => qxThemeNames.slice());
  const shown = [
    ['refused', () => toggleBookmark()],
    ['undo', () => { __qxStore.set = () => true; toggleBookmark(); }]
  ];
  for (const [name, act] of shown) {
    await page.evaluate(act);
    await page.waitForSelector('#qx-nb-toast.show .qx-nb-toast-msg');
    await lib.screenshots(page, `toast-${name}`, { themes });
    for (const theme of themes) {
      await page.evaluate((t) => qxSetTheme(t), theme);
      const serious = (await lib.axe(page, { include: '#qx-nb-toast', rules: ['color-contrast'] }))
        .filter((v) => v.impact === 'serious' || v.impact === 'critical');
      assert.deepEqual(serious, [], `${name} toast in ${theme}`);
    }
  }
});
