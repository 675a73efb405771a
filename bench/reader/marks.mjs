// SPDX-License-Identifier: GPL-3.0-or-later
// Highlights benchmark in headless chromium against the real launcher: the time from openReader to the first painted
// frame of the largest work, with no annotation map and with a map of 500 word highlights (plus 40 passage colours
// and 40 notes) spread over the work, side by side; the difference is what drawing the marks adds to opening it.
// Also the cost of the drawing pass alone, timed around __qxStudyUtil.drawNow on a freshly rendered work.
//
//   bench/reader/marks [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { launchChromium, bootedPage } from '../grid-watch.mjs';
import { startLauncher, REPO } from '../../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] || 7);
const HIGHLIGHTS = 500;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => x.toFixed(1) + ' ms';

const LARGEST = readdirSync(path.join(REPO, 'content/works'))
  .filter((f) => f.endsWith('.md'))
  .map((f) => ({ key: f.slice(0, -3), size: statSync(path.join(REPO, 'content/works', f)).size }))
  .sort((a, b) => b.size - a.size)[0];

// A map of `count` word highlights on evenly spread passages, two ranges on every fifth one, in the four colours.
const seed = (page, key, count) => page.evaluate(([k, n]) => {
  const lengths = TEXTS[k].entries.filter((e) => e.sp !== 'HDR').map((e, i) => __qxBlockText.lengthOf(k, i));
  const usable = lengths.map((len, i) => ({ len, i })).filter((b) => b.len >= 60);
  const colours = ['gold', 'green', 'blue', 'pink'];
  const map = {};
  let made = 0;
  for (let j = 0; made < n; j++) {
    const b = usable[Math.floor((j * usable.length) / n) % usable.length];
    const rec = map[b.i] || (map[b.i] = { ranges: [], v: 6 });
    const at = rec.ranges.length ? 35 : 3;
    rec.ranges.push([at, at + 20, colours[made % 4]]);
    made++;
    if (j % 12 === 0) rec.c = colours[j % 4];
    if (j % 12 === 6) rec.note = 'A margin note on passage ' + b.i + '.';
  }
  localStorage.setItem('qx_ann:' + k, JSON.stringify(map));
  return Object.keys(map).length;
}, [key, count]);

// openReader to the first painted frame after the text is rendered (the marks draw in the frame before it).
const openTimed = (page, key) => page.evaluate((k) => new Promise((done) => {
  const t0 = performance.now();
  openReader(qxResolveDialogue(k), 0);
  const poll = () => {
    if (document.querySelector('#reader-content .narrative-block')) {
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        ms: performance.now() - t0,
        spans: document.querySelectorAll('#reader-content .qx-rh').length
      })));
    } else {
      requestAnimationFrame(poll);
    }
  };
  poll();
}), key);

const passTimed = (page) => page.evaluate(() => {
  document.querySelectorAll('#reader-content .qx-rh').forEach((s) => s.replaceWith(...s.childNodes));
  document.querySelectorAll('#reader-content [data-qx-rs]').forEach((b) => b.removeAttribute('data-qx-rs'));
  const t0 = performance.now();
  __qxStudyUtil.drawNow();
  return performance.now() - t0;
});

const launcher = await startLauncher();
const browser = await launchChromium();
try {
  const plain = [], marked = [], pass = [];
  let spans = 0, records = 0, entries = 0;
  for (let i = 0; i < RUNS; i++) {
    // Alternate the order, so neither case always runs first; each on a fresh page with the book already loaded.
    for (const which of i % 2 ? ['marked', 'plain'] : ['plain', 'marked']) {
      const { context, page } = await bootedPage(browser);
      await page.evaluate((k) => loadBook(k), LARGEST.key);
      entries = await page.evaluate((k) => TEXTS[k].entries.length, LARGEST.key);
      if (which === 'marked') records = await seed(page, LARGEST.key, HIGHLIGHTS);
      const r = await openTimed(page, LARGEST.key);
      if (which === 'marked') {
        marked.push(r.ms);
        spans = r.spans;
        pass.push(await passTimed(page));
      } else {
        plain.push(r.ms);
      }
      await context.close();
    }
  }
  console.log(`opening ${LARGEST.key} (${entries} entries), median of ${RUNS} (target: marks add at most 50 ms)`);
  console.log(`  no marks ${ms(median(plain))}; ${HIGHLIGHTS} highlights on ${records} passages (${spans} spans) ${ms(median(marked))}; ` +
    `added ${ms(median(marked) - median(plain))}`);
  console.log(`  the drawing pass alone over every rendered passage: ${ms(median(pass))}`);
} finally {
  await browser.close();
  await launcher.stop();
}
