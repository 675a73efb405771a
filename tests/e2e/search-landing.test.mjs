// SPDX-License-Identifier: GPL-3.0-or-later
// Full-text results in the real browser: how they are laid out, and opening one lands on exactly the words that
// were clicked (the right occurrence current in the find bar, for plain, phrase, wildcard and folded queries,
// however long the work takes to arrive).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

async function search(page, query) {
  await page.evaluate((q) => qxOpenDeepSearch(q), query);
  await page.waitForFunction(() => !__qxFts2Panel.state.running && /passages? in|No passage|No matches/.test(document.getElementById('qx-fts2-status').textContent), null, { timeout: 240000 });
}

// Clicks the nth result (from 0) of a work and waits for the find bar to settle on a current match.
async function openNth(page, key, nth) {
  const rows = await page.$$(`#qx-fts2-results .ft-result[data-key="${key}"]:not(.ft-work)`);
  assert.ok(rows.length > nth, `${key} has ${rows.length} results`);
  const entry = await rows[nth].evaluate((b) => __qxFts2Panel.state.results[Number(b.getAttribute('data-i'))].entry);
  await rows[nth].click();
  await page.waitForSelector('#reader-content mark.text-match.current', { timeout: 120000 });
  // the rest of the count is finished in the background ("4 of 9+" first)
  await page.waitForFunction(() => !/\+$/.test(document.getElementById('st-result-msg').textContent));
  return page.evaluate((entryIdx) => {
    const current = document.querySelector('#reader-content mark.text-match.current');
    const parts = [...document.querySelectorAll('#reader-content mark.text-match.current')].map((m) => m.textContent).join('');
    return {
      key: currentDialogue.key,
      words: parts,
      inEntry: !!current.closest(`[data-entry-idx="${entryIdx}"]`),
      firstInEntry: current === document.querySelector(`[data-entry-idx="${entryIdx}"] mark.text-match`),
      message: document.getElementById('st-result-msg').textContent,
      field: document.getElementById('stephanus-input').value,
      position: currentMatchIdx + 1,
      count: textMatches.length
    };
  }, entry);
}

test('every hit of a work is within reach: "Show all" lists them as the list scrolls, and the last lands on its words', { timeout: 600000 }, async () => {
  const page = await lib.open('/');
  await search(page, 'liberty');
  const status = await page.textContent('#qx-fts2-status');
  const head = '#qx-fts2-results .ft-grp:has(.ft-all[data-text="the-federalist-papers"])';
  assert.equal(await page.textContent(`${head} .ft-count`), '6 of 106');
  assert.match(status, /^\d+ shown of \d+ passages in \d+ works\.$/);
  await page.click(`${head} .ft-all`);
  const rows = '#qx-fts2-results .ft-result[data-key="the-federalist-papers"]';
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length > 6, rows);
  assert.ok((await page.$$(rows)).length < 106, 'a long list is drawn as it scrolls');
  // scrolling down the list draws the rest
  await page.waitForFunction((sel) => {
    const all = document.querySelectorAll(sel);
    all[all.length - 1].scrollIntoView({ block: 'end' });
    return all.length === 106;
  }, rows, { polling: 100, timeout: 30000 });
  assert.equal(await page.textContent('#qx-fts2-results .ft-grp:has(.ft-result[data-key="the-federalist-papers"]) .ft-count'), '106 of 106');
  const landed = await openNth(page, 'the-federalist-papers', 105);
  assert.equal(landed.key, 'the-federalist-papers');
  assert.match(landed.words, /^liberty$/i);
  assert.ok(landed.inEntry, JSON.stringify(landed));
  assert.deepEqual(lib.errors(page), []);
});

test('a result lands on its own occurrence: nth hit, phrase, wildcard, folded', { timeout: 600000 }, async () => {
  const page = await lib.open('/');
  const cases = [
    // [query, work, result number (from 0), the words marked current, the find bar's line or null]
    ['liberty', 'common-sense', 3, /^liberty$/i, '4 of 9'],
    ['"pursuit of happiness"', 'declaration-of-independence', 0, /^pursuit of happiness$/i, null],
    ['free*', 'narrative-of-frederick-douglass', 2, /^free[a-z]*$/i, null],
    ['pinon', 'zuni-folk-tales', 2, /^piñon$/i, null],
    ['liberty constitution', 'the-federalist-papers', 4, /^constitution$/i, null],
    ['boeuf', 'twelve-years-a-slave', 1, /^bœuf$/i, null],
    ['kanati', 'myths-of-the-cherokee', 0, /^kana′tĭ$/i, null],
    ['smallpox', 'journal-of-john-woolman', 0, /^small-?pox$/i, null]
  ];
  for (const [query, key, nth, words, line] of cases) {
    await search(page, query);
    const landed = await openNth(page, key, nth);
    const why = `${query}: ${JSON.stringify(landed)}`;
    assert.equal(landed.key, key, why);
    assert.match(landed.words, words, why);
    assert.ok(landed.inEntry, why);
    assert.equal(landed.field, landed.words, why);
    assert.equal(landed.message, `${landed.position} of ${landed.count}`, why);
    if (line) assert.equal(landed.message, line, why);
  }
  assert.deepEqual(lib.errors(page).filter((e) => !/404|Failed to load resource/.test(e)), []);
});

test('landing waits for a work that takes long to arrive; leaving it or its failing to load cancels the landing', { timeout: 300000 }, async () => {
  // The page's clock runs on by itself and is moved ahead where the test would otherwise wait.
  const page = await lib.newPage();
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await search(page, 'buffalo');
  let release = null;
  let held = null;
  const holding = new Promise((resolve) => { held = resolve; });
  await page.route('**/books/journals-of-lewis-and-clark.js*', async (route) => {
    await new Promise((resolve) => { release = resolve; held(); });
    await route.continue();
  });
  await page.evaluate(() => { document.getElementById('stephanus-input').value = 'stale words'; });
  const landedPromise = openNth(page, 'journals-of-lewis-and-clark', 1);
  await page.waitForFunction(() => document.querySelector('#reader-content .book-loading'));
  await holding; // the loading view can show before the request reaches the route
  await page.clock.fastForward(5000); // well past the old three-second limit
  release();
  const landed = await landedPromise;
  assert.equal(landed.key, 'journals-of-lewis-and-clark');
  assert.match(landed.words, /^buffalo$/i);
  assert.ok(landed.inEntry);
  assert.equal(landed.field, landed.words);

  // Going back to the library while a slow work loads cancels the landing: no find bar on the next work.
  await search(page, 'buffalo');
  let requested = null;
  const asked = new Promise((resolve) => { requested = resolve; });
  let arrive = null;
  await page.route('**/books/myths-of-the-cherokee.js*', async (route) => {
    await new Promise((resolve) => { arrive = resolve; requested(); });
    await route.continue();
  });
  await page.click('#qx-fts2-results .ft-result[data-key="myths-of-the-cherokee"]:not(.ft-work)');
  await page.waitForSelector('#reader-view.open');
  await page.evaluate(() => closeReader());
  await page.evaluate(() => openReader(qxResolveDialogue('common-sense')));
  await page.waitForSelector('#reader-content .narrative-text');
  await asked;
  arrive();
  await page.waitForFunction(() => TEXTS['myths-of-the-cherokee'].entries);
  await page.clock.runFor(3500);
  const marked = () => page.evaluate(() => ({ key: currentDialogue.key, marks: document.querySelectorAll('mark.text-match').length }));
  assert.deepEqual(await marked(), { key: 'common-sense', marks: 0 });

  // A work whose file fails to load ends the landing at its error view: a Retry that loads it lands nowhere.
  await search(page, 'liberty');
  let failing = true;
  await page.route('**/books/the-federalist-papers.js*', (route) => (failing ? route.fulfill({ status: 404, body: '' }) : route.continue()));
  await page.click('#qx-fts2-results .ft-result[data-key="the-federalist-papers"]:not(.ft-work)');
  await page.waitForSelector('#reader-content .book-error');
  failing = false;
  await page.clock.runFor(1000);
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.waitForSelector('#reader-content .narrative-text');
  await page.clock.runFor(3500);
  assert.deepEqual(await marked(), { key: 'the-federalist-papers', marks: 0 });
});

test('a query with no terms gives no results instead of an error', async () => {
  const page = await lib.shared();
  const out = await page.evaluate(async () => {
    const runs = [];
    for (const q of ['', '   ', 'a', '""', '* ?']) {
      try { runs.push((await __qxFtsRun.search(q, {})).results.length); } catch (e) { runs.push(String(e)); }
    }
    return runs;
  });
  assert.deepEqual(out, [0, 0, 0, 0, 0]);
});

test('results stay in the page column, never repeat the title under its heading, and group a few hits compactly', { timeout: 300000 }, async () => {
  const page = await lib.shared();
  for (const width of [1280, 400]) {
    await page.setViewportSize({ width, height: 860 });
    await search(page, 'liberty');
    const layout = await page.evaluate(() => {
      const column = document.getElementById('library-view').getBoundingClientRect();
      const panel = document.getElementById('qx-fts2-panel').getBoundingClientRect();
      const groups = [...document.querySelectorAll('#qx-fts2-results .ft-grp')].map((g) => ({
        heading: g.querySelector('.ft-group').textContent,
        few: g.classList.contains('ft-few'),
        titles: [...g.querySelectorAll('.ft-result:not(.ft-work) .ft-rt')].map((t) => t.textContent),
        lefts: [...new Set([...g.querySelectorAll('.ft-result')].map((b) => Math.round(b.getBoundingClientRect().left)))].length,
        count: g.querySelectorAll('.ft-result').length
      }));
      return { inColumn: panel.left >= column.left && panel.right <= column.right, groups };
    });
    assert.ok(layout.inColumn, `${width}: the panel stays in the page column`);
    for (const g of layout.groups) {
      assert.ok(!g.titles.some((t) => t.includes(g.heading)), `${width}: ${g.heading} repeats its title`);
      assert.equal(g.few, g.count <= 3, `${width}: ${g.heading}`);
      if (g.few) assert.equal(g.lefts, 1, `${width}: ${g.heading} stacks its hits`);
    }
    assert.ok(layout.groups.some((g) => g.few) && layout.groups.some((g) => !g.few));
  }
});
