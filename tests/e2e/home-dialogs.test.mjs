// SPDX-License-Identifier: GPL-3.0-or-later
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

// Opens a dialog from its control with the keyboard, tabs around it, closes it with Escape.
async function keyboardRound(page, openerSelector, dialogSelector) {
  await page.focus(openerSelector);
  await page.keyboard.press('Enter');
  await page.waitForFunction((d) => document.querySelector(d).contains(document.activeElement), dialogSelector);
  const outside = [];
  for (let i = 0; i < 25; i++) {
    await page.keyboard.press(i % 5 === 4 ? 'Shift+Tab' : 'Tab');
    const inside = await page.evaluate((d) => document.querySelector(d).contains(document.activeElement), dialogSelector);
    if (!inside) outside.push(await page.evaluate(() => document.activeElement.outerHTML.slice(0, 80)));
  }
  await page.keyboard.press('Escape');
  const back = await page.evaluate((o) => document.activeElement === document.querySelector(o), openerSelector);
  return { outside, back };
}

test('the detail sheet, the search dialog and the Continue page keep the focus inside and give it back', async () => {
  const page = await lib.open('/');
  await page.evaluate(() => setFilter('Thomas Jefferson'));
  await page.waitForSelector('.qx-title-list button');
  const cases = [
    ['detail sheet', '.qx-title-list button', '#book-detail .detail-sheet', () => !document.getElementById('book-detail').classList.contains('open')],
    ['search dialog', '.qx-tb2-search', '#qx-omni', () => !document.getElementById('qx-omni').classList.contains('open')],
    ['Continue page', '#qx-cont-tab', '#qx-cont', () => !document.getElementById('qx-cont').classList.contains('open')]
  ];
  for (const [name, opener, dialog, isClosed] of cases) {
    const round = await keyboardRound(page, opener, dialog);
    assert.deepEqual(round.outside, [], `${name}: focus left the dialog`);
    assert.ok(await page.evaluate(isClosed), `${name}: Escape closes it`);
    assert.ok(round.back, `${name}: focus is back on its opener`);
  }
});

test('Escape closes only the top-most layer, and the search dialog announces the selected row', async () => {
  const page = await lib.open('/');
  await page.focus('#qx-cont-tab');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#qx-cont.open');
  await page.keyboard.press('Control+k');
  await page.waitForSelector('#qx-omni.open');
  await page.fill('#qx-omni-q', 'douglass');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const announced = await page.evaluate(() => {
    const input = document.getElementById('qx-omni-q');
    const id = input.getAttribute('aria-activedescendant');
    return { id, selected: document.querySelector('#qx-omni-surface .orow.sel').id, focus: document.activeElement === input };
  });
  assert.ok(announced.id && announced.id === announced.selected && announced.focus, JSON.stringify(announced));
  await page.keyboard.press('Escape');
  const layers = await page.evaluate(() => ({
    omni: document.getElementById('qx-omni').classList.contains('open'),
    cont: document.getElementById('qx-cont').classList.contains('open'),
    focusInCont: document.getElementById('qx-cont').contains(document.activeElement)
  }));
  assert.deepEqual(layers, { omni: false, cont: true, focusInCont: true });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('qx-cont').classList.contains('open')), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qx-cont-tab');
});
