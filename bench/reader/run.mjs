// Reader benchmark in headless chromium against the real launcher: time from openReader to the rendered text of the
// largest and of a median work (cold: book fetched; warm: already loaded), next to the reference cost of parsing and
// laying out the same reader HTML in a bare container; then the largest work scrolled end to end, a screen per frame,
// counting frames over 50 ms, next to the same scroll of the median work.
//
//   bench/reader/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startLauncher, BASE_URL, REPO } from '../../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] || 3);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => x.toFixed(x < 10 ? 1 : 0) + ' ms';

// Work sizes from the sources: the largest, and the one in the middle.
const works = readdirSync(path.join(REPO, 'content/works'))
  .filter((f) => f.endsWith('.md'))
  .map((f) => ({ key: f.slice(0, -3), size: statSync(path.join(REPO, 'content/works', f)).size }))
  .sort((a, b) => b.size - a.size);
const LARGEST = works[0];
const MEDIAN = works[Math.floor(works.length / 2)];

async function freshPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => window.__qxBooted === true);
  return { context, page };
}

// openReader to the first painted frame of the rendered text.
const openTimed = (page, key) => page.evaluate((k) => new Promise((done) => {
  const t0 = performance.now();
  openReader(qxResolveDialogue(k), 0);
  const poll = () => {
    if (document.querySelector('#reader-content .narrative-block')) {
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        ms: performance.now() - t0,
        entries: TEXTS[k].entries.length
      })));
    } else {
      requestAnimationFrame(poll);
    }
  };
  poll();
}), key);

// The same HTML parsed and laid out in a bare column, without the reader around it.
const referenceTimed = (page, key) => page.evaluate((k) => {
  const html = buildReader(TEXTS[k]);
  const box = document.createElement('div');
  box.style.cssText = 'position:absolute;left:0;top:0;width:600px;visibility:hidden';
  document.body.appendChild(box);
  const t0 = performance.now();
  box.innerHTML = html;
  void box.offsetHeight;
  const took = performance.now() - t0;
  box.remove();
  return took;
}, key);

const scrollTimed = (page) => page.evaluate(() => new Promise((done) => {
  const col = document.getElementById('reader-content');
  col.scrollTop = 0;
  const gaps = [];
  let last = performance.now();
  const step = () => {
    const now = performance.now();
    gaps.push(now - last);
    last = now;
    if (col.scrollTop + col.clientHeight >= col.scrollHeight - 2) {
      done({ frames: gaps.length, long: gaps.filter((g) => g > 50).length, worst: Math.max(...gaps), height: col.scrollHeight });
      return;
    }
    col.scrollTop += Math.round(col.clientHeight * 0.9);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}));

const launcher = await startLauncher();
const userDir = mkdtempSync(path.join(tmpdir(), 'cf-bench-chromium-'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync']
});
try {
  const rows = [];
  for (const work of [LARGEST, MEDIAN]) {
    const cold = [], warm = [], ref = [];
    let entries = 0;
    for (let i = 0; i < RUNS; i++) {
      const { context, page } = await freshPage(browser);
      const c = await openTimed(page, work.key);
      cold.push(c.ms);
      entries = c.entries;
      await page.evaluate(() => closeReader());
      warm.push((await openTimed(page, work.key)).ms);
      ref.push(await referenceTimed(page, work.key));
      await context.close();
    }
    rows.push({ work, entries, cold: median(cold), warm: median(warm), ref: median(ref) });
  }
  console.log(`reader open, median of ${RUNS} (target: largest work rendered in at most 600 ms)`);
  for (const r of rows) {
    console.log(`  ${r.work.key} (${r.entries} entries, ${(r.work.size / 1048576).toFixed(1)} MB source): ` +
      `cold ${ms(r.cold)}, warm ${ms(r.warm)}; bare HTML reference ${ms(r.ref)}; warm/reference ${(r.warm / r.ref).toFixed(2)}`);
  }
  const scrolls = [];
  for (const work of [LARGEST, MEDIAN]) {
    const { context, page } = await freshPage(browser);
    await openTimed(page, work.key);
    scrolls.push({ work, ...(await scrollTimed(page)) });
    await context.close();
  }
  console.log('scrolling end to end, a screen per frame (target: no frames over 50 ms)');
  for (const s of scrolls) {
    console.log(`  ${s.work.key}: ${s.frames} frames over ${s.height} px, ${s.long} over 50 ms, worst ${ms(s.worst)}`);
  }
} finally {
  await browser.close();
  rmSync(userDir, { recursive: true, force: true });
  await launcher.stop();
}
