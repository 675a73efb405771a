// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard focus in the reader: the text takes the keys on opening, the library leaves the tab order, focus comes
// back on closing, after choosing a section, and the settings panel is reached right after the top bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, fixtureEntries, FOOTNOTES, serveBooks } from './reader-fixture.mjs';

const lib = useLibrary();

async function page({ clock = false } = {}) {
  const p = await lib.newPage();
  await serveBooks(p, { [WORK]: { entries: fixtureEntries(), footnotes: FOOTNOTES } });
  if (clock) await p.clock.install();
  await p.goto('/');
  await lib.waitForBoot(p);
  return p;
}

const focused = (p) => p.evaluate(() => {
  const a = document.activeElement;
  return a ? (a.id ? '#' + a.id : a.className || a.tagName) : null;
});

test('opening a work focuses the text so the keys scroll it; the library leaves the tab order', async () => {
  const p = await page();
  await p.evaluate((k) => {
    const b = document.createElement('button');
    b.id = 'opener';
    b.textContent = 'Open';
    b.onclick = () => openReader(qxResolveDialogue(k));
    document.getElementById('library-view').prepend(b);
  }, WORK);
  await p.focus('#opener');
  await p.keyboard.press('Enter');
  await p.waitForSelector('#reader-content [data-entry-idx]');
  assert.equal(await focused(p), '#reader-content');
  assert.equal(await p.evaluate(() => document.getElementById('library-view').inert), true);
  await p.keyboard.press('PageDown');
  await p.waitForFunction(() => document.getElementById('reader-content').scrollTop > 100);
  await p.click('.reader-topbar .back-btn');
  assert.equal(await p.evaluate(() => document.getElementById('library-view').inert), false);
  assert.equal(await focused(p), '#opener');
});

// The clock stops before the choice, so the key is pressed before the reader's next frame, when the section is
// still held at the top: the key's scroll must stand once the frames run.
test('choosing a section hands the keys back to the text, at once', async () => {
  const p = await page({ clock: true });
  await p.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await p.waitForSelector('#reader-content [data-entry-idx]');
  await p.click('#search-toggle-btn');
  await p.click('#mode-sections');
  await p.click('.bc-trigger');
  await p.keyboard.press('ArrowDown');
  await lib.pauseClock(p);
  await p.keyboard.press('Enter');
  assert.equal(await focused(p), '#reader-content');
  const scrolled = () => p.evaluate(() => document.getElementById('reader-content').scrollTop);
  const before = await scrolled();
  assert.ok(before > 0, 'the section was not brought to the top');
  await p.keyboard.press('PageDown');
  // The browser's own frames still come with the page's clock stopped: the smooth scroll gets under way.
  const moved = await p.waitForFunction((b) => document.getElementById('reader-content').scrollTop > b, before, { timeout: 10000 })
    .then(() => true, () => false);
  assert.ok(moved, 'Page Down did not scroll the text');
  await p.clock.runFor(500);
  assert.ok((await scrolled()) > before, 'the next frames undid the key');
});

test('the settings panel follows the top bar in the tab order and takes the focus when opened from the keyboard', async () => {
  const p = await page();
  await p.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await p.waitForSelector('#reader-content [data-entry-idx]');
  await p.focus('#reading-settings-btn');
  await p.keyboard.press('Enter');
  assert.equal(await p.evaluate(() => document.activeElement.closest('#reading-settings-pop') !== null), true);
  const order = await p.evaluate(() => {
    const pop = document.getElementById('reading-settings-pop');
    const refs = document.querySelector('#reader-content sup.fn-ref');
    return pop.compareDocumentPosition(refs) & Node.DOCUMENT_POSITION_FOLLOWING;
  });
  assert.ok(order, 'the panel comes before the note references');
});

test('a footnote reference focused from the keyboard shows the gold ring', async () => {
  const p = await page();
  await p.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await p.waitForSelector('#reader-content sup.fn-ref');
  // Focus reaches it by Tab from the element just before it, as a keyboard user's would.
  await p.evaluate(() => {
    const s = document.querySelector('#reader-content sup.fn-ref');
    const before = document.createElement('button');
    before.id = 'before-ref';
    s.parentNode.insertBefore(before, s);
    before.focus();
  });
  await p.keyboard.press('Tab');
  const ring = await p.evaluate(() => {
    const s = document.activeElement;
    const c = getComputedStyle(s);
    return { ref: s.matches('sup.fn-ref'), outline: c.outlineStyle + ' ' + c.outlineWidth };
  });
  assert.deepEqual(ring, { ref: true, outline: 'solid 2px' });
});
