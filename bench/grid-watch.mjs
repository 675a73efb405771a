// Shared by the benchmarks that time the library coming on screen.
import { chromium } from 'playwright-core';

// Headless chromium without the background work (networking, updates, sync) that would weigh on the timings.
export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    headless: true
  });
}

// Runs in the page before any of its scripts: notes when the grid first holds author chips, then waits a frame and the
// page's first paint, and reports the later of the three times in __benchGrid and to the page binding
// __benchGridDone when there is one (a benchmark that waits on the binding does not poll the page, which would load the
// driver's own scripts into it while it loads). The paint counts because a frame is no proof of one: while the
// document is still being parsed the browser runs animation frames but may hold back their paint, so chips that are
// in the markup before the first paint are drawn only with it. It watches the document only until #grid exists and
// then the grid's own children, and asks for no frames of its own, so that it adds next to nothing to the load it
// times.
export function watchGrid() {
  window.__benchGrid = null;
  let observer = null;
  const found = () => {
    const seen = performance.now();
    window.__benchGrid = -1;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => {
      const framed = Math.max(seen, performance.now());
      firstPaint((painted) => {
        window.__benchGrid = Math.max(framed, painted);
        if (typeof window.__benchGridDone === 'function') window.__benchGridDone(window.__benchGrid);
      });
    }, 0));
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
