// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the benchmarks: the browser as the tests run it, a booted library page, and the watch on the home grid.
import { chromium } from 'playwright-core';
import { CHROMIUM_FLAGS, BASE_URL, quietStart } from '../tests/e2e/harness.mjs';

// Headless chromium as the tests run it (tests/e2e/harness.mjs), without the background work that would weigh on the
// timings; `extra` adds flags.
export function launchChromium(extra = []) {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: [...CHROMIUM_FLAGS, ...extra], headless: true });
}

// Runs in the page before any of its scripts: notes when the grid first holds author chips and reports when they are
// drawn in __benchGrid and to the page binding __benchGridDone when there is one (a benchmark that waits on the binding
// does not poll the page, which would load the driver's own scripts into it while it loads). Chips that are in the
// document before its first paint are drawn with that paint, at its time: while the document is still being parsed
// the browser runs animation frames but may hold back their paint, and a task after a frame may wait behind the
// parser, so neither tells when they show. Chips added after the first paint are drawn by the next frame. It watches
// the document only until #grid exists and then the grid's own children, and asks for no frames of its own before
// the chips are there, so that it adds next to nothing to the load it times.
export function watchGrid() {
  window.__benchGrid = null;
  let observer = null;
  const report = (at) => {
    window.__benchGrid = at;
    if (typeof window.__benchGridDone === 'function') window.__benchGridDone(at);
  };
  // Chips in the document before its first paint are drawn with it; chips added later, with the next frame (the
  // time a task after that frame starts, at the latest).
  const found = () => {
    const seen = performance.now();
    window.__benchGrid = -1;
    observer.disconnect();
    if (!performance.getEntriesByName('first-paint').length) {
      firstPaint((painted) => report(Math.max(seen, painted)));
      return;
    }
    requestAnimationFrame(() => setTimeout(() => report(Math.max(seen, performance.now())), 0));
  };
  const firstPaint = (then) => {
    const paint = () => performance.getEntriesByName('first-paint')[0];
    if (paint()) return then(paint().startTime);
    const paints = new PerformanceObserver(() => {
      if (!paint()) return;
      paints.disconnect();
      then(paint().startTime);
    });
    paints.observe({ type: 'paint', buffered: true });
  };
  const watchGridChildren = (grid) => {
    observer.disconnect();
    observer = new MutationObserver(() => { if (grid.querySelector(':scope > .qx-author-chip')) found(); });
    observer.observe(grid, { childList: true });
    if (grid.querySelector(':scope > .qx-author-chip')) found();
  };
  observer = new MutationObserver(() => {
    const grid = document.getElementById('grid');
    if (grid) watchGridChildren(grid);
  });
  observer.observe(document, { childList: true, subtree: true });
}

// A fresh context on the booted library at 1280 x 860, as a returning reader with the scene off (the start screen and
// the landscape would share the main thread with what is timed; they have a benchmark of their own). `touched`: a
// reader who has pressed the page, as one who opens a work from the library has, so that opening it plays its sound
// and the page's audio is set up then; the press falls on a part of the top bar that does nothing.
export async function bootedPage(browser, { touched = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.addInitScript(quietStart);
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => window.__qxBooted === true);
  if (touched) {
    const spot = await page.evaluate(() => {
      const bar = document.querySelector('.lib-topbar').getBoundingClientRect();
      const x = Math.round(bar.left + bar.width / 2), y = Math.round(bar.top + 4);
      const el = document.elementFromPoint(x, y);
      return el && !el.closest('a, button, input, [role="button"], [tabindex]') ? { x, y } : null;
    });
    if (!spot) throw new Error('no quiet spot to press in the top bar');
    await page.mouse.click(spot.x, spot.y);
  }
  return { context, page };
}
