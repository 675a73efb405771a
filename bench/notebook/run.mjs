// SPDX-License-Identifier: GPL-3.0-or-later
// Notebook benchmark in headless chromium against the real launcher: with a notebook of 10,000 notes and with one as
// large as the browser's storage holds, the time from opening the Saved view and the Notes panel to their first
// painted frame, and from each keystroke of a word typed in the Saved search to the frame that shows its results.
// With CF_BENCH_BEFORE naming an older build's launcher, that build is measured the same way, side by side; the
// builds take turns a round at a time (a fresh launcher and browser each).
//
//   bench/notebook/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import path from 'node:path';
import { launchChromium, bootedPage } from '../grid-watch.mjs';
import { startLauncher, LAUNCHER } from '../../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] || 5);
const WORD = 'liberty';
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => (x === undefined ? '—' : x.toFixed(1) + ' ms');

// Notes over twenty works, a highlighted quotation on every other one; `count` records, or as many as storage takes
// when `count` is null. Returns the number written.
const seed = (page, count) => page.evaluate((n) => {
  const words = ['liberty', 'union', 'people', 'crown', 'river', 'treaty', 'freedom', 'harvest', 'letter', 'war', 'law', 'town'];
  const text = (i, len) => Array.from({ length: len }, (_, j) => words[(i * 7 + j * 5 + (i >> 3)) % words.length]).join(' ');
  const keys = DIALOGUES.map((d) => d.key).filter(Boolean).slice(0, 20);
  const target = n || 20000;
  const maps = keys.map(() => ({}));
  for (let i = 0; i < target; i++) {
    const rec = { note: 'Note ' + i + ': ' + text(i, 14) + '.', st: 'Chapter ' + (i % 40 + 1), snip: text(i + 1, 12), ts: 1.7e12 + i };
    if (i % 2 === 0) Object.assign(rec, { ranges: [[0, 30, 'gold']], hs: [[text(i + 2, 6), 'gold']], v: 6 });
    maps[i % keys.length][Math.floor(i / keys.length)] = rec;
  }
  let written = 0;
  for (let w = 0; w < keys.length; w++) {
    const ids = Object.keys(maps[w]);
    const put = (m) => { try { localStorage.setItem('qx_ann:' + keys[w], JSON.stringify(Object.fromEntries(ids.slice(0, m).map((id) => [id, maps[w][id]])))); return true; } catch (e) { return false; } };
    if (put(ids.length)) { written += ids.length; continue; }
    let lo = 0, hi = ids.length; // the longest prefix of this work's records that fits
    while (lo < hi) { const mid = Math.ceil((lo + hi) / 2); if (put(mid)) lo = mid; else hi = mid - 1; }
    put(lo);
    return written + lo;
  }
  return written;
}, count);

// From `act` to the first frame painted after it.
const timed = (page, act) => page.evaluate((source) => new Promise((done) => {
  const t0 = performance.now();
  (0, eval)(source)();
  requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
}), act.toString());

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.__qxBooted === true && typeof qxOpenSaved === 'function' && typeof qxOpenNotes === 'function');
}

async function measure(browser, m, size) {
  const { context, page } = await bootedPage(browser);
  m.count[size] = await seed(page, size === 'quota' ? null : 10000);
  await reload(page);
  m.saved[size].push(await timed(page, () => qxOpenSaved()));
  m.cards[size] = await page.$$eval('#qx-nb .qx-nb-card', (c) => c.length);
  for (let i = 1; i <= WORD.length; i++) {
    await page.evaluate((q) => { document.querySelector('#qx-nb .qx-nb-q').value = q; }, WORD.slice(0, i));
    m.key[size].push(await timed(page, () => document.querySelector('#qx-nb .qx-nb-q').dispatchEvent(new Event('input'))));
  }
  await reload(page);
  m.panel[size].push(await timed(page, () => qxOpenNotes()));
  await context.close();
}

const fresh = () => ({ count: {}, cards: {}, saved: { '10k': [], quota: [] }, key: { '10k': [], quota: [] }, panel: { '10k': [], quota: [] } });
const builds = [];
if (process.env.CF_BENCH_BEFORE) builds.push(['before', fresh(), path.resolve(process.env.CF_BENCH_BEFORE)]);
builds.push(['this build', fresh(), LAUNCHER]);
for (let run = 0; run < RUNS; run++) {
  for (const [, m, launcher] of builds) {
    const server = await startLauncher(launcher);
    const browser = await launchChromium();
    try {
      for (const size of ['10k', 'quota']) await measure(browser, m, size);
    } finally {
      await browser.close();
      await server.stop();
    }
  }
}

const row = (label, pick, target) => console.log(label.padEnd(40) + builds.map(([, m]) => pick(m).padStart(14)).join('') + '   ' + target);
console.log(`${RUNS} runs, medians; notes over 20 works; "${WORD}" typed a letter at a time`);
console.log(''.padEnd(40) + builds.map(([name]) => name.padStart(14)).join(''));
for (const size of ['10k', 'quota']) {
  console.log(`${builds.at(-1)[1].count[size]} notes${size === 'quota' ? ' (storage full)' : ''}`);
  row('  Saved view, first frame', (m) => ms(median(m.saved[size])), size === '10k' ? 'target <= 200 ms' : '');
  row('    cards drawn in it', (m) => String(m.cards[size]), '');
  row('  Saved search, per keystroke', (m) => ms(median(m.key[size])), size === '10k' ? 'target <= 50 ms' : '');
  row('  Notes panel, first frame', (m) => ms(median(m.panel[size])), size === '10k' ? 'target <= 200 ms' : '');
}
