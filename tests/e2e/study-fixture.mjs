// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the study-tool tests: a page on the reader fixture, selections made from block-text offsets, and the
// stored annotation maps.
import { WORK, OTHER, fixtureEntries, plainEntries, serveBooks, openWork } from './reader-fixture.mjs';

export { WORK, OTHER };

// A page with the fixture works served, booted, and WORK open; `init` runs before the page's own scripts,
// `prepare(page)` before the page is loaded (to route requests), and `clock` installs the page clock (running on by
// itself until the test moves it).
export async function studyPage(lib, { width = 1280, init, arg, open = WORK, prepare, clock, ...options } = {}) {
  const page = await lib.newPage({ width, ...options });
  if (clock) await page.clock.install();
  await page.addInitScript(watchToasts);
  if (init) await page.addInitScript(init, arg);
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() }, [OTHER]: { entries: plainEntries() } });
  if (prepare) await prepare(page); // routed after the books, so that its routes come first
  await page.goto('/');
  await lib.waitForBoot(page);
  if (open) await openWork(page, open);
  return page;
}

// Selects from offset `start` in the text of entry `from` to offset `end` in the text of entry `to` (offsets count
// the characters of the entry's `.narrative-text`, as the reader shows them), and waits for the toolbar.
export async function select(page, from, start, to = from, end = start) {
  await page.evaluate(([a, s, b, e]) => {
    const point = (entry, offset) => {
      const text = document.querySelector(`#reader-content [data-entry-idx="${entry}"] .narrative-text`);
      const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
      let left = offset;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (left <= n.data.length) return [n, left];
        left -= n.data.length;
      }
      throw new Error(`offset ${offset} is beyond entry ${entry}`);
    };
    const range = document.createRange();
    range.setStart(...point(a, s));
    range.setEnd(...point(b, e));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, [from, start, to, end]);
  await page.waitForSelector('#qx-seltool');
}

export const stored = (page, key = WORK) => page.evaluate((k) => {
  const text = localStorage.getItem('qx_ann:' + k);
  return text === null ? null : JSON.parse(text);
}, key);

export const store = (page, key, map) => page.evaluate(([k, m]) => localStorage.setItem('qx_ann:' + k, JSON.stringify(m)), [key, map]);

// The highlight spans of an entry's block as [text, colour], after the pending drawing pass.
export const spans = (page, entry) => page.evaluate((i) => {
  __qxStudyUtil.drawNow();
  return Array.from(document.querySelectorAll(`[data-entry-idx="${i}"] .qx-rh`)).map((s) => [s.textContent, s.dataset.rc]);
}, entry);

// Runs in the page before its scripts: notes every message the study toast shows, when it shows it, so that a test
// on a busy machine still sees a message whose 1.7 s on screen were over before it looked.
function watchToasts() {
  window.__toastsShown = [];
  new MutationObserver((records) => {
    const t = document.getElementById('qx-toast');
    if (t && t.classList.contains('on') && records.some((r) => r.target === t)) window.__toastsShown.push(t.textContent);
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
}

// The latest message the toast showed since the last call.
export const toast = (page) => page.waitForFunction(() => window.__toastsShown.length > 0)
  .then(() => page.evaluate(() => window.__toastsShown.splice(0).pop()));
