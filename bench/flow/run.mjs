// SPDX-License-Identifier: GPL-3.0-or-later
// Verse and joining passes in headless chromium against the real launcher, on The Journals of Lewis and Clark (the
// largest work the joining treats): the first pass over a freshly rendered work and the periodic pass once it is
// treated (what every 5-second reader notification costs), each the median of many runs, next to the reference
// cost of one plain look at every block of the work (querySelectorAll over the reading area).
//
//   bench/flow/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick; target: periodic pass under 2 ms)
import { launchChromium } from '../grid-watch.mjs';
import { startLauncher, BASE_URL } from '../../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] || 200);
const KEY = 'journals-of-lewis-and-clark';
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => x.toFixed(3) + ' ms';

const launcher = await startLauncher();
const browser = await launchChromium();
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 860 } })).newPage();
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => window.__qxBooted === true);
  const r = await page.evaluate(async ({ key, runs }) => {
    const firsts = [];
    for (let i = 0; i < 5; i++) {
      openReader(qxResolveDialogue(key), 0);
      while (!document.querySelector('#reader-content [data-entry-idx]')) await new Promise((d) => setTimeout(d, 20));
      const t0 = performance.now();
      __qxReaderUtil.flowPass();
      firsts.push(performance.now() - t0);
      closeReader();
    }
    openReader(qxResolveDialogue(key), 0);
    await new Promise((d) => setTimeout(d, 200));
    __qxReaderUtil.flowPass();
    const periodic = [], reference = [];
    for (let i = 0; i < runs; i++) {
      let t0 = performance.now();
      __qxReaderUtil.flowPass();
      periodic.push(performance.now() - t0);
      t0 = performance.now();
      document.getElementById('reader-content').querySelectorAll('.narrative-block, .dialogue-block').length;
      reference.push(performance.now() - t0);
    }
    return { firsts, periodic, reference, joined: document.querySelectorAll('#reader-content .qx-cont').length };
  }, { key: KEY, runs: RUNS });
  console.log(`${KEY}: ${r.joined} joined pieces`);
  console.log(`  first pass on a fresh rendering, median of 5: ${ms(median(r.firsts))}`);
  console.log(`  periodic pass once treated, median of ${RUNS}: ${ms(median(r.periodic))} (target: under 2 ms); ` +
    `one look at every block: ${ms(median(r.reference))}`);
} finally {
  await browser.close();
  await launcher.stop();
}
