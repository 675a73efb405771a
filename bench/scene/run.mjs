// SPDX-License-Identifier: GPL-3.0-or-later
// The landscape behind the library, in headless chromium against the real launcher:
//  - the time of one frame of the scene, at 1280 x 860 (DPR 1) and 2560 x 1440 (DPR 2), and at 1280 x 860 in the dark
//    theme (with the stars), median and 95th percentile over the frames (target: median under 4 ms): on the page's
//    thread, the frame's script alone and with the drawing flushed to pixels (the canvas read back one pixel); in
//    the scene's worker, where the scene draws when the browser can hand it the canvas, the frame's drawing there
//    (the page's thread then spends nothing on frames);
//  - resizing the window back and forth: the page's longest task while each rebuild runs, the long tasks (over
//    50 ms) seen meanwhile (target: none) and the time from the end of the resize to the new layer on screen;
//  - the time from navigation to the home grid drawn, first visit with the start screen against the scene switched
//    off, loads interleaved, fresh context each (target: the start screen adds nothing).
// A build with the worker runs twice: as it comes, and with the canvas not transferable, so drawing in the page.
// With CF_BENCH_BEFORE naming an older build's launcher, both builds are measured in turns, round by round, so that
// a machine busy with other work weighs on both alike.
//
//   bench/scene/run [frames] [loads] [rounds]   (CF_LAUNCHER defaults to build/calimere-fennick; 300 frames, 7 loads
//                                                and 1 round, or 2 rounds with CF_BENCH_BEFORE; 0 frames: only
//                                                the home grid loads)
import path from 'node:path';
import { loadavg } from 'node:os';
import { startLauncher, BASE_URL, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { watchGrid, launchChromium } from '../grid-watch.mjs';

const FRAMES = Number(process.argv[2] || 300);
const LOADS = Number(process.argv[3] || 7);
const ROUNDS = Number(process.argv[4] || (process.env.CF_BENCH_BEFORE ? 2 : 1));
// Window size, device pixel ratio and theme: the dark theme adds the twinkling stars.
const CASES = [[1280, 860, 1, 'light'], [2560, 1440, 2, 'light'], [1280, 860, 1, 'dark']];
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p95 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

// Times every animation-frame callback of the scene drawn in the page: its script, then the canvas flushed by a
// one-pixel read. While a resize rebuild is under way (from the scene's 160 ms timer to the new layer on screen),
// times every callback of the page, whichever way the rebuild is scheduled.
function timeSceneFrames() {
  window.__frameScript = [];
  window.__frameTotal = [];
  window.__rebuild = null;
  const timed = (fn) => function (...args) {
    const t0 = performance.now();
    try {
      return fn.apply(this, args);
    } finally {
      if (__rebuild) __rebuild.longest = Math.max(__rebuild.longest, performance.now() - t0);
    }
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => raf(timed((now) => {
    const canvas = document.getElementById('qx-lib3d');
    const t0 = performance.now();
    fn(now);
    const t1 = performance.now();
    if (canvas && window.__qxLib3D && fn.name === 'tick' && !__rebuild) {
      canvas.getContext('2d').getImageData(0, 0, 1, 1);
      __frameScript.push(t1 - t0);
      __frameTotal.push(performance.now() - t0);
    }
  }));
  const later = window.setTimeout.bind(window);
  window.setTimeout = (fn, ms, ...rest) => {
    if (typeof fn !== 'function') return later(fn, ms, ...rest);
    if (ms === 160) {
      const resized = fn;
      fn = () => {
        __rebuild = { start: performance.now(), longest: 0 };
        resized();
      };
    }
    return later(timed(fn), ms, ...rest);
  };
  if (window.requestIdleCallback) {
    const idle = window.requestIdleCallback.bind(window);
    window.requestIdleCallback = (fn, options) => idle(timed(fn), options);
  }
  // The canvas's size: asked of the scene where it answers (a worker's canvas cannot be read here).
  window.__sceneState = () => {
    if (typeof __qxLib3D.probe === 'function') return __qxLib3D.probe();
    const canvas = document.getElementById('qx-lib3d');
    return { width: canvas.width, height: canvas.height };
  };
  window.__longTasks = [];
  new PerformanceObserver((list) => list.getEntries().forEach((e) => __longTasks.push(e.duration)))
    .observe({ type: 'longtask', buffered: true });
}

// A returning user's settings: no start screen or card on '#book' (a hash that names a book skips the start screen).
function seen(theme) {
  localStorage.setItem('qx_onboard_v1', '1');
  localStorage.setItem('tolvar_theme', theme);
}

// A canvas handed to a worker can no longer give a context here.
function drawnInWorker() {
  try {
    __qxLib3D.canvas.getContext('2d');
    return false;
  } catch {
    return true;
  }
}

async function frameTimes(browser, width, height, dpr, theme, inPage) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr });
  const page = await context.newPage();
  await page.addInitScript(seen, theme);
  if (inPage) await page.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
  await page.addInitScript(timeSceneFrames);
  await page.goto(BASE_URL + '/#book');
  await page.waitForFunction(() => window.__qxLib3D, null, { timeout: 120000 });
  const worker = await page.evaluate(drawnInWorker);
  const t = { worker, script: [], total: [], inWorker: [] };
  if (worker) {
    const from = (await page.evaluate(() => __qxLib3D.probe({ timing: true }))).frames;
    await page.evaluate(async (n) => {
      while ((await __qxLib3D.probe()).frames < n) await new Promise((done) => setTimeout(done, 100));
    }, from + FRAMES + 30);
    t.inWorker = (await page.evaluate(() => __qxLib3D.probe({ timing: true }))).timing.slice(30, 30 + FRAMES);
  } else {
    await page.waitForFunction((n) => __frameTotal.length >= n, FRAMES + 30, { timeout: 120000 + FRAMES * 1000 });
    Object.assign(t, await page.evaluate(() => ({ script: __frameScript.slice(30), total: __frameTotal.slice(30) })));
  }
  const state = await page.evaluate(() => __sceneState());
  t.size = state.width + ' x ' + state.height;

  // Resizes: each rebuilds the static layer 160 ms after the last one.
  await page.evaluate(() => { __longTasks.length = 0; });
  const rebuilds = [];
  for (let i = 0; i < 6; i++) {
    const w = i % 2 ? width : Math.round(width * 0.8);
    await page.setViewportSize({ width: w, height });
    rebuilds.push(await page.evaluate(async (w) => {
      while (!__rebuild || (await __sceneState()).width !== Math.round(w * devicePixelRatio)) {
        await new Promise((done) => setTimeout(done, 5));
      }
      const done = { longest: __rebuild.longest, shown: performance.now() - __rebuild.start };
      __rebuild = null;
      return done;
    }, w));
  }
  const longTasks = await page.evaluate(() => __longTasks.slice());
  await context.close();
  return { ...t, longTasks, rebuilds };
}

// The same resizes with the scene switched off, each given the time a rebuild took: the long tasks that the page
// itself has on a resize (its layout at the new width), whatever the scene does.
async function resizeWithoutScene(browser, width, height, dpr, shown) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem('tolvar_lib3d', 'off'));
  await page.addInitScript(seen, 'light');
  await page.addInitScript(timeSceneFrames);
  await page.goto(BASE_URL + '/#book');
  await page.waitForFunction(() => window.__qxBooted);
  await page.waitForTimeout(1000);
  await page.evaluate(() => { __longTasks.length = 0; });
  for (let i = 0; i < 6; i++) {
    await page.setViewportSize({ width: i % 2 ? width : Math.round(width * 0.8), height });
    await page.waitForTimeout(160 + shown);
  }
  const longTasks = await page.evaluate(() => __longTasks.slice());
  await context.close();
  return longTasks;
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

// One round for a build: its launcher and a fresh browser; the frames at each size, the scene as the build draws it
// and drawn in the page, then the grid loads.
async function round(launcher, into) {
  const server = await startLauncher(launcher);
  const browser = await launchChromium();
  try {
    for (const inPage of FRAMES ? [false, true] : []) {
      // A build without the worker draws in the page as it comes.
      if (inPage && !Object.values(into.asIs).some((at) => at.worker)) break;
      const mode = inPage ? into.inPage : into.asIs;
      for (const [w, h, dpr, theme] of CASES) {
        const r = await frameTimes(browser, w, h, dpr, theme, inPage);
        const at = mode[`${w} x ${h} DPR ${dpr}, ${theme}`] ||=
          { script: [], total: [], inWorker: [], longest: [], shown: [], longTasks: [] };
        at.canvas = r.size;
        at.worker = r.worker;
        for (const k of ['script', 'total', 'inWorker']) at[k].push(...r[k]);
        at.longest.push(...r.rebuilds.map((x) => x.longest));
        at.shown.push(...r.rebuilds.map((x) => x.shown));
        at.longTasks.push(...r.longTasks);
        if (!inPage) {
          at.plainLongTasks ||= [];
          at.plainLongTasks.push(...await resizeWithoutScene(browser, w, h, dpr, median(r.rebuilds.map((x) => x.shown))));
        }
      }
    }
    await gridTime(browser, true);
    for (let i = 0; i < LOADS; i++) {
      const a = await gridTime(browser, true);
      if (!a.intro) throw new Error('the start screen did not show');
      into.on.push(a.grid);
      into.off.push((await gridTime(browser, false)).grid);
    }
  } finally {
    await browser.close();
    await server.stop();
  }
}

const builds = [];
if (process.env.CF_BENCH_BEFORE) builds.push({ name: 'before', launcher: path.resolve(process.env.CF_BENCH_BEFORE) });
builds.push({ name: 'this build', launcher: LAUNCHER });
for (const build of builds) Object.assign(build, { asIs: {}, inPage: {}, on: [], off: [] });
for (let r = 0; r < ROUNDS; r++) for (const build of builds) await round(build.launcher, build);

// The columns: each build as it comes, then drawing in the page where that differs (a build with the worker).
const columns = [];
for (const b of builds) {
  const worker = Object.values(b.asIs).some((at) => at.worker);
  columns.push({ name: b.name + (worker ? ' (worker)' : ''), sizes: b.asIs });
  if (worker) columns.push({ name: b.name + ' (page)', sizes: b.inPage });
}
const ms = (x) => (x === undefined || Number.isNaN(x) ? '-' : x.toFixed(2) + ' ms').padStart(22);
const med = (xs) => (xs.length ? median(xs) : undefined);
const pct = (xs) => (xs.length ? p95(xs) : undefined);
const row = (label, pick, target = '') => console.log('  ' + label.padEnd(34) + columns.map((c) => pick(c)).join('') + '   ' + target);
console.log(`scene frames (${FRAMES} a round after 30 discarded, ${ROUNDS} round(s)); load average ` +
  loadavg().map((x) => x.toFixed(1)).join(' '));
if (FRAMES) console.log('  '.padEnd(36) + columns.map((c) => c.name.padStart(22)).join(''));
for (const size of FRAMES ? Object.keys(columns[0].sizes) : []) {
  console.log(`  ${size} (canvas ${columns[0].sizes[size].canvas})`);
  const at = (c) => c.sizes[size];
  row('page: frame script, median', (c) => ms(med(at(c).script)));
  row('page: frame script, p95', (c) => ms(pct(at(c).script)));
  row('page: frame script + pixels, median', (c) => ms(med(at(c).total)), 'target < 4 ms');
  row('page: frame script + pixels, p95', (c) => ms(pct(at(c).total)));
  row('worker: frame drawing, median', (c) => ms(med(at(c).inWorker)), 'target < 4 ms');
  row('worker: frame drawing, p95', (c) => ms(pct(at(c).inWorker)));
  row('resize: longest task, median', (c) => ms(median(at(c).longest)));
  row('resize: longest task, max', (c) => ms(Math.max(...at(c).longest)));
  row('resize: tasks over 50 ms', (c) => String(at(c).longTasks.length).padStart(22), 'target: none');
  row('resize: longest of those', (c) => ms(at(c).longTasks.length ? Math.max(...at(c).longTasks) : undefined));
  row('resize: new layer shown after', (c) => ms(median(at(c).shown)));
  row('resize, scene off: tasks > 50 ms', (c) => (at(c).plainLongTasks ? String(at(c).plainLongTasks.length) : '-').padStart(22));
  row('resize, scene off: longest of those', (c) => ms(at(c).plainLongTasks && at(c).plainLongTasks.length ?
    Math.max(...at(c).plainLongTasks) : undefined));
}
console.log(`home grid drawn, ${LOADS} loads each a round, interleaved, after one warm-up, medians`);
const gridRow = (label, pick, target = '') => console.log('  ' + label.padEnd(34) + builds.map((b) => pick(b)).join('') + '   ' + target);
console.log('  '.padEnd(36) + builds.map((b) => b.name.padStart(22)).join(''));
gridRow('start screen off (scene off)', (b) => ms(median(b.off)));
gridRow('start screen on (first visit)', (b) => ms(median(b.on)));
gridRow('ratio on / off', (b) => (median(b.on) / median(b.off)).toFixed(2).padStart(22), 'target: 1.00');
if (builds.length === 2 && FRAMES) {
  // The same measure on both sides: a frame drawn in the page, script and pixels.
  const pageSizes = (b) => (Object.values(b.inPage).length ? b.inPage : b.asIs);
  for (const size of Object.keys(builds[0].asIs)) {
    const f = (b) => median(pageSizes(b)[size].total);
    console.log(`frame in the page at ${size}, before / this build: ${(f(builds[0]) / f(builds[1])).toFixed(2)}x`);
  }
}
