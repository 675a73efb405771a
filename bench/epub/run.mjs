// SPDX-License-Identifier: GPL-3.0-or-later
// EPUB benchmark in headless chromium against the real launcher: for every work, the time from "This book as an
// EPUB" to the file offered (the book loaded, the EPUB made, pictures converted and all zipped), each work in a
// fresh page; the first download of a page, which also runs the EPUB maker's text, is timed on its own. Prints the
// largest work's time and the median over all works, medians of the runs. With CF_BENCH_EPUB_DIR set, the last
// run's files are written there (to check them all with epubcheck).
//
//   bench/epub/run [runs]        (CF_LAUNCHER defaults to build/calimere-fennick)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { launchChromium, bootedPage } from '../grid-watch.mjs';
import { startLauncher, LAUNCHER } from '../../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] || 3);
const LARGEST = 'journals-of-lewis-and-clark';
const OUT = process.env.CF_BENCH_EPUB_DIR;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => (x === undefined ? '—' : x.toFixed(0) + ' ms');

// One download as the menu item makes it, the file caught where it would be offered; answers the time and, when
// asked, the bytes.
const download = (page, key, keep) => page.evaluate(([k, keep]) => new Promise((done, fail) => {
  let bytes = null;
  __qxStudyUtil.saveFile = (name, data) => { bytes = data; return true; };
  const t0 = performance.now();
  qxDownloadEpub(qxResolveDialogue(k)).then((offered) => {
    const took = performance.now() - t0;
    if (!offered) fail(new Error('no EPUB of ' + k));
    else done({ took, size: bytes.length, data: keep ? Array.from(bytes) : null });
  });
}), [key, keep]);

const server = await startLauncher(LAUNCHER);
const browser = await launchChromium();
const times = {}, first = [], sizes = {};
try {
  let keys = [];
  for (let run = 0; run < RUNS; run++) {
    const { context, page } = await bootedPage(browser);
    keys = await page.evaluate(() => DIALOGUES.map((d) => d.key).filter(Boolean));
    first.push((await download(page, 'united-states-constitution', false)).took);
    await context.close();
    for (const key of keys) {
      const { context: c, page: p } = await bootedPage(browser);
      await download(p, 'declaration-of-independence', false); // the maker is run: what follows is the work alone
      const keep = !!OUT && run === RUNS - 1;
      const r = await download(p, key, keep);
      (times[key] ||= []).push(r.took);
      sizes[key] = r.size;
      if (keep) writeFileSync(path.join(OUT, key + '.epub'), Buffer.from(r.data));
      await c.close();
    }
  }
  const perWork = keys.map((k) => median(times[k]));
  console.log(`${RUNS} runs, medians; ${keys.length} works, each in a fresh page`);
  console.log('first download of a page (the maker run too), the constitution'.padEnd(66) + ms(median(first)).padStart(10));
  console.log(`largest work (${LARGEST}, ${(sizes[LARGEST] / 1e6).toFixed(1)} MB)`.padEnd(66) + ms(median(times[LARGEST])).padStart(10) + '   target <= 3000 ms');
  console.log('median work'.padEnd(66) + ms(median(perWork)).padStart(10) + '   target <= 500 ms');
  const slowest = keys.map((k, i) => [perWork[i], k]).sort((a, b) => b[0] - a[0]).slice(0, 3);
  console.log('slowest: ' + slowest.map(([t, k]) => `${k} ${ms(t)} (${(sizes[k] / 1e6).toFixed(1)} MB)`).join(', '));
} finally {
  await browser.close();
  await server.stop();
}
