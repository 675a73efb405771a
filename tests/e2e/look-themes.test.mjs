// SPDX-License-Identifier: GPL-3.0-or-later
// Themes, the reader settings panel, the reading state and accessibility of the home and the reader,
// in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const themeState = (page) => page.evaluate(() => ({
  theme: document.documentElement.getAttribute('data-theme'),
  variant: document.documentElement.getAttribute('data-variant'),
  stored: localStorage.getItem('tolvar_theme')
}));

// A short work, so that the reader is ready quickly.
async function openFirstWork(page) {
  const key = await page.evaluate(() => (DIALOGUES.find((w) => w.key === 'declaration-of-independence') || DIALOGUES[0]).key);
  await page.evaluate((k) => { location.hash = '#/read/' + encodeURIComponent(k); }, key);
  await page.waitForFunction(() => document.getElementById('reader-view').classList.contains('open'));
  await page.waitForFunction(() => document.querySelector('#reader-content .reader-title-page'), null, { timeout: 30000 });
  return key;
}

test('"t" cycles the five themes from light, storing each; a text field keeps the letter', async () => {
  const page = await lib.open('/');
  const seen = [];
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('t');
    seen.push(await themeState(page));
  }
  assert.deepEqual(seen, [
    { theme: 'sepia', variant: null, stored: 'sepia' },
    { theme: 'dark', variant: null, stored: 'dark' },
    { theme: 'dark', variant: 'slate', stored: 'slate' },
    { theme: 'dark', variant: 'midnight', stored: 'midnight' },
    { theme: 'light', variant: null, stored: 'light' }
  ]);
  await page.evaluate(() => { const i = document.createElement('input'); i.id = 'probe'; document.body.appendChild(i); i.focus(); });
  await page.keyboard.press('t');
  assert.equal((await themeState(page)).stored, 'light');
});

test('stored themes apply before the first paint; unknown names become light', async () => {
  const cases = [
    // stored, data-theme, data-variant, page background, top bar background
    ['midnight', 'dark', 'midnight', 'rgb(0, 0, 0)', 'rgba(6, 6, 6, 0.97)'],
    ['sepia', 'sepia', null, 'rgb(236, 227, 208)', 'rgba(240, 232, 214, 0.97)'],
    ['slate', 'dark', 'slate', 'rgb(27, 33, 42)', 'rgba(27, 33, 42, 0.97)']
  ];
  const page = await lib.newPage();
  for (const [stored, theme, variant, bg, bar] of cases) {
    await lib.seed(page, { tolvar_theme: stored });
    await page.goto('/');
    await lib.waitForBoot(page);
    await page.waitForSelector('#qx-tb2');
    const got = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--bg)';
      document.body.appendChild(probe);
      const bg = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return { theme: document.documentElement.getAttribute('data-theme'), variant: document.documentElement.getAttribute('data-variant'),
        bg, bar: getComputedStyle(document.getElementById('qx-tb2')).backgroundColor };
    });
    assert.deepEqual(got, { theme, variant, bg, bar: got.bar }, stored);
    assert.equal(got.bar.replace(/0\.96\d*\)/, '0.97)'), bar, stored);
  }
  assert.deepEqual(await page.evaluate(() => { qxSetTheme('blue'); return localStorage.getItem('tolvar_theme'); }), 'light');
  assert.equal((await themeState(page)).theme, 'light');
});

test('without local storage the home starts light and the theme still changes for the page', async () => {
  const page = await lib.newPage({ storage: 'blocked' });
  await page.goto('/');
  await lib.waitForBoot(page);
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
  assert.ok(await page.evaluate(() => document.querySelectorAll('#grid .qx-author-chip').length > 10));
  await page.click('#lib-theme-btn');
  await page.click('#lib-theme-btn');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
  assert.deepEqual(lib.errors(page), []);
});

test('the settings panel marks the defaults, applies Relaxed spacing at once, and keeps it across a reload', async () => {
  const page = await lib.open('/');
  await openFirstWork(page);
  await page.click('#reading-settings-btn');
  const marked = () => page.evaluate(() => [...document.querySelectorAll('#reading-settings-pop .active')].map((b) => b.textContent));
  assert.deepEqual(await marked(), ['Light', 'Normal', 'Normal']);

  await page.click('#rs-spacing [data-spacing-val="2.05"]');
  await page.click('#rs-theme [data-theme-val="slate"]');
  const applied = await page.evaluate(() => [getComputedStyle(document.documentElement).getPropertyValue('--reader-line-height').trim(),
    localStorage.getItem('tolvar_linespacing'), localStorage.getItem('tolvar_theme'), document.documentElement.getAttribute('data-theme')]);
  assert.deepEqual(applied, ['2.05', '2.05', 'slate', 'dark']);
  assert.deepEqual(await marked(), ['Slate', 'Relaxed', 'Normal']);

  await page.click('#reader-content');
  assert.equal(await page.evaluate(() => document.getElementById('reading-settings-pop').classList.contains('open')), false);

  await page.reload();
  await lib.waitForBoot(page);
  await page.waitForFunction(() => document.getElementById('reader-view').classList.contains('open'));
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--reader-line-height')), '2.05');
  await page.click('#reading-settings-btn');
  assert.deepEqual(await marked(), ['Slate', 'Relaxed', 'Normal']);
});

test('opening a work hides the hall picture and closing it shows the picture again', async () => {
  const page = await lib.open('/');
  const hall = () => page.evaluate(() => [document.documentElement.classList.contains('qx-reading'),
    getComputedStyle(document.getElementById('qx-hall-pic')).display !== 'none']);
  assert.deepEqual(await hall(), [false, true]);
  await openFirstWork(page);
  await page.waitForFunction(() => document.documentElement.classList.contains('qx-reading'));
  assert.deepEqual(await hall(), [true, false]);
  await page.evaluate(() => closeReader());
  await page.waitForFunction(() => !document.documentElement.classList.contains('qx-reading'));
  assert.deepEqual(await hall(), [false, true]);
});

test('axe-core finds no serious or critical violation on the home and the reader, light and dark', async () => {
  const page = await lib.newPage();
  for (const theme of ['light', 'dark']) {
    await lib.seed(page, { tolvar_theme: theme });
    await page.goto('/');
    await lib.waitForBoot(page);
    await page.waitForSelector('#qx-tb2 .qx-tb2-tabs');
    const serious = (list) => list.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(serious(await lib.axe(page)), [], `home, ${theme}`);
    await openFirstWork(page);
    await page.waitForSelector('#reader-content [data-entry-idx]');
    assert.deepEqual(serious(await lib.axe(page)), [], `reader, ${theme}`);
  }
});
