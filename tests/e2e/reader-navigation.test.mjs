// In-book navigation: the zoom ladder, reference jump, find in text and the section chip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, fixtureEntries, plainEntries, serveBooks, openWork, entryOffset, settle } from './reader-fixture.mjs';

const lib = useLibrary();

test('zoom ladder: its ends, and stored values that are not usable', async () => {
  const page = await lib.newPage();
  await page.addInitScript(() => localStorage.setItem('dovrel_fontsize', 'abc'));
  await page.goto('/');
  await lib.waitForBoot(page);
  const start = await page.evaluate(() => [document.documentElement.style.getPropertyValue('--reader-font-size'), localStorage.getItem('dovrel_fontsize')]);
  assert.deepEqual(start, ['1.05rem', '1.05']);
  const ladder = await page.evaluate(() => {
    const up = [];
    for (let i = 0; i < 9; i++) { zoomIn(); up.push(getZoom()); }
    const down = [];
    for (let i = 0; i < 11; i++) { zoomOut(); down.push(getZoom()); }
    zoomIn();
    const fromMin = getZoom();
    localStorage.setItem('dovrel_fontsize', '2');
    const tooBig = getZoom();
    localStorage.setItem('dovrel_fontsize', '1.8');
    zoomOut();
    return { up, down, fromMin, tooBig, fromMax: getZoom() };
  });
  assert.deepEqual(ladder, {
    up: [1.15, 1.25, 1.35, 1.45, 1.55, 1.65, 1.75, 1.8, 1.8],
    down: [1.75, 1.65, 1.55, 1.45, 1.35, 1.25, 1.15, 1.05, 0.95, 0.85, 0.8],
    fromMin: 0.95,
    tooBig: 1.05,
    fromMax: 1.75
  });
});

test('find bar: reference jump, find across italics, Enter cycling, section chip', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries(30) } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, OTHER);
  assert.equal(await page.isVisible('#mode-stephanus'), false);
  await page.evaluate(() => closeReader());
  await openWork(page, WORK);
  await page.click('#search-toggle-btn');
  assert.equal(await page.getAttribute('#stephanus-input', 'placeholder'), 'e.g. 3.4');
  assert.equal(await page.textContent('#search-action-btn'), 'Go');
  const msg = () => page.textContent('#st-result-msg');

  const jumps = [
    ['', 'Enter a number like 110a', null],
    ['iv', '→ IV', AT.firstIV],
    ['xx', '→ XX', AT.xx], // the exact XX wins over the earlier XXI
    ['x', '→ XXI', AT.xxi],
    ['xl', '→ XL', AT.header3],
    ['zz', 'Not found in this text', null]
  ];
  for (const [query, message, idx] of jumps) {
    await page.fill('#stephanus-input', query);
    await page.press('#stephanus-input', 'Enter');
    assert.equal(await msg(), message, query);
    if (idx !== null) {
      await settle(60);
      const top = await entryOffset(page, idx);
      assert.ok(Math.abs(top - 60) <= 12, `${query}: entry at ${top}px`);
    }
  }

  await page.click('#mode-text');
  assert.equal(await page.getAttribute('#stephanus-input', 'placeholder'), 'Find in text…');
  await page.fill('#stephanus-input', 'f');
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await msg(), 'Type at least 2 characters');
  await page.fill('#stephanus-input', 'freedom');
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await msg(), '1 of 2');
  assert.equal(await page.locator('mark.text-match').count(), 3);
  assert.deepEqual(await page.locator('mark.text-match.current').allTextContents(), ['free', 'dom']);
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await msg(), '2 of 2');
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await msg(), '1 of 2');
  await page.press('#stephanus-input', 'Shift+Enter');
  assert.equal(await msg(), '2 of 2');
  await page.fill('#stephanus-input', 'two  words');
  assert.equal(await page.locator('mark.text-match').count(), 0);
  assert.equal(await page.isVisible('#next-match-btn'), false);
  await page.fill('#stephanus-input', 'three    voices');
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await msg(), '1 of 1');

  const chip = () => page.textContent('.bc-current');
  assert.equal(await chip(), 'Book One'); // built with the first header's label
  await page.click('#mode-sections');
  assert.equal(await chip(), 'Book Two'); // the last find left the view in the second part
  for (const [idx, label] of [[AT.header2, 'Book Two'], [AT.header3, 'Book Three'], [0, 'Book One']]) {
    await page.evaluate((i) => {
      const c = document.getElementById('reader-content');
      c.scrollTop = __qxRelTop(c.querySelector(`[data-entry-idx="${i}"]`), c) - 40;
    }, idx);
    await page.waitForFunction((l) => document.querySelector('.bc-current').textContent === l, label, { timeout: 2000 })
      .catch(() => {});
    assert.equal(await chip(), label);
  }
  await page.click('.bc-trigger');
  await page.click('.bc-option[data-idx="2"]');
  await settle(100);
  assert.ok(Math.abs(await entryOffset(page, AT.header3)) <= 2);
  assert.equal(await chip(), 'Book Three');
  await page.press('body', 'Escape');
  assert.deepEqual(lib.errors(page), []);
});
