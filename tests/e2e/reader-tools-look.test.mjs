// SPDX-License-Identifier: GPL-3.0-or-later
// The tools sheet, the contents sheet, the sidebar and the keyboard help in all five themes at phone and desktop
// widths: screenshots for the eye (under $CF_SHOTS) and axe-core with each one open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { mkdirSync } from 'node:fs';
import { useLibrary, SHOTS } from './harness.mjs';

const lib = useLibrary();
const THEMES = ['light', 'sepia', 'dark', 'slate', 'midnight'];
// A theme changes colours only: the first is checked with every rule, the others with the colour rules.
const COLOUR_RULES = ['color-contrast', 'link-in-text-block'];
const WORK = 'united-states-constitution'; // headers and a grid of references, and small enough for quick checks

const VIEWS = {
  sheet: { open: (page) => page.click('#qx-more-btn'), close: (page) => page.keyboard.press('Escape'), widths: [400, 1280] },
  contents: { open: (page) => page.click('#qx-mtoc-btn'), close: (page) => page.keyboard.press('Escape'), widths: [400] },
  help: { open: (page) => page.keyboard.press('?'), close: (page) => page.keyboard.press('Escape'), widths: [400, 1280] },
  // The sidebar shows with the find bar, whose own controls are checked with the find bar's tests.
  sidebar: { open: (page) => page.click('#search-toggle-btn'), close: (page) => page.click('#search-toggle-btn'), widths: [1280], only: '#qx-toc' }
};

test('tools, contents, sidebar and help in every theme: screenshots and axe', async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  const page = await lib.open(`/#/read/${WORK}`, { width: 400, height: 860 });
  await page.waitForSelector('#reader-content [data-entry-idx]');
  const serious = [];
  for (const width of [400, 1280]) {
    await page.setViewportSize({ width, height: 860 });
    for (const theme of THEMES) {
      await page.evaluate((t) => qxSetTheme(t), theme);
      for (const [name, view] of Object.entries(VIEWS)) {
        if (!view.widths.includes(width)) continue;
        await page.evaluate(() => document.activeElement && document.activeElement.blur());
        await view.open(page);
        if (SHOTS) await lib.still(page);
        if (SHOTS) await page.screenshot({ path: path.join(SHOTS, `reader-tools-${name}-${theme}-${width}.png`) });
        const rules = theme === THEMES[0] ? undefined : COLOUR_RULES;
        const found = (await lib.axe(page, { include: view.only, rules })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
        for (const v of found) serious.push(`${name} ${theme} ${width}: ${v.id} ${v.targets.slice(0, 3).join(', ')}`);
        await view.close(page);
      }
    }
  }
  assert.deepEqual(serious, []);
  // Optional data files of other modules (the Explain cards) are answered 404 by design.
  assert.deepEqual(lib.errors(page).filter((e) => !/status of 404/.test(e)), []);
});
