// SPDX-License-Identifier: GPL-3.0-or-later
// The reading list, the Continue page and the top bar's start parameter, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// Six works read one minute apart, newest first; labels and percentages per position.
const READ = [
  { st: 'IV', pct: 37 },
  { st: '', pct: 37 },
  { st: 'II', pct: null },
  { st: 'II', pct: 5 },
  { st: '', pct: 90 },
  { st: 'I', pct: 1 }
];

async function pageWithProgress() {
  const page = await lib.open('/');
  const keys = await page.evaluate((read) => {
    const chosen = DIALOGUES.slice(10, 16).map((w) => w.key);
    const now = Date.now();
    const progress = {};
    chosen.forEach((k, i) => { progress[k] = { scrollTop: 120, ts: now - i * 60000, st: read[i].st, pct: read[i].pct }; });
    localStorage.setItem('dovrel_progress', JSON.stringify(progress));
    return chosen;
  }, READ);
  await page.reload();
  await lib.waitForBoot(page);
  return { page, keys };
}

test('after six works the Continue page shows the newest as hero and the next three as "Earlier"', async () => {
  const { page, keys } = await pageWithProgress();
  await page.click('#qx-cont-tab');
  const shown = await page.evaluate(() => ({
    open: document.getElementById('qx-cont').classList.contains('open') && document.documentElement.classList.contains('qx-cont-open'),
    empty: document.getElementById('qx-cont').classList.contains('qx-cont-none'),
    hero: [document.querySelector('#continue-reading-card .cr-pos').textContent, !!document.querySelector('#continue-reading-card .cr-bar')],
    heroTitle: document.querySelector('#continue-reading-card .cr-title').textContent,
    minis: [...document.querySelectorAll('.cr-strip .cr-mini')].map((m) => [m.querySelector('.cr-mini-pos').textContent, !!m.querySelector('.cr-bar')]),
    label: document.querySelector('.recent-strip-label').textContent,
    tab: document.getElementById('qx-cont-tab').getAttribute('aria-current')
  }));
  const titles = await page.evaluate((k) => k.map((key) => DIALOGUES.find((w) => w.key === key).en), keys);
  assert.ok(shown.open && !shown.empty);
  assert.deepEqual(shown.hero, ['at IV · 37% read', true]);
  assert.equal(shown.heroTitle, titles[0]);
  assert.deepEqual(shown.minis, [['37%', true], ['at II', false], ['at II · 5%', true]]);
  assert.equal(shown.label, 'Earlier');
  assert.equal(shown.tab, 'page');

  // Opening a work from the page closes it and opens the reader.
  await page.click('#continue-reading-card');
  await page.waitForFunction(() => !document.getElementById('qx-cont').classList.contains('open'));
  await page.waitForFunction(() => document.getElementById('reader-view').classList.contains('open'));
});

test('with no progress the Continue page shows its empty state and closes by Escape, back button and the Library tab', async () => {
  const page = await lib.open('/');
  const isOpen = () => page.evaluate(() => document.getElementById('qx-cont').classList.contains('open'));
  const closers = {
    Escape: () => page.keyboard.press('Escape'),
    back: () => page.click('.qx-cont-back'),
    'Library tab': () => page.evaluate(() => document.querySelector('#qx-tb2 .qx-tb2-tab[data-key="library"]').click())
  };
  for (const [name, close] of Object.entries(closers)) {
    await page.click('#qx-cont-tab');
    assert.ok(await isOpen(), name);
    assert.ok(await page.locator('#qx-cont .qx-cont-empty').isVisible(), name);
    assert.equal(await page.locator('#qx-cont .qx-cont-empty-t').textContent(), 'Nothing to continue yet');
    await close();
    assert.equal(await isOpen(), false, name);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('qx-cont-open')), false, name);
    assert.equal(await page.evaluate(() => document.querySelector('.qx-tb2-tab[data-key="library"]').classList.contains('cur')), true, name);
  }
});

test('?q= is removed from the address and handed to the search', async () => {
  const page = await lib.open('/?q=common+sense%20paine');
  await page.waitForFunction(() => location.search === '');
  const value = await page.waitForFunction(() => {
    const omni = document.getElementById('qx-omni-q');
    if (typeof qxOpenOmni === 'function') return omni && omni.value;
    return document.getElementById('lib-search-input').value;
  }, null, { timeout: 15000 });
  assert.equal(await value.jsonValue(), 'common sense paine');
});

test('the #author/ start link opens that author view and leaves the address clean', async () => {
  const page = await lib.open('/#author/' + encodeURIComponent('Thomas Jefferson'));
  await page.waitForFunction(() => CURRENT_FILTER === 'Thomas Jefferson');
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.qx-title-list button').length), 2);

  const stranger = await lib.open('/#author/Nobody');
  await stranger.waitForFunction(() => CURRENT_FILTER === 'Nobody');
  assert.deepEqual(await stranger.evaluate(() => [
    document.getElementById('no-results').style.display, document.querySelectorAll('.qx-backbar').length]), ['', 0]);
  await stranger.click('#lib-home-logo');
  assert.equal(await stranger.evaluate(() => CURRENT_FILTER), 'All');
});

test('an edge swipe closes the detail sheet; a slow or short one does not', async () => {
  // On a stopped page clock a swipe lasts exactly as long as the case says, however slow the machine.
  const page = await lib.newPage({ width: 400 });
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await lib.pauseClock(page);
  const touch = (type, x) => page.evaluate(([type, x]) => {
    const t = new Touch({ identifier: 1, target: document.body, clientX: x, clientY: 400 });
    window.dispatchEvent(new TouchEvent(type, type === 'touchstart' ? { touches: [t], changedTouches: [t] } : { touches: [], changedTouches: [t] }));
  }, [type, x]);
  const swipe = async (fromX, toX, ms) => {
    await touch('touchstart', fromX);
    await page.clock.runFor(ms);
    await touch('touchend', toX);
    return page.evaluate(() => document.getElementById('book-detail').classList.contains('open'));
  };
  const cases = [
    // from x, to x, duration, still open afterwards
    [10, 80, 700, true],
    [10, 50, 100, true],
    [60, 200, 100, true],
    [395, 320, 100, false],
    [10, 80, 100, false]
  ];
  for (const [fromX, toX, ms, open] of cases) {
    await page.evaluate(() => openDetail(DIALOGUES[0]));
    assert.equal(await swipe(fromX, toX, ms), open, `${fromX} -> ${toX} in ${ms} ms`);
  }
});
