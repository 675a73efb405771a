// Layers over the library in the real browser: every way back to the library closes the full-text panel, every
// way into a work closes the detail sheet, and the modal dialogs keep and give back the keyboard focus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const panelActive = (page) => page.evaluate(() => document.body.classList.contains('qx-fts2-active'));
const libraryShown = (page) => page.evaluate(() => {
  const browse = document.getElementById('browse-section');
  return !!browse && getComputedStyle(browse).display !== 'none' && browse.getBoundingClientRect().height > 0;
});

async function chooseInOmni(page, query, group) {
  await page.keyboard.press('Control+k');
  await page.waitForSelector('#qx-omni.open');
  await page.fill('#qx-omni-q', query);
  await page.click(`#qx-omni-surface .orow[data-g="${group}"]`);
}

test('the logo, the Library tab and an author from the search dialog close the full-text panel', async () => {
  const page = await lib.open('/');
  const ways = [
    ['logo', (p) => p.click('#lib-home-logo'), 'All'],
    ['Library tab', (p) => p.click('.qx-tb2-tab[data-key="library"]'), 'All'],
    ['author in the search dialog', (p) => chooseInOmni(p, 'frederick douglass', 'author'), 'Frederick Douglass']
  ];
  for (const [way, act, filter] of ways) {
    await page.evaluate(() => qxOpenDeepSearch(''));
    assert.ok(await panelActive(page), way);
    await act(page);
    await page.waitForFunction((f) => !document.body.classList.contains('qx-fts2-active') && CURRENT_FILTER === f, filter);
    assert.ok(await libraryShown(page), `${way}: the library shows`);
  }
});

test('opening a work by a route, the search dialog or the Continue page closes the detail sheet and frees the page', async () => {
  const page = await lib.open('/');
  await page.evaluate(() => {
    localStorage.setItem('dovrel_progress', JSON.stringify({ 'common-sense': { scrollTop: 0, ts: Date.now(), st: '', pct: 5 } }));
  });
  await page.reload();
  await lib.waitForBoot(page);
  const ways = [
    ['route', (p) => p.evaluate(() => { location.hash = '#/read/walden-or-life-in-the-woods'; })],
    ['search dialog', (p) => chooseInOmni(p, 'common sense', 'text')],
    ['Continue page', (p) => p.evaluate(() => { qxOpenContinue(); document.getElementById('continue-reading-card').click(); })]
  ];
  for (const [way, act] of ways) {
    await page.evaluate(() => { if (currentDialogue) closeReader(); openDetail(qxResolveDialogue('the-scarlet-letter')); });
    await act(page);
    await page.waitForSelector('#reader-view.open');
    const after = await page.evaluate(() => ({
      sheet: document.getElementById('book-detail').classList.contains('open'),
      hidden: document.getElementById('book-detail').getAttribute('aria-hidden'),
      overflow: document.body.style.overflow
    }));
    assert.deepEqual(after, { sheet: false, hidden: 'true', overflow: '' }, way);
  }
});
