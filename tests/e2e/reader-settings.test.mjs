// SPDX-License-Identifier: GPL-3.0-or-later
// Reader settings that shape the column (stored values outside the offered ones, margins at every width), and the
// top bar's popovers closing one another.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { OTHER, plainEntries, serveBooks, openWork } from './reader-fixture.mjs';

const lib = useLibrary();

async function readerPage({ width = 1280, init } = {}) {
  const page = await lib.newPage({ width });
  await serveBooks(page, { [OTHER]: { entries: plainEntries(40) } });
  if (init) await page.addInitScript(init);
  await page.goto('/');
  await lib.waitForBoot(page);
  await openWork(page, OTHER);
  return page;
}

const textLine = (page) => page.evaluate(() => {
  const text = document.querySelector('#reader-content .narrative-text');
  return { lineHeight: parseFloat(getComputedStyle(text).lineHeight), fontSize: parseFloat(getComputedStyle(text).fontSize) };
});

test('stored spacing and margins outside the offered values are not applied', async () => {
  const cases = [
    // stored spacing, stored margin, line height as a share of the font size, margin marked in the panel
    ['9', '300px', 1.7, '22px'],
    ['2.05', '12px', 2.05, '12px'],
    ['', 'abc', 1.7, '22px']
  ];
  for (const [spacing, margin, share, marked] of cases) {
    const page = await readerPage({
      init: `localStorage.setItem('tolvar_linespacing', ${JSON.stringify(spacing)}); localStorage.setItem('tolvar_margin', ${JSON.stringify(margin)});`
    });
    const line = await textLine(page);
    assert.ok(Math.abs(line.lineHeight / line.fontSize - share) < 0.02, `${spacing}: line height ${line.lineHeight}px`);
    await page.click('#reading-settings-btn');
    assert.equal(await page.getAttribute('#rs-margin button.active', 'data-margin-val'), marked, `${margin}: marked margin`);
    assert.equal(await page.locator('#rs-spacing button.active').count(), 1);
  }
});

test('each margin choice changes the text column, on a phone and on a desktop', async () => {
  for (const width of [400, 1280]) {
    const page = await readerPage({ width });
    const columns = {};
    for (const value of ['34px', '22px', '12px']) {
      await page.evaluate((v) => Tolvar.applyMargin(v), value);
      columns[value] = await page.evaluate(() => document.querySelector('#reader-content .narrative-block').getBoundingClientRect().width);
    }
    assert.ok(columns['34px'] < columns['22px'] && columns['22px'] < columns['12px'], `${width}px: ${JSON.stringify(columns)}`);
  }
});

test('opening one of the top bar’s popovers closes the others, and closing the work closes them all', async () => {
  const page = await readerPage({ width: 800 });
  const POPOVERS = {
    contents: ['qx-mtoc-btn', 'qx-mtoc'], settings: ['reading-settings-btn', 'reading-settings-pop'],
    downloads: ['qx-pdf-btn', 'qx-dl-menu'], more: ['qx-more-btn', 'qx-more-sheet']
  };
  const openOnes = () => page.evaluate((p) => Object.keys(p).filter((k) => document.getElementById(p[k][1])?.classList.contains('open')), POPOVERS);
  // Through the button's own click, as the tools sheet's items do: the download button is hidden at this width.
  const press = (name) => page.evaluate((id) => document.getElementById(id).click(), POPOVERS[name][0]);
  for (const name of ['settings', 'contents', 'downloads', 'more', 'settings']) {
    await press(name);
    assert.deepEqual(await openOnes(), [name]);
  }
  await page.evaluate(() => closeReader());
  assert.deepEqual(await openOnes(), []);
});
