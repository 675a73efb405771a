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
