// SPDX-License-Identifier: GPL-3.0-or-later
// Text contrast and the other serious axe-core rules on every main surface in all five themes: the home, the
// detail sheet, the author view, the search dialog, the full-text panel, the Continue page, the reader with its
// find bar, and the reader settings panel; at 400 and 1280 px, passages in every highlight colour and the Saved
// view. Gradients are checked at their lightest and darkest colour, which
// axe-core cannot do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();
const THEMES = ['light', 'sepia', 'dark', 'slate', 'midnight'];
const COLOUR_RULES = ['color-contrast', 'link-in-text-block'];

const close = () => {
  if (document.getElementById('book-detail').classList.contains('open')) closeDetail();
  if (__qxOmni.isOpen()) __qxOmni.close();
  if (typeof qxCloseContinue === 'function') qxCloseContinue();
  if (currentDialogue) closeReader();
  document.body.classList.remove('qx-fts2-active');
  setFilter('All');
};

const SURFACES = [
  ['home', async () => {}],
  ['detail sheet', (p) => p.evaluate(() => openDetail(qxResolveDialogue('common-sense')))],
  ['author view', (p) => p.evaluate(() => setFilter('Thomas Jefferson'))],
  ['search dialog', async (p) => {
    await p.evaluate(() => qxOpenOmni());
    await p.fill('#qx-omni-q', 'liberty');
    await p.keyboard.press('ArrowDown');
  }],
  ['search dialog, idle', (p) => p.evaluate(() => qxOpenOmni())],
  ['full-text panel', async (p) => {
    await p.evaluate(() => qxOpenDeepSearch('liberty'));
    await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in/.test(document.getElementById('qx-fts2-status').textContent), null, { timeout: 240000 });
  }],
  ['Continue page', (p) => p.evaluate(() => qxOpenContinue())],
  ['reader', async (p) => {
    await p.evaluate(() => openReader(qxResolveDialogue('common-sense')));
    await p.waitForSelector('#reader-content .narrative-text');
    await p.evaluate(() => { toggleStephanusSearch(); setSearchMode('text'); qxFindLand('liberty', 1); });
  }],
  ['settings panel', async (p) => {
    await p.evaluate(() => openReader(qxResolveDialogue('common-sense')));
    await p.waitForSelector('#reader-content .narrative-text');
    await p.click('#reading-settings-btn');
  }]
];

// Text over a gradient: the contrast of its colour with every colour stop of the gradient behind it.
function gradientContrasts() {
  const rgb = (s) => (s.match(/[\d.]+/g) || []).slice(0, 3).map(Number);
  const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((m, n) => n - m); return (x + 0.05) / (y + 0.05); };
  const out = [];
  for (const el of document.querySelectorAll('body *')) {
    const style = getComputedStyle(el);
    if (!/gradient/.test(style.backgroundImage) || !el.getClientRects().length || style.visibility === 'hidden') continue;
    const texts = [...el.querySelectorAll('*'), el].filter((n) => [...n.childNodes].some((c) => c.nodeType === 3 && c.data.trim()));
    const stops = style.backgroundImage.match(/rgba?\([^)]*\)/g) || [];
    for (const t of texts) {
      if (!t.getClientRects().length) continue;
      const fg = rgb(getComputedStyle(t).color);
      for (const stop of stops) {
        const alpha = (stop.match(/[\d.]+/g) || [])[3];
        if (alpha !== undefined && Number(alpha) < 1) continue; // a see-through stop is judged by what lies behind
        const r = ratio(fg, rgb(stop));
        if (r < 4.5) out.push(`${el.className || el.id}: ${r.toFixed(2)} (${getComputedStyle(t).color} on ${stop})`);
      }
    }
  }
  return out;
}

test('no serious or critical axe-core violation and no weak gradient text on any surface in any theme', { timeout: 900000 }, async () => {
  const page = await lib.open('/', { seed: { dovrel_progress: JSON.stringify({
    'common-sense': { scrollTop: 400, ts: Date.now(), st: 'II', pct: 37 },
    walden: { scrollTop: 0, ts: Date.now() - 60000, st: '', pct: 5 },
    'the-federalist-papers': { scrollTop: 0, ts: Date.now() - 120000, st: '', pct: 80 }
  }) } });
  await page.waitForSelector('#qx-tb2 .qx-tb2-tabs');
  const found = [];
  // Each surface is opened once and the five themes are switched over it, as a reader switching themes sees it.
  for (const [name, open] of SURFACES) {
    await page.evaluate((t) => qxSetTheme(t), THEMES[0]);
    await open(page);
    for (const theme of THEMES) {
      await page.evaluate((t) => qxSetTheme(t), theme);
      // A theme changes colours only: the first is checked with every rule, the others with the colour rules.
      const rules = theme === THEMES[0] ? undefined : COLOUR_RULES;
      const serious = (await lib.axe(page, { rules })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
      for (const v of serious) found.push(`${theme} / ${name}: ${v.id} ${v.targets.slice(0, 4).join(' | ')}`);
      for (const g of await page.evaluate(gradientContrasts)) found.push(`${theme} / ${name}: gradient ${g}`);
    }
    await page.evaluate(close);
  }
  assert.deepEqual(found, []);
});

// Every colour of highlight over passages that carry reference labels, the Saved view over the home, and the home
// itself, at a phone's width and a desktop's.
const MARKED = 'day-of-doom';
const MARKS = Object.fromEntries(['gold', 'green', 'blue', 'pink'].flatMap((c, i) => [
  [String(55 + 2 * i), { c, st: 'I', snip: 'x' }],
  [String(56 + 2 * i), { ranges: [[0, 40, c]], hs: [['x', c]], v: 6, st: 'I', snip: 'x', note: 'A note.' }]
]));
const MARKED_SURFACES = [
  ['home', async () => {}],
  ['reader with highlights', async (p) => {
    await p.evaluate((k) => openReader(qxResolveDialogue(k)), MARKED);
    await p.waitForSelector('#reader-content .qx-hl-pink');
    await p.evaluate(() => document.querySelector('#reader-content [data-qx-idx="56"]').scrollIntoView({ block: 'center' }));
    // The passage stands in the reading area with its marks drawn.
    await p.waitForFunction(() => {
      const c = document.getElementById('reader-content').getBoundingClientRect();
      const mark = document.querySelector('#reader-content [data-qx-idx="56"] .qx-rh');
      const r = mark && mark.getBoundingClientRect();
      return !!r && r.bottom > c.top && r.top < c.bottom;
    });
  }],
  ['Saved view', (p) => p.evaluate(() => qxOpenSaved('all'))]
];

for (const width of [400, 1280]) {
  test(`highlights, the Saved view and the home at ${width} px: every text 4.5:1 in every theme`, { timeout: 600000 }, async () => {
    const page = await lib.open('/', { width, seed: { ['qx_ann:' + MARKED]: JSON.stringify(MARKS) } });
    await page.waitForSelector('#qx-tb2 .qx-tb2-tabs');
    const found = [];
    for (const [name, open] of MARKED_SURFACES) {
      await open(page);
      for (const theme of THEMES) {
        await page.evaluate((t) => qxSetTheme(t), theme);
        const serious = (await lib.axe(page, { rules: COLOUR_RULES })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
        for (const v of serious) found.push(`${theme} / ${name}: ${v.id} ${v.targets.slice(0, 4).join(' | ')}`);
      }
      await page.evaluate(() => document.querySelector('#qx-nb.open .qx-nb-back')?.click());
      await page.evaluate(close);
    }
    assert.deepEqual(found, []);
  });
}
