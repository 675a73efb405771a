// Home screen benchmark in headless chromium against the real launcher, already warm (one load discarded): the time
// from navigation to the home grid drawn (author chips in the grid and a frame painted after them), with the
// document's arrival, DOMContentLoaded and the boot step beside it; a fresh browser context per load, so nothing
// comes from the browser's cache. With CF_BENCH_BEFORE naming an older build's launcher, that build is measured the
// same way, side by side.
//
//   bench/home/run [loads]        (CF_LAUNCHER defaults to build/calimere-fennick; 5 loads by default)
import path from 'node:path';
import { loadavg } from 'node:os';
import { chromium } from 'playwright-core';
import { startLauncher, BASE_URL, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { watchGrid } from '../grid-watch.mjs';

const LOADS = Number(process.argv[2] || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

async function oneLoad(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.addInitScript(watchGrid);
  await page.goto(BASE_URL + '/', { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchGrid > 0, null, { timeout: 60000 });
  const t = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return { grid: window.__benchGrid, response: nav.responseEnd, dcl: nav.domContentLoadedEventEnd,
      bytes: nav.transferSize, decoded: nav.decodedBodySize };
  });
  await context.close();
  return t;
}

// One round for a build: its launcher and a fresh browser, one load to warm them, then `loads` timed loads.
async function round(launcher, loads) {
  const server = await startLauncher(launcher);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    headless: true
  });
  try {
    await oneLoad(browser);
    const out = [];
    for (let i = 0; i < loads; i++) out.push(await oneLoad(browser));
    return out;
  } finally {
    await browser.close();
    await server.stop();
  }
}

// With an older build, the two take turns a load at a time, so that a machine busy with other work weighs on both
// alike; alone, this build's loads run in one round.
const builds = [];
if (process.env.CF_BENCH_BEFORE) builds.push(['before', path.resolve(process.env.CF_BENCH_BEFORE), []]);
builds.push(['this build', LAUNCHER, []]);
if (builds.length === 1) builds[0][2].push(...await round(LAUNCHER, LOADS));
else for (let i = 0; i < LOADS; i++) for (const build of builds) build[2].push(...await round(build[1], 1));

const row = (label, pick, target = '') => console.log(label.padEnd(30) + builds.map(([, , l]) => pick(l).padStart(17)).join('') + '   ' + target);
const ms = (key) => (loads) => median(loads.map((l) => l[key])).toFixed(0) + ' ms';
console.log(`${LOADS} loads after a warm-up, medians, 1280 x 860; load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(''.padEnd(30) + builds.map(([name]) => name.padStart(17)).join(''));
row('document received', ms('response'));
row('DOMContentLoaded done', ms('dcl'));
row('home grid drawn', ms('grid'), 'target <= 400 ms');
row('document, gzip / decoded', (l) => (l[0].bytes / 1048576).toFixed(2) + ' / ' + (l[0].decoded / 1048576).toFixed(2) + ' MB');
if (builds.length === 2) {
  const grid = builds.map(([, , l]) => median(l.map((x) => x.grid)));
  console.log('home grid drawn, before / this build: ' + (grid[0] / grid[1]).toFixed(2) + '×');
}
