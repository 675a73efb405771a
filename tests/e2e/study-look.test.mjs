// SPDX-License-Identifier: GPL-3.0-or-later
// The study tools as seen: axe-core over the marked text, the selection toolbar, the passage menu, the note editor,
// the notes panel, the quote-card modal and the Explain panel in all five themes, and screenshots of each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOTS, useLibrary } from './harness.mjs';
import { WORK, OTHER, studyPage, select, store } from './study-fixture.mjs';

const lib = useLibrary();
const THEMES = ['light', 'sepia', 'dark', 'slate', 'midnight'];

async function markedPage(width) {
  const page = await studyPage(lib, { width, open: null });
  await store(page, WORK, {
    0: { ranges: [[0, 5, 'gold'], [6, 11, 'green']], v: 6, st: 'IV' },
    1: { ranges: [[0, 4, 'blue'], [5, 14, 'pink']], v: 6, note: 'A margin note,\non two lines.' },
    2: { c: 'green', note: 'A passage in green.' },
    4: { c: 'pink', snip: 'Here the freedom' }
  });
  await store(page, OTHER, { 3: { c: 'blue', snip: 'Paragraph 3 of the fixture.' } });
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('#reader-content .qx-rh');
  return page;
}

// Each view: how to open it, the element axe looks at, and how to close it again.
const VIEWS = [
  { name: 'marks', scope: '#reader-content', open: async () => {}, close: async () => {} },
  {
    name: 'toolbar', scope: '#qx-seltool',
    open: async (page) => { await select(page, 6, 0, 6, 30); await page.waitForSelector('#qx-seltool .qx-cx-btn'); },
    close: async (page) => { await page.keyboard.press('Escape'); }
  },
  {
    name: 'menu', scope: '.qx-pop',
    open: async (page) => { await page.hover('[data-entry-idx="2"]'); await page.click('[data-entry-idx="2"] .qx-mark-btn'); },
    close: async (page) => { await page.keyboard.press('Escape'); }
  },
  {
    name: 'note-editor', scope: '.qx-note-edit',
    open: async (page) => { await page.click('[data-entry-idx="2"] .qx-note'); await page.waitForSelector('.qx-note-edit textarea:focus'); },
    close: async (page) => { await page.keyboard.press('Escape'); }
  },
  {
    name: 'panel', scope: '#qx-panel',
    open: async (page) => { await page.evaluate(() => qxOpenNotes()); await page.waitForSelector('#qx-panel.open'); },
    close: async (page) => { await page.keyboard.press('Escape'); }
  },
  {
    name: 'card', scope: '#qx-card-modal',
    open: async (page) => {
      await page.evaluate(() => __qxStudyUtil.quoteCard('The cause of America is in a great measure the cause of all mankind.', 'IV', ''));
      await page.waitForSelector('#qx-card-modal[data-url]');
    },
    close: async (page) => { await page.keyboard.press('Escape'); }
  },
  {
    name: 'explain', scope: '#qx-cx',
    open: async (page) => {
      await select(page, 1, 0, 1, 5);
      await page.click('#qx-seltool .qx-cx-btn');
      await page.waitForFunction(() => document.querySelector('#qx-cx.open .cx-body').textContent !== 'Looking…');
    },
    close: async (page) => { await page.keyboard.press('Escape'); }
  }
];

test('no serious or critical axe violation in any theme, with each study view open', async () => {
  const page = await markedPage(1280);
  const found = [];
  for (const theme of THEMES) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    for (const view of VIEWS) {
      await view.open(page);
      const violations = (await lib.axe(page, { include: view.scope })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
      if (violations.length) found.push({ theme, view: view.name, violations });
      await view.close(page);
    }
  }
  assert.deepEqual(found, []);
  assert.deepEqual(lib.errors(page), []);
});

test('screenshots of each view at 400 and 1280 px, light and dark', { skip: !SHOTS && 'screenshots are taken with CF_SHOTS set' }, async () => {
  for (const width of [400, 1280]) {
    const page = await markedPage(width);
    for (const view of VIEWS) {
      await view.open(page);
      const files = await lib.screenshots(page, `study-${view.name}`, { widths: [width] });
      assert.equal(files.length, 2);
      await view.close(page);
    }
  }
});
