// SPDX-License-Identifier: GPL-3.0-or-later
// In-book navigation: the zoom ladder, reference jump, find in text and the section chip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, AT, fixtureEntries, plainEntries, serveBooks, openWork, entryOffset } from './reader-fixture.mjs';

const lib = useLibrary();

// Waits (up to 4 s) until entry `idx` stands `px` px (± `within`) under the reading area's top edge.
const standsAt = (page, idx, px, within) => page.waitForFunction(([i, px, within]) => {
  const c = document.getElementById('reader-content');
  return Math.abs(c.querySelector(`[data-entry-idx="${i}"]`).getBoundingClientRect().top - c.getBoundingClientRect().top - px) <= within;
}, [idx, px, within], { timeout: 4000 }).catch(() => {});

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
  // The example names a label of this work (its second; the prose kind's "3.4" is not one of them).
  assert.equal(await page.getAttribute('#stephanus-input', 'placeholder'), 'e.g. XXI');
  assert.equal(await page.textContent('#search-action-btn'), 'Go');
  // The count of a find is finished in the background ("1 of 2+" first); read it once it is exact.
  const msg = async () => {
    await page.waitForFunction(() => !/\+$/.test(document.getElementById('st-result-msg').textContent));
    return page.textContent('#st-result-msg');
  };

  const jumps = [
    ['', 'Enter a section like XXI', null],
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
      await standsAt(page, idx, 60, 12);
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
  await standsAt(page, AT.header3, 0, 2);
  assert.ok(Math.abs(await entryOffset(page, AT.header3)) <= 2);
  assert.equal(await chip(), 'Book Three');
  await page.press('body', 'Escape');
  assert.deepEqual(lib.errors(page), []);
});

test('find wording: a work without references speaks of finding text; examples name real labels', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [OTHER]: { entries: plainEntries(30) } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, OTHER);
  assert.equal(await page.getAttribute('#search-toggle-btn', 'title'), 'Find in text');
  await page.click('#search-toggle-btn');
  assert.equal(await page.getAttribute('#stephanus-input', 'placeholder'), 'Find in text…');
  await page.press('#stephanus-input', 'Enter');
  assert.equal(await page.textContent('#st-result-msg'), 'Enter text to find');
  // A jump asked for in a work without references finds the words instead.
  await page.evaluate(() => { document.getElementById('stephanus-input').value = 'Paragraph 7 '; jumpToStephanus(); });
  assert.equal(await page.textContent('#st-result-msg'), '1 of 1');
  await page.evaluate(() => closeReader());

  for (const key of ['united-states-constitution', 'the-federalist-papers', 'day-of-doom']) {
    await openWork(page, key);
    const example = await page.evaluate(() => {
      const m = /^e\.g\. (.+)$/.exec(document.getElementById('stephanus-input').placeholder);
      return m && m[1];
    });
    assert.ok(example, `${key}: an example`);
    await page.evaluate((q) => { document.getElementById('stephanus-input').value = q; jumpToStephanus(); }, example);
    assert.equal(await page.textContent('#st-result-msg'), '→ ' + example, `${key}: ${example} is found`);
    await page.evaluate(() => closeReader());
  }
});

test('the section being read is marked in the sections list', async () => {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() } });
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  await page.evaluate((i) => {
    const c = document.getElementById('reader-content');
    c.scrollTop = __qxRelTop(c.querySelector(`[data-entry-idx="${i}"]`), c) + 10;
  }, AT.header3);
  await page.click('#search-toggle-btn');
  await page.click('#mode-sections');
  await page.click('.bc-trigger');
  const look = await page.evaluate(() => [...document.querySelectorAll('.bc-option')].map((o) => ({
    current: o.classList.contains('current'), selected: o.getAttribute('aria-selected'),
    background: getComputedStyle(o).backgroundColor, shadow: getComputedStyle(o).boxShadow
  })));
  assert.deepEqual(look.map((o) => o.current), [false, false, true]);
  assert.equal(look[2].selected, 'true');
  assert.notEqual(look[2].background, look[0].background);
  assert.notEqual(look[2].shadow, look[0].shadow);
});
