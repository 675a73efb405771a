// SPDX-License-Identifier: GPL-3.0-or-later
// Inline handlers: every on… attribute in the document, on the home and in the views over it, calls functions that
// exist once the library has booted; a button whose module is missing does nothing and breaks nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// The global functions that each on… attribute of the document calls, and those of them that do not exist.
function inlineHandlers() {
  const called = new Set();
  const missing = [];
  for (const el of document.querySelectorAll('*')) {
    for (const attr of el.attributes) {
      if (!/^on/.test(attr.name)) continue;
      // Names called directly (not as a property of something): "qxOpenNotes()", "onDetailBackdrop(event)".
      for (const [, name] of attr.value.matchAll(/(?:^|[^.\w$])([A-Za-z_$][\w$]*)\s*\(/g)) {
        if (['if', 'return', 'function', 'typeof'].includes(name)) continue;
        called.add(name);
        if (typeof window[name] !== 'function') missing.push(`${el.id || el.tagName} ${attr.name}="${attr.value}"`);
      }
    }
  }
  return { called: [...called].sort(), missing };
}

test('the notes button opens the notes panel; every on… attribute names a function that exists, in every view', async () => {
  const page = await lib.shared();
  await page.click('#lib-notes-btn');
  await page.waitForSelector('#qx-panel.open');
  await page.evaluate(() => __qxStudyUtil.closeNotes());
  const views = [
    ['home', async () => {}],
    ['detail sheet', (p) => p.evaluate(() => openDetail(DIALOGUES[0]))],
    ['reader', async (p) => {
      await p.evaluate(() => { closeDetail(); openReader(qxResolveDialogue('common-sense')); });
      await p.waitForSelector('#reader-content .narrative-text');
    }],
    ['search dialog', (p) => p.evaluate(() => { closeReader(); qxOpenOmni(); })],
    ['notes panel', (p) => p.evaluate(() => { __qxOmni.close(); qxOpenNotes(); })],
    ['notebook', (p) => p.evaluate(() => { __qxStudyUtil.closeNotes(); qxOpenSaved(); })]
  ];
  const called = new Set();
  for (const [name, open] of views) {
    await open(page);
    const seen = await page.evaluate(inlineHandlers);
    assert.deepEqual(seen.missing, [], name);
    seen.called.forEach((n) => called.add(n));
  }
  // The skeleton's own handlers are among those seen, the home's notes button first of all.
  for (const name of ['qxOpenNotes', 'cycleTheme', 'closeReader', 'toggleBookmark', 'onDetailBackdrop', 'readDetail']) {
    assert.ok(called.has(name), name);
  }
  // The search dialog asks for optional search files that this tree does not carry (answered 404, handled).
  assert.deepEqual(lib.errors(page).filter((e) => !/404/.test(e)), []);
});

test('without the notes panel the home\'s notes button does nothing and raises no error', async () => {
  const page = await lib.newPage();
  // The notes panel's module never installs its opener: as if the module were left out of the document.
  await page.addInitScript(() => {
    Object.defineProperty(window, 'qxOpenNotes', { configurable: true, get: () => undefined, set: () => {} });
  });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.click('#lib-notes-btn');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.evaluate(() => !!document.querySelector('#qx-panel.open')), false);
  assert.ok(await page.evaluate(() => document.querySelectorAll('#grid *').length > 0));
  assert.deepEqual(lib.errors(page), []);
});
