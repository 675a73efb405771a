// SPDX-License-Identifier: GPL-3.0-or-later
// No view is wider than its window: with scrollbars that take width (as on most desktops), at a narrow and a wide
// window, the home and every view and dialog over it leave nothing to scroll sideways.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const WORK = 'common-sense';

const closeAll = () => {
  if (document.getElementById('book-detail').classList.contains('open')) closeDetail();
  if (window.__qxOmni && __qxOmni.isOpen()) __qxOmni.close();
  if (typeof qxCloseContinue === 'function') qxCloseContinue();
  __qxStudyUtil.closeNotes();
  if (currentDialogue) closeReader();
  document.body.classList.remove('qx-fts2-active');
  setFilter('All');
};

async function openReader(page) {
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('#reader-content .narrative-text');
}

// Each view: its name and how to open it from the home; closeAll and Escape bring the home back.
const VIEWS = [
  ['home', async () => {}],
  ['detail sheet', (p) => p.evaluate((k) => openDetail(qxResolveDialogue(k)), WORK)],
  ['author view', (p) => p.evaluate(() => setFilter('Thomas Jefferson'))],
  ['search dialog', async (p) => {
    await p.evaluate(() => qxOpenOmni());
    await p.fill('#qx-omni-q', 'liberty');
  }],
  ['full-text panel', async (p) => {
    await p.evaluate(() => qxOpenDeepSearch('liberty'));
    await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in/.test(document.getElementById('qx-fts2-status').textContent),
      null, { timeout: 240000 });
  }],
  ['Continue page', (p) => p.evaluate(() => qxOpenContinue())],
  ['notebook', (p) => p.evaluate(() => qxOpenSaved())],
  ['notes panel', (p) => p.evaluate(() => qxOpenNotes())],
  ['key help', (p) => p.evaluate(() => qxShowShortcuts())],
  ['reader', openReader],
  ['reader with find bar', async (p) => {
    await openReader(p);
    await p.evaluate(() => { toggleStephanusSearch(); setSearchMode('text'); qxFindLand('liberty', 1); });
  }],
  ['reader settings', async (p) => {
    await openReader(p);
    await p.click('#reading-settings-btn');
  }],
  ['reader tools', async (p) => {
    await openReader(p);
    await p.click('#qx-more-btn');
  }]
];

// The page's width beyond the window's inner width (without its scrollbar), and the elements in the page's flow
// that stick out (those on a fixed layer never widen the page).
function overflow() {
  const root = document.documentElement;
  const inner = root.clientWidth;
  const fixed = new Map();
  const onFixedLayer = (el) => {
    if (!el || el === document.body) return false;
    if (!fixed.has(el)) fixed.set(el, getComputedStyle(el).position === 'fixed' || onFixedLayer(el.parentElement));
    return fixed.get(el);
  };
  const wide = [];
  for (const el of document.querySelectorAll('body *')) {
    const r = el.getBoundingClientRect();
    if (!r.width || (r.right <= inner + 0.5 && r.left >= -0.5) || onFixedLayer(el)) continue;
    wide.push(`${el.tagName.toLowerCase()}#${el.id}.${el.className}`.slice(0, 80));
  }
  return { extra: Math.max(root.scrollWidth, document.body.scrollWidth) - inner, wide: wide.slice(0, 5) };
}

test('no view is wider than its window at 400 and 1280 px', { timeout: 600000 }, async () => {
  const page = await lib.open('/', {
    seed: { dovrel_progress: JSON.stringify({ 'common-sense': { scrollTop: 400, ts: Date.now(), st: 'II', pct: 37 } }) }
  });
  await page.waitForSelector('#qx-tb2 .qx-tb2-tabs');
  const found = [];
  for (const width of [400, 1280]) {
    await page.setViewportSize({ width, height: 860 });
    // The home is taller than the window: its scrollbar takes width here, as it does for most users.
    assert.ok(await page.evaluate(() => innerWidth - document.documentElement.clientWidth > 0), `scrollbar at ${width} px`);
    for (const [name, open] of VIEWS) {
      await open(page);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const seen = await page.evaluate(overflow);
      if (seen.extra > 0) found.push(`${width} px / ${name}: ${seen.extra} px too wide (${seen.wide.join(', ')})`);
      await page.keyboard.press('Escape');
      await page.evaluate(closeAll);
    }
  }
  assert.deepEqual(found, []);
  // The search views ask for optional search files that this tree does not carry (answered 404, handled).
  assert.deepEqual(lib.errors(page).filter((e) => !/404/.test(e)), []);
});
