// SPDX-License-Identifier: GPL-3.0-or-later
// Full-text search benchmark in headless chromium against the real launcher: a three-word query over the whole
// library, cold (the first search after the page loads) and warm (repeated); a query of only very common words,
// cold, with the time its first results are shown; the JS heap after the first search; and the reference scan
// (entry by entry, every book loaded) measured in the same session, with a check that the results are identical.
// The cold queries are timed twice: issued the moment the library has booted (sharing the main thread with the rest
// of start-up) and as a user would type them, 1.5 s later on an idle page.
// With CF_BENCH_BEFORE naming an older build's launcher, that build is measured the same way, side by side, the two
// taking turns a round at a time.
//
//   bench/search/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, bootedPage } from '../grid-watch.mjs';
import { startLauncher, LAUNCHER } from '../../tests/e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const REFERENCE = readFileSync(path.join(here, '../../tests/e2e/search-reference.js'), 'utf8');
const QUERY = process.env.CF_BENCH_QUERY || 'liberty union constitution';
const COMMON = process.env.CF_BENCH_COMMON || 'the people';
const RUNS = Number(process.argv[2] || 5);
const WARM_REPEATS = 5;
const TYPING_MS = 1500; // from the library on screen to a typed query, at the quickest

// Each searched cold on a fresh page: the requests and bytes read until every work's first results are in, and when.
const SUITE = (process.env.CF_BENCH_SUITE || 'liberty union constitution|the people|"great spirit"|cotton gin|smallpox|liberty|"we the people"|free*').split('|');

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => (x == null ? '-' : x.toFixed(x < 10 ? 1 : 0) + ' ms');

// One search through the run API; `first` is when the first progress report carried a result.
const timedSearch = (page, query) => page.evaluate(async (q) => {
  const t0 = performance.now();
  let first = null;
  const out = await __qxFtsRun.search(q, {}, {
    progress: (done, total, results) => { if (first === null && results.some((r) => !r.isTitle)) first = performance.now() - t0; }
  });
  return { ms: performance.now() - t0, first, n: out.results.length };
}, query);

// A cold search's reads (the page's and its worker's) up to the moment every work's first results are in.
async function firstResultsCost(page, query) {
  const seen = [];
  const onDone = async (request) => {
    const sizes = await request.sizes().catch(() => null);
    seen.push({ url: request.url(), bytes: sizes ? sizes.responseBodySize + sizes.responseHeadersSize : 0, at: Date.now() });
  };
  page.on('requestfinished', onDone);
  const out = await page.evaluate(async (q) => {
    const t0 = performance.now(), wall0 = Date.now();
    let firstAll = null;
    await __qxFtsRun.search(q, {}, { progress: (done, total) => { if (done === total && firstAll === null) firstAll = performance.now() - t0; } });
    return { first: firstAll, wall0, wallFirst: wall0 + firstAll };
  }, query);
  await page.waitForTimeout(200);
  page.off('requestfinished', onDone);
  const before = seen.filter((r) => /\/data\/search\//.test(r.url) && !/words\.bin/.test(r.url) && r.at >= out.wall0 && r.at <= out.wallFirst + 5);
  return { ms: out.first, requests: before.length, kb: before.reduce((sum, r) => sum + r.bytes, 0) / 1024 };
}

async function heapMB(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize / 1048576;
}

const fresh = () => ({ suite: Object.fromEntries(SUITE.map((q) => [q, { ms: [], requests: [], kb: [] }])), cold: [], warm: [], common: [], commonFirst: [], typedCold: [], typedCommon: [], typedFirst: [], refCold: [], refWarm: [], fresh: 0, after: 0, n: 0, nCommon: 0, same: null });

// One round of every measure into `m`; the reference scan (slow: every book) in the first round only.
async function measure(browser, m, run, withReference) {
  let { context, page } = await bootedPage(browser);
  if (run === 0) m.fresh = await heapMB(page);
  const first = await timedSearch(page, QUERY);
  if (run === 0) m.after = await heapMB(page);
  m.cold.push(first.ms);
  m.n = first.n;
  for (let k = 0; k < WARM_REPEATS; k++) m.warm.push((await timedSearch(page, QUERY)).ms);
  await context.close();

  ({ context, page } = await bootedPage(browser));
  const common = await timedSearch(page, COMMON);
  m.common.push(common.ms);
  m.commonFirst.push(common.first);
  m.nCommon = common.n;
  await context.close();

  // The same two, cold, as a user would type them: a moment after the library is up, once the page is idle.
  for (const [query, into, firstInto] of [[QUERY, m.typedCold, null], [COMMON, m.typedCommon, m.typedFirst]]) {
    ({ context, page } = await bootedPage(browser));
    await page.waitForTimeout(TYPING_MS);
    await page.evaluate(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 })));
    const typed = await timedSearch(page, query);
    into.push(typed.ms);
    if (firstInto) firstInto.push(typed.first);
    await context.close();
  }

  for (const query of SUITE) {
    ({ context, page } = await bootedPage(browser));
    await page.waitForTimeout(TYPING_MS);
    const cost = await firstResultsCost(page, query);
    for (const k of ['ms', 'requests', 'kb']) m.suite[query][k].push(cost[k]);
    await context.close();
  }

  if (!withReference) return;
  // Reference: cold loads every book one after another, then scans; warm scans again.
  ({ context, page } = await bootedPage(browser));
  await page.addScriptTag({ content: REFERENCE });
  m.refCold.push(await page.evaluate(async (q) => {
    const t0 = performance.now();
    for (const w of DIALOGUES) { if (w.key && !w.hidden) await loadBook(w.key).catch(() => {}); }
    __qxReferenceSearch(q, {});
    return performance.now() - t0;
  }, QUERY));
  for (let k = 0; k < 2; k++) m.refWarm.push(await page.evaluate((q) => { const t0 = performance.now(); __qxReferenceSearch(q, {}); return performance.now() - t0; }, QUERY));
  m.same = await page.evaluate(async (qs) => {
    for (const q of qs) {
      if (JSON.stringify((await __qxFtsRun.search(q, {})).results) !== JSON.stringify(__qxReferenceSearch(q, {}))) return false;
    }
    return true;
  }, [QUERY, COMMON]);
  await context.close();
}

async function withLauncher(launcher, m, run, withReference) {
  const server = await startLauncher(launcher);
  const browser = await launchChromium(['--enable-precise-memory-info']);
  try {
    await measure(browser, m, run, withReference);
  } finally {
    await browser.close();
    await server.stop();
  }
}

// The builds take turns a round at a time (a fresh launcher and browser each), so that a machine busy with other
// work weighs on both alike.
const builds = [];
if (process.env.CF_BENCH_BEFORE) builds.push(['before', fresh(), path.resolve(process.env.CF_BENCH_BEFORE)]);
builds.push(['this build', fresh(), LAUNCHER]);
for (let run = 0; run < RUNS; run++) {
  for (const [name, m, launcher] of builds) await withLauncher(launcher, m, run, name === 'this build' && run === 0);
}

const row = (label, pick, target) => console.log(label.padEnd(34) + builds.map(([, m]) => pick(m).padStart(17)).join('') + '   ' + target);
console.log(`${RUNS} runs, medians; "${QUERY}" and "${COMMON}"`);
console.log(''.padEnd(34) + builds.map(([name]) => name.padStart(17)).join(''));
row(`cold, 3 words (${builds.at(-1)[1].n} results)`, (m) => ms(median(m.cold)), 'target <= 500 ms');
row('warm, 3 words', (m) => ms(median(m.warm)), 'target <= 20 ms');
row(`cold, common words (${builds.at(-1)[1].nCommon} results)`, (m) => ms(median(m.common)), 'target <= 1500 ms');
row('  first results shown after', (m) => ms(median(m.commonFirst)), 'target <= 300 ms');
row('typed 1.5 s on: 3 words, cold', (m) => ms(median(m.typedCold)), 'target <= 500 ms');
row('  common words, cold', (m) => ms(median(m.typedCommon)), 'target <= 1500 ms');
row('    first results shown after', (m) => ms(median(m.typedFirst)), 'target <= 300 ms');
row('JS heap, fresh page', (m) => m.fresh.toFixed(1) + ' MB', '');
row('JS heap after the first search', (m) => m.after.toFixed(1) + ' MB', 'target <= 40 MB');
console.log('until every work\'s first results are in (typed 1.5 s on, cold; the vocabulary not counted):');
for (const query of SUITE) {
  row(`  ${query}`.slice(0, 34), (m) => `${median(m.suite[query].requests)} req ${median(m.suite[query].kb).toFixed(0)} KB ${ms(median(m.suite[query].ms))}`,
    query === '"great spirit"' ? 'target <= 30 req, 600 KB, 150 ms' : 'target <= 30 req, 600 KB');
}
const last = builds.at(-1)[1];
console.log(`reference scan (every book loaded, entry by entry): cold ${ms(median(last.refCold))}, warm ${ms(median(last.refWarm))}; ` +
  `same results as the reference for both queries: ${last.same}`);
