import { chromium } from 'playwright-core';
import { startLauncher, BASE_URL, LAUNCHER, quietStart } from '../tests/e2e/harness.mjs';
const Q = process.argv[2] || 'liberty union constitution';
const server = await startLauncher(LAUNCHER);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'], headless: true });
for (let run = 0; run < 3; run++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.addInitScript(quietStart);
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => window.__qxBooted === true);
  await page.waitForTimeout(1500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const r = await page.evaluate(async (q) => {
    const t0 = performance.now();
    performance.clearResourceTimings();
    let first = null;
    const out = await __qxFtsRun.search(q, {}, { progress: (d, t, res) => { if (first === null && res.some((x) => !x.isTitle)) first = performance.now() - t0; } });
    const total = performance.now() - t0;
    const res = performance.getEntriesByType('resource').map((e) => [e.name.replace(/.*\/data\//, ''), Math.round(e.startTime - t0), Math.round(e.responseEnd - t0), e.encodedBodySize, e.decodedBodySize]);
    return { total, first, n: out.results.length, res };
  }, Q);
  const { profile } = await cdp.send('Profiler.stop');
  console.log(`run ${run}: total ${r.total.toFixed(0)} first ${r.first && r.first.toFixed(0)} n ${r.n}`);
  if (run === 2) {
    for (const x of r.res) console.log('  ', x.join('  '));
    const self = new Map();
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const dt = profile.timeDeltas; let i = 0;
    for (const s of profile.samples) { const n = byId.get(s); const k = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.slice(-30)}:${n.callFrame.lineNumber}`; self.set(k, (self.get(k) || 0) + (dt[i++] || 0) / 1000); }
    console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(1).padStart(8)} ${k}`).join('\n'));
  }
  await context.close();
}
await browser.close(); await server.stop();
