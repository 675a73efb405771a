// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main thread's time goes while a work opens cold through its route: a Chrome trace of the open, from the
// route change to the first painted frame of its text, summed by event (self time, thread time) on the page's main
// thread, with the largest single tasks beside.
//
//   bench/reader/trace <work key> [runs]       (CF_LAUNCHER defaults to build/calimere-fennick)
import { writeFileSync } from 'node:fs';
import { startLauncher, LAUNCHER } from '../../tests/e2e/harness.mjs';
import { launchChromium, bootedPage } from '../grid-watch.mjs';

const KEY = process.argv[2];
const RUNS = Number(process.argv[3] || 1);
if (!KEY) throw new Error('usage: bench/reader/trace <work key> [runs]');

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'loading', 'blink.user_timing', 'v8', 'disabled-by-default-devtools.timeline.stack'];

async function traceOnce(browser) {
  const { context, page } = await bootedPage(browser, { touched: true });
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const finished = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: CATEGORIES.join(','), transferMode: 'ReportEvents' });
  const timing = await page.evaluate((k) => new Promise((done) => {
    performance.mark('qx-open-start');
    const t0 = performance.now();
    location.hash = '#/read/' + k;
    const poll = () => {
      const col = document.getElementById('reader-content');
      if (col.querySelector('[data-entry-idx]') && col.scrollHeight > col.clientHeight + 4) {
        requestAnimationFrame(() => {
          performance.mark('qx-open-end');
          const book = performance.getEntriesByType('resource').find((r) => r.name.includes('/books/' + k + '.js'));
          const at = (x) => (book ? Math.round(x - t0) : null);
          done({ wall: performance.now() - t0, fetch: book && at(book.startTime), request: book && at(book.requestStart), first: book && at(book.responseStart),
            last: book && at(book.responseEnd), bytes: book && book.encodedBodySize });
        });
      } else requestAnimationFrame(poll);
    };
    poll();
  }), KEY);
  await cdp.send('Tracing.end');
  await finished;
  await context.close();
  return { timing, events };
}

function summarise(events) {
  const mark = (n) => events.find((e) => e.name === n);
  const start = mark('qx-open-start'), end = mark('qx-open-end');
  const main = `${start.pid}:${start.tid}`;
  const spans = events.filter((e) => `${e.pid}:${e.tid}` === main && e.ph === 'X' && e.ts >= start.ts && e.ts <= end.ts)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const stack = [];
  const tasks = [];
  for (const e of spans) {
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
    const parent = stack[stack.length - 1];
    const rec = self.get(e.name) || { self: 0, count: 0 };
    rec.self += e.tdur ?? e.dur;
    rec.count++;
    self.set(e.name, rec);
    if (parent) self.get(parent.name).self -= e.tdur ?? e.dur;
    else tasks.push(e);
    stack.push(e);
  }
  const other = [...new Set(events.filter((e) => e.ph === 'X' && e.ts >= start.ts && e.ts <= end.ts &&
    `${e.pid}:${e.tid}` !== main && /Decode|Image|Raster/.test(e.name)).map((e) => e.name))];
  return { span: (end.ts - start.ts) / 1000, self, tasks, other, busy: tasks.reduce((s, e) => s + (e.tdur ?? e.dur), 0) / 1000 };
}

const launcher = await startLauncher(LAUNCHER);
const browser = await launchChromium();
try {
  for (let i = 0; i < RUNS; i++) {
    const { timing, events } = await traceOnce(browser);
    if (process.env.CF_TRACE_OUT) writeFileSync(`${process.env.CF_TRACE_OUT}-${i}.json`, JSON.stringify({ traceEvents: events }));
    const s = summarise(events);
    console.log(`${KEY}: book fetched at ${timing.fetch} ms, requested ${timing.request}, first byte ${timing.first}, last ${timing.last} ` +
      `(${timing.bytes} bytes sent)`);
    console.log(`${KEY}: open ${timing.wall.toFixed(0)} ms, main thread time ${s.busy.toFixed(0)} ms over ${s.span.toFixed(0)}`);
    [...s.self.entries()].sort((a, b) => b[1].self - a[1].self).slice(0, 14).forEach(([name, r]) =>
      console.log(`  ${name.padEnd(32)} ${(r.self / 1000).toFixed(1).padStart(7)} ms  x${r.count}`));
    console.log('  longest tasks: ' + s.tasks.sort((a, b) => b.dur - a.dur).slice(0, 6)
      .map((e) => `${(e.dur / 1000).toFixed(0)} ms (thread ${((e.tdur ?? e.dur) / 1000).toFixed(0)})`).join(', '));
    if (s.other.length) console.log('  off the main thread: ' + s.other.join(', '));
  }
} finally {
  await browser.close();
  await launcher.stop();
}
