// Keyboard focus in the reader: the text takes the keys on opening, the library leaves the tab order, focus comes
// back on closing, after choosing a section, and the settings panel is reached right after the top bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, fixtureEntries, FOOTNOTES, serveBooks } from './reader-fixture.mjs';

const lib = useLibrary();

async function page() {
  const p = await lib.newPage();
  await serveBooks(p, { [WORK]: { entries: fixtureEntries(), footnotes: FOOTNOTES } });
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

test('choosing a section hands the keys back to the text', async () => {
  const p = await page();
  await p.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await p.waitForSelector('#reader-content [data-entry-idx]');
  await p.click('#search-toggle-btn');
  await p.click('#mode-sections');
  await p.click('.bc-trigger');
  await p.keyboard.press('ArrowDown');
  await p.keyboard.press('Enter');
  assert.equal(await focused(p), '#reader-content');
  const before = await p.evaluate(() => document.getElementById('reader-content').scrollTop);
  await p.keyboard.press('PageDown');
  await p.waitForFunction((b) => document.getElementById('reader-content').scrollTop > b, before);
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
