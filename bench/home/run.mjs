// SPDX-License-Identifier: GPL-3.0-or-later
// Home screen benchmark in headless chromium against the real launcher, already warm (one load discarded): the time
// from navigation to the home grid drawn (author chips in the grid and a frame painted after them), with the
// document's arrival and DOMContentLoaded beside it, for a first visit (the start screen over the home) and for a
// returning user (the start screen not shown, the landscape switched off); a fresh browser context per load, so
// nothing comes from the browser's cache. As many traced loads again give the main thread's own running time up to the
// grid, a figure that a machine busy with other work does not stretch. With CF_BENCH_BEFORE naming an older build's
// launcher, that build is measured the same way, side by side.
//
//   bench/home/run [loads]        (CF_LAUNCHER defaults to build/calimere-fennick; 5 loads by default)
import path from 'node:path';
import { loadavg } from 'node:os';
import { startLauncher, quietStart, BASE_URL, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { watchGrid, launchChromium } from '../grid-watch.mjs';

const LOADS = Number(process.argv[2] || 5);
const CASES = [['first visit', false], ['returning user', true]];
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// The main thread's own running time (thread time, which a busy machine does not stretch) from navigation to the
// grid drawn, from a trace of the load: the work the page costs, apart from the waits on a shared processor.
function mainThreadMs(events, gridMs) {
  const nav = events.find((e) => e.name === 'navigationStart' && /^http:/.test(e.args?.data?.documentLoaderURL || ''));
  if (!nav) return NaN;
  const end = nav.ts + gridMs * 1000;
  return events.filter((e) => e.tid === nav.tid && e.ph === 'X' && e.name === 'RunTask' && e.ts >= nav.ts && e.ts < end)
    .reduce((sum, e) => sum + (e.tdur || 0), 0) / 1000;
}

async function oneLoad(browser, returning, traced = false) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const events = [];
  const cdp = traced ? await context.newCDPSession(page) : null;
  if (cdp) {
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: {
      includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing'] } });
  }
  // The watcher reports through a binding: polling the page would load the driver's scripts into it mid-load.
  let drawn, timer;
  const grid = new Promise((resolve, reject) => {
    drawn = resolve;
    timer = setTimeout(() => reject(new Error('the home grid was not drawn within 60 s')), 60000);
  });
  await page.exposeFunction('__benchGridDone', () => drawn());
  await page.addInitScript(watchGrid);
  if (returning) await page.addInitScript(quietStart);
  await page.goto(BASE_URL + '/', { waitUntil: 'commit' });
  await grid.finally(() => clearTimeout(timer));
  // The grid can be drawn before the document is all read: its DOMContentLoaded is waited for, after the timing.
  await page.waitForLoadState('domcontentloaded');
  const t = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return { grid: window.__benchGrid, response: nav.responseEnd, dcl: nav.domContentLoadedEventEnd,
      bytes: nav.transferSize, decoded: nav.decodedBodySize, intro: document.documentElement.classList.contains('qx-intro') };
  });
  if (cdp) {
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await complete;
    t.cpu = mainThreadMs(events, t.grid);
  }
  await context.close();
  if (t.intro === returning) throw new Error(`the start screen ${returning ? 'showed' : 'did not show'} on a ${returning ? 'return' : 'first visit'}`);
  return t;
}

// One round for a build: its launcher and a fresh browser, one load to warm them, then `loads` timed loads of each
// case, the cases taking turns.
async function round(launcher, loads) {
  const server = await startLauncher(launcher);
  const browser = await launchChromium();
  try {
    await oneLoad(browser, false);
    const out = CASES.map(() => []);
    for (let i = 0; i < loads; i++) for (const [c, [, returning]] of CASES.entries()) out[c].push(await oneLoad(browser, returning));
    // Traced loads apart, since tracing slows the page: the main thread's running time.
    for (let i = 0; i < loads; i++) for (const [c, [, returning]] of CASES.entries()) out[c][i].cpu = (await oneLoad(browser, returning, true)).cpu;
    return out;
  } finally {
    await browser.close();
    await server.stop();
  }
}

// With an older build, the two take turns a load at a time, so that a machine busy with other work weighs on both
// alike; alone, this build's loads run in one round.
const builds = [];
if (process.env.CF_BENCH_BEFORE) builds.push(['before', path.resolve(process.env.CF_BENCH_BEFORE), CASES.map(() => [])]);
builds.push(['this build', LAUNCHER, CASES.map(() => [])]);
const collect = (build, rounds) => rounds.forEach((loads, c) => build[2][c].push(...loads));
if (builds.length === 1) collect(builds[0], await round(LAUNCHER, LOADS));
else for (let i = 0; i < LOADS; i++) for (const build of builds) collect(build, await round(build[1], 1));

const row = (label, pick, target = '') => console.log(label.padEnd(30) + builds.map(([, , l]) => pick(l).padStart(17)).join('') + '   ' + target);
console.log(`${LOADS} loads of each case after a warm-up, medians, 1280 x 860; load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(''.padEnd(30) + builds.map(([name]) => name.padStart(17)).join(''));
CASES.forEach(([name], c) => {
  const ms = (key) => (cases) => median(cases[c].map((l) => l[key])).toFixed(0) + ' ms';
  console.log(name);
  row('  document received', ms('response'));
  row('  DOMContentLoaded done', ms('dcl'));
  row('  home grid drawn', ms('grid'), 'target <= 400 ms');
  row('  main thread running', ms('cpu'), '(thread time to the grid, traced loads)');
  if (builds.length === 2) {
    const grid = builds.map(([, , cases]) => median(cases[c].map((x) => x.grid)));
    console.log(`  home grid drawn, before / this build: ${(grid[0] / grid[1]).toFixed(2)}×`);
  }
});
row('document, gzip / decoded', (cases) => (cases[0][0].bytes / 1048576).toFixed(2) + ' / ' + (cases[0][0].decoded / 1048576).toFixed(2) + ' MB');
