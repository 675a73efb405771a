// The landscape behind the library, in headless chromium against the real launcher:
//  - the main-thread time of one frame of the scene, at 1280 x 860 (DPR 1) and 2560 x 1440 (DPR 2): the frame's
//    script alone, and with the drawing flushed to pixels (the canvas read back one pixel), median and 95th
//    percentile over the frames (target: median under 4 ms);
//  - the longest task while the window is resized back and forth (each resize rebuilds the static layer; target:
//    no task over 50 ms), and the rebuild's own time;
//  - the time from navigation to the home grid drawn, first visit with the start screen against the scene switched
//    off, loads interleaved, fresh context each (target: the start screen adds nothing).
//
//   bench/scene/run [frames] [loads]     (CF_LAUNCHER defaults to build/calimere-fennick; 300 frames, 7 loads)
import { chromium } from 'playwright-core';
import { startLauncher, BASE_URL, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { watchGrid } from '../grid-watch.mjs';

const FRAMES = Number(process.argv[2] || 300);
const LOADS = Number(process.argv[3] || 7);
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p95 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

// Times every animation-frame callback of the scene: its script, then the canvas flushed by a one-pixel read.
function timeSceneFrames() {
  window.__frameScript = [];
  window.__frameTotal = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => raf((now) => {
    const canvas = document.getElementById('qx-lib3d');
    const t0 = performance.now();
    fn(now);
    const t1 = performance.now();
    if (canvas && window.__qxLib3D && fn.name === 'tick') {
      canvas.getContext('2d').getImageData(0, 0, 1, 1);
      __frameScript.push(t1 - t0);
      __frameTotal.push(performance.now() - t0);
    }
  });
  // The scene rebuilds in a timer 160 ms after the last resize: those timers' callbacks are timed.
  window.__rebuilds = [];
  const later = window.setTimeout.bind(window);
  window.setTimeout = (fn, ms, ...rest) => later(ms === 160 && typeof fn === 'function' ? () => {
    const t0 = performance.now();
    fn();
    __rebuilds.push(performance.now() - t0);
  } : fn, ms, ...rest);
  window.__longTasks = [];
  new PerformanceObserver((list) => list.getEntries().forEach((e) => __longTasks.push(e.duration)))
    .observe({ type: 'longtask', buffered: true });
}

// A returning user's settings: no start screen or card on '#book' (a hash that names a book skips the start screen).
function seen() {
  localStorage.setItem('qx_onboard_v1', '1');
}

async function frameTimes(browser, width, height, dpr) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr });
  const page = await context.newPage();
  await page.addInitScript(seen);
  await page.addInitScript(timeSceneFrames);
  await page.goto(BASE_URL + '/#book');
  await page.waitForFunction((n) => window.__frameTotal && __frameTotal.length >= n, FRAMES + 30, { timeout: 120000 });
  const t = await page.evaluate(() => ({ script: __frameScript.slice(30), total: __frameTotal.slice(30),
    size: document.getElementById('qx-lib3d').width + ' x ' + document.getElementById('qx-lib3d').height }));

  // Resizes: each rebuilds the static layer 160 ms after the last one.
  await page.evaluate(() => { __longTasks.length = 0; __rebuilds.length = 0; });
  for (let i = 0; i < 6; i++) {
    const w = i % 2 ? width : Math.round(width * 0.8);
    await page.setViewportSize({ width: w, height });
    await page.waitForFunction((w) => document.getElementById('qx-lib3d').width === Math.round(w * devicePixelRatio), w);
  }
  const { longTasks, rebuilds } = await page.evaluate(() => ({ longTasks: __longTasks.slice(), rebuilds: __rebuilds.slice() }));
  await context.close();
  return { ...t, longTasks, rebuilds };
}

async function gridTime(browser, startScreen) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  if (!startScreen) await page.addInitScript(() => localStorage.setItem('tolvar_lib3d', 'off'));
  await page.addInitScript(watchGrid);
  await page.goto(BASE_URL + '/', { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchGrid > 0, null, { timeout: 60000 });
  const t = await page.evaluate(() => ({ grid: __benchGrid, intro: document.documentElement.classList.contains('qx-intro') }));
  await context.close();
  return t;
}

const server = await startLauncher(LAUNCHER);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  headless: true
});
try {
  const ms = (x) => x.toFixed(2).padStart(8) + ' ms';
  console.log(`scene frames (${FRAMES} after 30 discarded), main-thread time per frame`);
  for (const [w, h, dpr] of [[1280, 860, 1], [2560, 1440, 2]]) {
    const r = await frameTimes(browser, w, h, dpr);
    console.log(`  ${w} x ${h} DPR ${dpr} (canvas ${r.size})`);
    console.log(`    script            median ${ms(median(r.script))}   p95 ${ms(p95(r.script))}`);
    console.log(`    script + pixels   median ${ms(median(r.total))}   p95 ${ms(p95(r.total))}   target: median < 4 ms`);
    console.log(`    resize rebuild    median ${ms(median(r.rebuilds))}   (${r.rebuilds.length} rebuilds)` +
      `   longest task ${ms(Math.max(0, ...r.longTasks))}   (${r.longTasks.length} tasks over 50 ms; target: none)`);
  }

  await gridTime(browser, true);
  const on = [], off = [];
  for (let i = 0; i < LOADS; i++) {
    const a = await gridTime(browser, true);
    if (!a.intro) throw new Error('the start screen did not show');
    on.push(a.grid);
    off.push((await gridTime(browser, false)).grid);
  }
  console.log(`home grid drawn, ${LOADS} loads each, interleaved, after one warm-up, medians`);
  console.log(`  start screen off (scene off)   ${ms(median(off))}`);
  console.log(`  start screen on (first visit)  ${ms(median(on))}   ratio on / off ${(median(on) / median(off)).toFixed(2)}`);
} finally {
  await browser.close();
  await server.stop();
}
