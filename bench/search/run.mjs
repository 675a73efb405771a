// Full-text search benchmark in headless chromium against the real launcher: a three-word query over the whole
// library, cold (first search after page load, books fetched as needed) and warm (repeated), side by side with the
// reference scan (entry by entry, no index, no kept folding) measured in the same session; plus memory.
//
//   bench/search/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import { readFileSync } from 'node:fs';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startLauncher, BASE_URL } from '../../tests/e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const REFERENCE = readFileSync(path.join(here, '../../tests/e2e/search-reference.js'), 'utf8');
const QUERY = process.env.CF_BENCH_QUERY || 'liberty union constitution';
const RUNS = Number(process.argv[2] || 5);
const WARM_REPEATS = 5;

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => x.toFixed(x < 10 ? 1 : 0) + ' ms';

async function freshPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => window.__qxBooted === true);
  await page.addScriptTag({ content: REFERENCE });
  return { context, page };
}

const fastSearch = (page) => page.evaluate(async (q) => {
  const t0 = performance.now();
  const out = await __qxFtsRun.search(q, {});
  return { ms: performance.now() - t0, n: out.results.length };
}, QUERY);

async function heapMB(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize / 1048576;
}

const launcher = await startLauncher();
const userDir = mkdtempSync(path.join(tmpdir(), 'cf-bench-chromium-'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-precise-memory-info'],
  headless: true
});
try {
  const cold = [], warm = [], refCold = [], refWarm = [];
  let memory = null, same = true, count = 0;
  for (let run = 0; run < RUNS; run++) {
    // Fast path: cold, then warm repeats.
    let { context, page } = await freshPage(browser);
    const fresh = run === 0 ? await heapMB(page) : 0;
    const first = await fastSearch(page);
    if (run === 0) {
      memory = { fresh, fast: await heapMB(page), kept: await page.evaluate(() => __qxFtsEngine.cacheSize()),
        booksLoaded: await page.evaluate(() => DIALOGUES.filter((w) => TEXTS[w.key].entries).length) };
    }
    cold.push(first.ms);
    count = first.n;
    for (let k = 0; k < WARM_REPEATS; k++) warm.push((await fastSearch(page)).ms);
    await context.close();

    // Reference: cold loads every book one after another, then scans; warm scans again.
    ({ context, page } = await freshPage(browser));
    const ref = await page.evaluate(async (q) => {
      const t0 = performance.now();
      for (const w of DIALOGUES) { if (w.key && !w.hidden) await loadBook(w.key).catch(() => {}); }
      const out = __qxReferenceSearch(q, {});
      return { ms: performance.now() - t0, n: out.length };
    }, QUERY);
    refCold.push(ref.ms);
    for (let k = 0; k < 2; k++) refWarm.push(await page.evaluate((q) => { const t0 = performance.now(); __qxReferenceSearch(q, {}); return performance.now() - t0; }, QUERY));
    if (run === 0) {
      memory.books = await heapMB(page);
      same = await page.evaluate(async (q) => {
        const fast = (await __qxFtsRun.search(q, {})).results;
        return JSON.stringify(fast) === JSON.stringify(__qxReferenceSearch(q, {}));
      }, QUERY);
    }
    await context.close();
  }
  const c = median(cold), w = median(warm), rc = median(refCold), rw = median(refWarm);
  console.log(`query: "${QUERY}" (${count} results), ${RUNS} runs, medians`);
  console.log(`cold  fast ${ms(c).padStart(9)}   reference ${ms(rc).padStart(9)}   ratio ${(rc / c).toFixed(1)}x   target <= 2000 ms`);
  console.log(`warm  fast ${ms(w).padStart(9)}   reference ${ms(rw).padStart(9)}   ratio ${(rw / w).toFixed(1)}x   target <= 150 ms, >= 10x`);
  console.log(`same results as the reference: ${same}`);
  console.log(`memory (JS heap after collection): fresh page ${memory.fresh.toFixed(0)} MB; after the first search ` +
    `${memory.fast.toFixed(0)} MB (+${(memory.fast - memory.fresh).toFixed(0)} MB: ${memory.kept.texts} texts kept folded, ` +
    `${(memory.kept.chars / 1e6).toFixed(1)} M characters with their stripped text; ${memory.booksLoaded} books loaded); ` +
    `every book loaded, as the reference scan needs: ${memory.books.toFixed(0)} MB`);
} finally {
  await browser.close();
  rmSync(userDir, { recursive: true, force: true });
  await launcher.stop();
}
