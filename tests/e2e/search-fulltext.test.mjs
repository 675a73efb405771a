// SPDX-License-Identifier: GPL-3.0-or-later
// Full-text search in the real browser: the fast scan returns exactly the reference scan's result lists over the
// whole collection, and the panel behaves as users see it. One page serves every test, so the books load once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { useLibrary, REPO, quietStart } from './harness.mjs';

const lib = useLibrary();
const REFERENCE = readFileSync(path.join(REPO, 'tests/e2e/search-reference.js'), 'utf8');

let shared = null;
async function page() {
  if (shared) return shared.page;
  const context = await lib.browser.newContext({ baseURL: lib.baseURL, viewport: { width: 1280, height: 860 } });
  const p = await context.newPage();
  await p.addInitScript(quietStart);
  await p.goto('/');
  await lib.waitForBoot(p);
  await p.addScriptTag({ content: REFERENCE });
  await p.evaluate(() => { __qxReferenceSearch.memo = new Map(); });
  shared = { context, page: p };
  return p;
}
after(async () => { if (shared) await shared.context.close(); });

// Runs a query through the panel and waits for its final status line.
async function panelSearch(p, query) {
  await p.evaluate((q) => qxOpenDeepSearch(q), query);
  await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in|No passage|No matches|Type at least/.test(document.getElementById('qx-fts2-status').textContent), null, { timeout: 240000 });
  return p.evaluate(() => ({
    status: document.getElementById('qx-fts2-status').textContent,
    groups: [...document.querySelectorAll('#qx-fts2-results .ft-group')].map((g) => g.textContent),
    marks: [...document.querySelectorAll('#qx-fts2-results .ft-result:not(.ft-work) .ft-snip')].map((s) => [...s.querySelectorAll('mark')].map((m) => m.textContent)),
    results: __qxFts2Panel.state.results.length
  }));
}

test('the fast scan gives exactly the reference results over the whole collection', { timeout: 1500000 }, async () => {
  const p = await page();
  const cases = [
    ['liberty union constitution', {}],
    ['pursuit of happiness', {}],
    ['"pursuit of happiness"', {}],
    ['free*', {}],
    ['free*', { wholeWords: true }],
    ['war', {}],
    ['war', { wholeWords: true }],
    ['"war"', { wholeWords: true }],
    ['zuni', {}],
    ['Zuñi', {}],
    ['crèvecœur', {}],
    ['pilot', { scope: 'life-on-the-mississippi' }],
    ['the', {}],
    ['"we the people" union', { lang: 'en' }],
    ['liberty', { lang: 'grc' }],
    ['th*ght', { wholeWords: true }],
    ["don't", {}],
    ['"don’t know"', {}],
    ['"prints & manuscripts"', {}],
    ['the people', {}],
    ['"of the" and', {}],
    ['xyzzyplugh', {}],
    ['boeuf', {}],
    ['Bœuf', {}],
    ['caesar', {}],
    ['kanati', {}],
    ['crevecoeur', {}],
    ['smallpox', {}],
    ['small-pox', { wholeWords: true }],
    ['today', {}],
    ['to-morrow', {}],
    ['"every thing"', {}],
    ['everything', { wholeWords: true }],
    ['"great spirit"', {}],
    ['"the great spirit" indian', {}],
    ['"reat spir"', {}],
    ['"we the people"', {}],
    ['"of the people"', { wholeWords: true }],
    ['"cotton gin"', {}],
    ['cotton gin', {}],
    ['"spirit of" liberty', {}],
    ['"united states" "great britain"', {}]
  ];
  // First with nothing loaded: the word index and its chunks of entry text stand in for the books, which stay
  // unloaded. The search worker reads them (the page itself fetches none); the page alone, as where no worker can be
  // had, gives the same (a few kinds of query: the checks themselves are shared), and so does the worker asked
  // the same twice in a row (the second time it answers from what it found the first).
  const inPageToo = ['liberty union constitution', '"we the people" union', 'free*', 'Zuñi', 'pilot', '"great spirit"'];
  const fromSearchFiles = await p.evaluate(async ([list, again]) => {
    const out = [], inPage = [], repeated = [], totals = [];
    const matching = (t) => JSON.stringify(Object.entries(t).filter(([, v]) => v.length).sort());
    for (const [q, o] of list) {
      const found = await __qxFtsRun.search(q, o);
      out.push(JSON.stringify(found.results));
      totals.push(matching(found.totals));
    }
    const pageFetches = performance.getEntriesByType('resource').filter((e) => /\/data\/search\//.test(e.name)).length;
    for (const [q, o] of list) {
      if (!again.includes(q)) continue;
      inPage.push(JSON.stringify((await __qxFtsRun.search(q, { ...o, worker: false })).results));
      await __qxFtsRun.search(q, o);
      repeated.push(JSON.stringify((await __qxFtsRun.search(q, o)).results));
    }
    return { out, inPage, repeated, totals, pageFetches, booksLoaded: DIALOGUES.filter((w) => TEXTS[w.key].entries).length };
  }, [cases, inPageToo]);
  assert.equal(fromSearchFiles.booksLoaded, 0);
  assert.equal(fromSearchFiles.pageFetches, 0, 'the worker reads the search files');
  const again = cases.map((c, i) => [c, fromSearchFiles.out[i]]).filter(([[q]]) => inPageToo.includes(q));
  assert.equal(fromSearchFiles.inPage.length, again.length);
  for (const [k, [[query, opts], out]] of again.entries()) {
    assert.equal(fromSearchFiles.inPage[k], out, `${query} ${JSON.stringify(opts)}: worker and page agree`);
    assert.equal(fromSearchFiles.repeated[k], out, `${query} ${JSON.stringify(opts)}: the worker repeats itself`);
  }
  // Straight and curly apostrophes find the same passages; an escaped ampersand reads as one.
  const [straight, curly, prints] = ["don't", '"don’t know"', '"prints & manuscripts"'].map((q) => JSON.parse(fromSearchFiles.out[cases.findIndex((c) => c[0] === q)]));
  assert.ok(straight.length >= 6 && curly.length > 0, `${straight.length} and ${curly.length} results`);
  assert.ok(prints.some((r) => /Prints &amp; manuscripts/i.test(r.snippet)), JSON.stringify(prints[0]));
  const loaded = await p.evaluate(async () => {
    for (const w of DIALOGUES) await loadBook(w.key);
    return DIALOGUES.filter((w) => TEXTS[w.key].entries && TEXTS[w.key].entries.length).length;
  });
  assert.equal(loaded, 53);
  for (const [i, [query, opts]] of cases.entries()) {
    // Every matching entry of every text is counted, by the index and its chunks, and over the books.
    const out = await p.evaluate(async ([q, o, early, earlyTotals]) => {
      const matching = (t) => JSON.stringify(Object.entries(t).filter(([, v]) => v.length).sort());
      const ref = JSON.stringify(__qxReferenceSearch(q, o));
      const refTotals = matching(__qxReferenceSearch(q, { ...o, counts: true }));
      const books = await __qxFtsRun.search(q, { ...o, index: false });
      const loaded = await __qxFtsRun.search(q, o);
      return {
        n: JSON.parse(ref).length,
        passages: Object.values(JSON.parse(refTotals)).reduce((sum, [, v]) => sum + v.length, 0),
        same: early === ref && JSON.stringify(loaded.results) === ref, sameUnindexed: JSON.stringify(books.results) === ref,
        counted: earlyTotals === refTotals && matching(loaded.totals) === refTotals && matching(books.totals) === refTotals
      };
    }, [query, opts, fromSearchFiles.out[i], fromSearchFiles.totals[i]]);
    assert.ok(out.same && out.sameUnindexed && out.counted, `${query} ${JSON.stringify(opts)}: ${JSON.stringify(out)}`);
    if (query !== 'xyzzyplugh' && opts.lang !== 'grc') assert.ok(out.n > 0, `${query} finds something`);
  }
  const mississippi = await p.evaluate(async () => {
    const matching = TEXTS['life-on-the-mississippi'].entries.filter((e) => /pilot/i.test(e.t)).length;
    const results = (await __qxFtsRun.search('pilot', { scope: 'life-on-the-mississippi' })).results.length;
    return { matching, results };
  });
  assert.ok(mississippi.matching >= 20, `${mississippi.matching} matching entries`);
  assert.equal(mississippi.results, 6, 'six results per text');
});

test('words anywhere, or an exact phrase in quotes', { timeout: 300000 }, async () => {
  const p = await page();
  const loose = await panelSearch(p, 'pursuit of happiness');
  const exact = await panelSearch(p, '"pursuit of happiness"');
  assert.match(exact.status, /^(\d+ shown of \d+ passages|\d+ passages?) in \d+ works?\.$/);
  assert.ok(exact.marks.length > 0 && exact.marks.length < loose.marks.length, `${exact.marks.length} < ${loose.marks.length}`);
  for (const marks of exact.marks) assert.ok(marks.some((m) => /^pursuit\s+of\s+happiness$/i.test(m)), JSON.stringify(marks));
  assert.ok(loose.marks.some((marks) => !marks.some((m) => /pursuit of happiness/i.test(m))), 'unquoted words need not be together');
  await lib.screenshots(p, 'search-fulltext-results');
});

test('whole words keep free* off carefree, and the language chips drop title results', { timeout: 300000 }, async () => {
  const p = await page();
  await panelSearch(p, 'free*');
  await p.click('#qx-fts2-opts [data-opt="ww"]');
  await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in/.test(document.getElementById('qx-fts2-status').textContent));
  const before = await p.$$eval('#qx-fts2-results .ft-snip mark', (ms) => ms.map((m) => (m.previousSibling ? m.previousSibling.textContent.slice(-1) : '') + '|' + m.textContent));
  assert.ok(before.length > 0);
  for (const m of before) assert.match(m, /^[^a-z0-9]?\|free\S*$/i);
  await p.click('#qx-fts2-opts [data-opt="ww"]');

  const titled = await panelSearch(p, 'walden');
  assert.equal(titled.groups[0], 'Matching works');
  await p.click('#qx-fts2-opts [data-opt="lang"][data-v="en"]');
  await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in/.test(document.getElementById('qx-fts2-status').textContent));
  assert.ok(!(await p.$$eval('#qx-fts2-results .ft-group', (g) => g.map((x) => x.textContent))).includes('Matching works'));
  await p.click('#qx-fts2-opts [data-opt="lang"][data-v=""]');
});

test('a new query stops the running one', { timeout: 300000 }, async () => {
  const p = await page();
  await p.evaluate(() => { __qxFts2Panel.run('liberty'); __qxFts2Panel.run('happiness'); });
  await p.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in/.test(document.getElementById('qx-fts2-status').textContent));
  const shown = await p.evaluate(async () => ({
    results: JSON.stringify(__qxFts2Panel.state.results),
    expected: JSON.stringify((await __qxFtsRun.search('happiness', {})).results),
    input: __qxFts2Panel.state.lastQuery
  }));
  assert.equal(shown.input, 'happiness');
  assert.equal(shown.results, shown.expected);
});

test('opening a result lands on its words in the reader', { timeout: 300000 }, async () => {
  const p = await page();
  await panelSearch(p, 'declaration independence');
  const chosen = await p.$eval('#qx-fts2-results .ft-result:not(.ft-work)', (b) => b.getAttribute('data-key'));
  await p.click('#qx-fts2-results .ft-result:not(.ft-work)');
  await p.waitForSelector('#reader-view.open');
  await p.waitForSelector('#reader-content mark.text-match.current', { timeout: 10000 });
  const landed = await p.evaluate(() => ({
    key: currentDialogue.key,
    mark: document.querySelector('#reader-content mark.text-match.current').textContent.toLowerCase(),
    bar: document.getElementById('stephanus-search-bar').style.display,
    mode: searchMode,
    active: document.body.classList.contains('qx-fts2-active')
  }));
  assert.deepEqual(landed, { key: chosen, mark: 'independence', bar: 'flex', mode: 'text', active: false });
});

test('find in text takes straight and curly apostrophes and quotes alike', { timeout: 120000 }, async () => {
  const p = await lib.open('/#/read/blackfeet-indian-stories');
  await p.waitForSelector('#reader-content .narrative-text');
  await p.click('#search-toggle-btn');
  await p.click('#mode-text');
  const found = [];
  for (const query of ["don't", 'don\u2019t', 'don\u02bct']) {
    await p.fill('#stephanus-input', query);
    await p.press('#stephanus-input', 'Enter');
    // matches are marked as they come into view, so the count is read from the find's own list, once finished
    await p.waitForFunction(() => !/\+$/.test(document.getElementById('st-result-msg').textContent));
    found.push([await p.textContent('#st-result-msg'), await p.evaluate(() => textMatches.length)]);
  }
  assert.match(found[0][0], /^1 of \d+$/);
  assert.ok(found[0][1] >= 3, JSON.stringify(found));
  assert.deepEqual(found[1], found[0]);
  assert.deepEqual(found[2], found[0]);
  // Folded as every search folds: a ligature, a prime inside a word, an accent
  await p.evaluate(() => { location.hash = '#/read/myths-of-the-cherokee'; });
  await p.waitForFunction(() => window.currentDialogue && currentDialogue.key === 'myths-of-the-cherokee' && document.querySelector('#reader-content .narrative-text'));
  if (!(await p.isVisible('#stephanus-input'))) await p.click('#search-toggle-btn');
  await p.click('#mode-text');
  const cherokee = [];
  for (const query of ['kanati', 'Kana\u2032t\u012d', 'KANATI']) {
    await p.fill('#stephanus-input', query);
    await p.press('#stephanus-input', 'Enter');
    await p.waitForFunction(() => !/\+$/.test(document.getElementById('st-result-msg').textContent));
    cherokee.push([await p.textContent('#st-result-msg'), await p.textContent('#reader-content mark.text-match.current')]);
  }
  assert.match(cherokee[0][0], /^1 of \d+$/);
  assert.match(cherokee[0][1], /^Kana\u2032t\u012d$/);
  assert.deepEqual(cherokee[1], cherokee[0]);
  assert.deepEqual(cherokee[2], cherokee[0]);
  await p.context().close();
});

// A search the worker cannot serve still gives the reference's results: refused entry chunks send the search to
// the books of the works concerned, refused bundles of first chunks to the chunks themselves (the same results as
// the page gives once they are served), and a worker that breaks down leaves the word index to the page.
const FAULTS = [
  { name: 'entry chunks refused', books: true,
    async arrange(p, seen) { await p.route('**/data/search/**/*.json', (route) => { seen.push(route.request().url()); return route.abort(); }); } },
  { name: 'bundles of first chunks refused', books: false, query: 'the people', lift: (p) => p.unrouteAll(),
    async arrange(p, seen) { await p.route('**/data/search/heads/*.json', (route) => { seen.push(route.request().url()); return route.abort(); }); } },
  { name: 'a worker that fails as it starts', books: false,
    async arrange(p) {
      await p.addInitScript(() => {
        const Real = window.Worker;
        window.Worker = class extends Real {
          constructor() { super(URL.createObjectURL(new Blob(['throw new Error("broken worker")'], { type: 'text/javascript' }))); }
        };
      });
    } }
];
for (const fault of FAULTS) {
  test(`a search survives ${fault.name}`, { timeout: 300000 }, async () => {
    const p = await lib.newPage();
    const seen = [];
    await fault.arrange(p, seen);
    await p.goto('/');
    await lib.waitForBoot(p);
    const query = fault.query || 'liberty union constitution';
    const out = await p.evaluate(async ([q, ref]) => {
      const results = JSON.stringify((await __qxFtsRun.search(q, {})).results);
      const loaded = DIALOGUES.filter((w) => TEXTS[w.key].entries).length;
      if (!loaded) return { results, loaded };
      // The reference scan reads the books in memory: the search loaded every work with a candidate entry, so every
      // work that can hold a match.
      eval(ref);
      return { results, loaded, expected: JSON.stringify(__qxReferenceSearch(q, {})) };
    }, [query, REFERENCE]);
    if (!out.loaded) {
      if (fault.lift) await fault.lift(p);
      out.expected = await p.evaluate(async (q) => JSON.stringify((await __qxFtsRun.search(q, { worker: false })).results), query);
    }
    if (fault.books) {
      assert.ok(seen.length > 0, 'the worker asked for entry chunks');
      assert.ok(out.loaded > 0 && out.loaded < 53, `${out.loaded} books read instead`);
    } else if (fault.lift) {
      assert.ok(seen.length > 0, 'the worker asked for bundles');
      assert.equal(out.loaded, 0, 'no book read');
    } else {
      assert.equal(out.loaded, 0, 'the page read the search files itself');
    }
    assert.ok(JSON.parse(out.results).length > 0);
    assert.equal(out.results, out.expected);
  });
}

test('on a reader address the book is read first, the search vocabulary once the text is on screen', { timeout: 120000 }, async () => {
  const p = await lib.newPage();
  const seen = [];
  p.on('request', (r) => seen.push(['start', r.url()]));
  p.on('requestfinished', (r) => seen.push(['end', r.url()]));
  const vocabularyAsked = p.waitForRequest((r) => /\/data\/search\/words\.bin/.test(r.url()), { timeout: 20000 }).catch(() => null);
  await p.goto('/#/read/the-federalist-papers');
  await p.waitForSelector('#reader-content .narrative-text');
  const vocabulary = async () => seen.findIndex(([kind, url]) => kind === 'start' && /\/data\/search\/words\.bin/.test(url));
  await vocabularyAsked;
  const bookRead = seen.findIndex(([kind, url]) => kind === 'end' && /\/books\/the-federalist-papers\.js/.test(url));
  assert.ok(bookRead !== -1, 'the book was read');
  assert.ok((await vocabulary()) > bookRead, 'the vocabulary after the book');
  const found = await p.evaluate(async () => (await __qxFtsRun.search('liberty', {})).results.length);
  assert.ok(found > 0);
  await p.context().close();
});
