// SPDX-License-Identifier: GPL-3.0-or-later
// Reader benchmark in headless chromium against the real launcher, and side by side against an older build when
// one is given: each target's median for both and the ratio. The two builds take turns a round at a time (a fresh
// launcher and browser each), so that a machine busy with other work weighs on both alike.
//
//   bench/reader/run [runs]        CF_BENCH_BEFORE=<older build's launcher> adds its column (or --base <launcher>)
//                                  (CF_LAUNCHER defaults to build/calimere-fennick)
//
// Measured, each the median of `runs` fresh browser contexts (default 5), each touched once by the reader first:
// - opening a work through its route until its text is painted and scrollable: cold (book file fetched) and warm
//   (reopened), for the largest work, Uncle Tom's Cabin, the median work and the work with the most pictures;
// - a zoom step, a theme change and a margin change in the largest work, until the next painted frame;
// - find in text, "the" in the largest work: until the first result is shown, the longest task while the rest is
//   counted, and a keystroke in the field until the next painted frame;
// - the largest work scrolled end to end, a screen per frame: frames over 50 ms and the worst frame.
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { loadavg } from 'node:os';
import { startLauncher, REPO, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { launchChromium, bootedPage } from '../grid-watch.mjs';

const args = process.argv.slice(2);
const baseAt = args.indexOf('--base');
const given = baseAt >= 0 ? args.splice(baseAt, 2)[1] : process.env.CF_BENCH_BEFORE;
const BASE = given ? path.resolve(given) : null;
const RUNS = Number(args[0] || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

const works = readdirSync(path.join(REPO, 'content/works'))
  .filter((f) => f.endsWith('.md'))
  .map((f) => ({ key: f.slice(0, -3), size: statSync(path.join(REPO, 'content/works', f)).size }))
  .sort((a, b) => b.size - a.size);
const LARGEST = works[0].key;
// The work with the most bytes of pictures, which were once carried inside its book file.
const folderSize = (dir) => readdirSync(dir).reduce((sum, f) => sum + statSync(path.join(dir, f)).size, 0);
const imagesDir = path.join(REPO, 'content/images');
const PICTURED = readdirSync(imagesDir).filter((d) => works.some((w) => w.key === d))
  .map((d) => ({ key: d, size: folderSize(path.join(imagesDir, d)) })).sort((a, b) => b.size - a.size)[0].key;
const OPENED = [LARGEST, 'uncle-toms-cabin', works[Math.floor(works.length / 2)].key, PICTURED];

// Route change to the first painted frame showing entries in a column that can scroll.
const openTimed = (page, key) => page.evaluate((k) => new Promise((done) => {
  const t0 = performance.now();
  location.hash = '#/read/' + k;
  const poll = () => {
    const col = document.getElementById('reader-content');
    if (col.querySelector('[data-entry-idx]') && col.scrollHeight > col.clientHeight + 4) {
      requestAnimationFrame(() => done(performance.now() - t0));
    } else {
      requestAnimationFrame(poll);
    }
  };
  poll();
}), key);

const close = (page) => page.evaluate(() => { location.hash = ''; });

// One change of the look to the next painted frame, in the middle of the open work.
const changeTimed = (page, change) => page.evaluate((what) => new Promise((done) => {
  const act = {
    zoom: () => zoomIn(),
    theme: () => Tolvar.applyTheme(document.documentElement.getAttribute('data-theme') === 'dark' ? 'light' : 'dark'),
    margin: () => Tolvar.applyMargin(getComputedStyle(document.documentElement).getPropertyValue('--reader-pad').trim() === '34px' ? '12px' : '34px')
  }[what];
  const t0 = performance.now();
  act();
  requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
}), change);

const toMiddle = (page) => page.evaluate(() => new Promise((done) => {
  const col = document.getElementById('reader-content');
  col.scrollTop = col.scrollHeight / 2;
  setTimeout(done, 1500);
}));

// Find "the": the first result on screen, the longest task until the count is final, then one more keystroke.
const findTimed = (page) => page.evaluate(() => new Promise((done) => {
  const tasks = [];
  const observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => tasks.push(e.duration)));
  observer.observe({ entryTypes: ['longtask'] });
  if (document.getElementById('stephanus-search-bar').style.display !== 'flex') toggleStephanusSearch();
  setSearchMode('text');
  const input = document.getElementById('stephanus-input');
  const msg = document.getElementById('st-result-msg');
  input.value = 'the';
  const t0 = performance.now();
  performSearch();
  const waitFirst = () => {
    if (!/^1 of/.test(msg.textContent)) { requestAnimationFrame(waitFirst); return; }
    requestAnimationFrame(() => {
      const first = performance.now() - t0;
      const waitCount = () => {
        if (/\+/.test(msg.textContent)) { setTimeout(waitCount, 20); return; }
        setTimeout(() => {
          input.value = 'then';
          const t1 = performance.now();
          input.dispatchEvent(new Event('input', { bubbles: true }));
          requestAnimationFrame(() => requestAnimationFrame(() => {
            const key = performance.now() - t1;
            observer.disconnect();
            done({ first, longest: tasks.length ? Math.max(...tasks) : 0, key, count: msg.textContent });
          }));
        }, 100);
      };
      waitCount();
    });
  };
  waitFirst();
}));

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
      done({ long: gaps.filter((g) => g > 50).length, worst: Math.max(...gaps.slice(1)) });
      return;
    }
    col.scrollTop += Math.round(col.clientHeight * 0.9);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}));

// One round for a build: its launcher and a fresh browser, each work opened once in a fresh context; the figures
// are added to `out` (name -> list).
async function round(launcherPath, out) {
  const launcher = await startLauncher(launcherPath);
  const browser = await launchChromium();
  const add = (name, value) => { (out[name] = out[name] || []).push(value); };
  try {
    for (const key of OPENED) {
      const { context, page } = await bootedPage(browser, { touched: true });
      add(`open ${key}, cold`, await openTimed(page, key));
      await close(page);
      // Warm means the book is in: a long one may still be arriving after its first screenful was timed.
      await page.waitForFunction((k) => __TOLVAR_LOADED[k] === true, key);
      await page.waitForTimeout(300);
      add(`open ${key}, warm`, await openTimed(page, key));
      if (key === LARGEST) {
        await toMiddle(page);
        for (const change of ['zoom', 'theme', 'margin']) {
          add(`${change} change in ${key}`, await changeTimed(page, change));
          await page.waitForTimeout(400);
        }
        const found = await findTimed(page);
        add(`find "the": first result shown`, found.first);
        add(`find "the": longest task while counting`, found.longest);
        add(`find: keystroke to painted frame`, found.key);
        const scrolled = await scrollTimed(page);
        add(`scroll ${key}: frames over 50 ms`, scrolled.long);
        add(`scroll ${key}: worst frame`, scrolled.worst);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

const TARGETS = {
  cold: 600, warm: 300, change: 100, 'first result': 100, 'longest task': 50, keystroke: 50, 'worst frame': 50, 'over 50': 0
};
const targetOf = (name) => {
  for (const [word, ms] of Object.entries(TARGETS)) if (name.includes(word)) return ms;
  return null;
};
const fmt = (x) => (x === undefined ? '-' : x < 10 ? x.toFixed(1) : x.toFixed(0));

const nowRuns = {}, baseRuns = {};
for (let i = 0; i < RUNS; i++) {
  if (BASE) await round(BASE, baseRuns);
  await round(LAUNCHER, nowRuns);
}
const medians = (runs) => Object.fromEntries(Object.entries(runs).map(([k, v]) => [k, median(v)]));
const now = medians(nowRuns);
const base = BASE ? medians(baseRuns) : null;
console.log(`reader, median of ${RUNS}, ms unless counted${BASE ? '; before = ' + BASE : ''}; load average ` +
  loadavg().map((x) => x.toFixed(1)).join(' '));
const width = Math.max(...Object.keys(now).map((k) => k.length));
console.log(`  ${'measure'.padEnd(width)}  target   ${base ? 'before    ' : ''}now     ${base ? 'before/now' : ''}`);
for (const [name, value] of Object.entries(now)) {
  const target = targetOf(name);
  const before = base ? base[name] : undefined;
  const ratio = base && value > 0 ? (before / value).toFixed(1) + '×' : '';
  console.log(`  ${name.padEnd(width)}  ${String(target ?? '').padStart(6)}   ${base ? fmt(before).padStart(8) + '  ' : ''}${fmt(value).padStart(6)}   ${ratio}`);
}
