// SPDX-License-Identifier: GPL-3.0-or-later
// Reading routes: anchor forms, hit marking with folding, and route anchors winning over stored progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, AT, fixtureEntries, serveBooks, entryOffset } from './reader-fixture.mjs';

const lib = useLibrary();

async function fixturePage(url, init) {
  const page = await lib.newPage();
  await serveBooks(page, { [WORK]: { entries: fixtureEntries() } });
  if (init) await page.addInitScript(init);
  await page.goto(url);
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  return page;
}

test('route anchors reach their target and mark folded hits', async () => {
  const page = await fixturePage('/#/read/' + WORK);
  const cases = [
    // anchor, entry expected at the top, number of hit marks
    ['s12', AT.twelve, 0],
    ['12', AT.twelve, 0],
    ['s1', AT.ten, 0], // no marker "1": the first that starts with it
    ['sxx', AT.xx, 0], // exact before prefix ("XXI" comes first)
    ['p' + AT.liberty, AT.liberty, 0],
    ['p' + String(AT.liberty).split('').join('x'), AT.liberty, 0], // non-digits after "p" are dropped
    ['p' + AT.liberty + '~h~liberty', AT.liberty, 3],
    ['p' + AT.many + '~h~echo', AT.many, 24],
    ['p' + AT.liberty + '~h~lib%C3%A9rty', AT.liberty, 0] // hit texts arrive folded; an accented one matches nothing
  ];
  for (const [anchor, idx, marks] of cases) {
    await page.evaluate(() => document.querySelectorAll('mark.qx-hit').forEach((m) => m.replaceWith(...m.childNodes)));
    await page.evaluate((h) => { location.hash = h; }, `#/read/${WORK}/${anchor}`);
    await page.waitForFunction(([i, n]) => {
      const c = document.getElementById('reader-content');
      const el = c.querySelector(`[data-entry-idx="${i}"]`);
      return Math.abs(el.getBoundingClientRect().top - c.getBoundingClientRect().top) <= 30 && document.querySelectorAll('mark.qx-hit').length === n;
    }, [idx, marks], { timeout: 5000 }).catch(() => {});
    const top = await entryOffset(page, idx);
    assert.ok(Math.abs(top) <= 30, `${anchor}: entry ${idx} stands ${top}px from the top`);
    assert.equal(await page.locator('mark.qx-hit').count(), marks, `${anchor}: marks`);
  }
  assert.equal(await page.evaluate(() => currentDialogue.key), WORK);
});

test('a route anchor wins over the stored position; without one the stored position applies', async () => {
  const stored = (key) => {
    localStorage.setItem('dovrel_progress', JSON.stringify({ [key]: { scrollTop: 3000, st: null, ts: 1, pct: 30 } }));
  };
  const withAnchor = await fixturePage(`/#/read/${WORK}/p${AT.liberty}`, `(${stored})(${JSON.stringify(WORK)})`);
  await withAnchor.waitForFunction((i) => {
    const c = document.getElementById('reader-content');
    return Math.abs(c.querySelector(`[data-entry-idx="${i}"]`).getBoundingClientRect().top - c.getBoundingClientRect().top) <= 4;
  }, AT.liberty, { timeout: 5000 });
  const plain = await fixturePage(`/#/read/${WORK}`, `(${stored})(${JSON.stringify(WORK)})`);
  // Scroll anchoring may shift the offset by a pixel or two while the web fonts settle; a busy machine restores the
  // place a moment after the blocks are in.
  await plain.waitForFunction(() => Math.abs(document.getElementById('reader-content').scrollTop - 3000) <= 4, null, { timeout: 5000 });
});

test('the address follows reading, and a route without a reading route closes the reader', async () => {
  const page = await fixturePage('/#/read/' + WORK);
  await page.evaluate((i) => {
    const c = document.getElementById('reader-content');
    c.scrollTop = c.querySelector(`[data-entry-idx="${i}"]`).offsetTop - c.offsetTop + 10;
  }, AT.twelve);
  await page.waitForFunction(() => /\/s12$/.test(location.hash), null, { timeout: 3000 });
  const anchors = await page.evaluate(() => {
    const c = document.getElementById('reader-content');
    c.scrollTop = 0;
    return { top: qxCurrentAnchor(), parsed: qxParseHash('#/read/a%20b/sIV~h~x'), bad: qxParseHash('#/read/%E0%A4%A/p1') };
  });
  assert.deepEqual(anchors, { top: null, parsed: { key: 'a b', anchor: 'sIV~h~x' }, bad: { key: '%E0%A4%A', anchor: 'p1' } });
  await page.evaluate(() => { location.hash = '#author/Thomas%20Paine'; });
  await page.waitForFunction(() => !document.getElementById('reader-view').classList.contains('open'));
});

// Long works stand in chunks of blocks, laid out only near the view. A chunk's first block must look as it would in
// one unbroken column (indent after a paragraph, the tighter run of headers, the space from the block before), and
// no chunk may part a paragraph that the reader joins from pieces. Life on the Mississippi has joined paragraphs;
// the journals of Lewis and Clark run dated entries of lines, with chunks parted between them and before headers.
for (const [key, wait] of [['life-on-the-mississippi', '.qx-cont'], ['journals-of-lewis-and-clark', '.qx-lines']]) {
  test(`chunks of ${key} keep the look of one column and never part a joined paragraph`, async () => {
    const page = await lib.newPage();
    await page.goto('/#/read/' + key);
    await lib.waitForBoot(page);
    await page.waitForSelector('#reader-content.qx-long ' + wait);
    const found = await page.evaluate(() => {
      __qxEnsureAll();
      const col = document.getElementById('reader-content');
      const chunks = [...col.querySelectorAll(':scope > .qx-chunk')];
      const blocks = chunks.flatMap((c) => [...c.children]);
      // Margins are left to the gaps below: a chunk's first block may give up a margin its neighbour shares.
      const look = (b) => {
        const cs = getComputedStyle(b);
        const before = getComputedStyle(b, '::before');
        return [cs.textIndent, cs.display, before.content, before.width, getComputedStyle(b, '::after').display].join(' ');
      };
      // The space between a chunk's first block and the shown block before it.
      const shown = (b) => !b.classList.contains('qx-void');
      const pairs = chunks.slice(1).map((c) => {
        let prev = __qxBlocks.prev(c.firstElementChild);
        while (prev && !shown(prev)) prev = __qxBlocks.prev(prev);
        return [c.firstElementChild, prev];
      }).filter(([first, prev]) => prev && shown(first));
      const kind = (b) => ['qx-lines', 'section-header-block', 'narrative-block'].find((c) => b.classList.contains(c));
      const kinds = new Set(pairs.map(([first, prev]) => kind(prev) + ' > ' + kind(first)));
      const gaps = () => pairs.map(([first, prev]) => first.getBoundingClientRect().top - prev.getBoundingClientRect().bottom);
      const chunked = blocks.map(look);
      // Every chunk as it is once near the view: laid out, with the containment that keeps its margins inside it.
      for (const c of chunks) Object.assign(c.style, { contentVisibility: 'visible', contain: 'layout paint style' });
      const gapsChunked = gaps();
      const partedJoins = chunks.filter((c) => c.firstElementChild.classList.contains('qx-cont')).length;
      blocks.forEach((b) => b.classList.remove('qx-after-n', 'qx-after-h', 'qx-after-pic', 'qx-after-lines'));
      for (const c of chunks) c.replaceWith(...c.children);
      const differ = blocks.filter((b, i) => look(b) !== chunked[i]).map((b) => b.getAttribute('data-entry-idx'));
      const gapsDiffer = gaps().map((g, i) => [pairs[i][0].getAttribute('data-entry-idx'), gapsChunked[i], g])
        .filter(([, was, g]) => Math.abs(g - was) > 1);
      return { chunks: chunks.length, kinds: [...kinds].sort(), partedJoins, differ, gapsDiffer };
    });
    assert.ok(found.chunks > 10, `${found.chunks} chunks`);
    if (key === 'journals-of-lewis-and-clark') {
      for (const kind of ['qx-lines > qx-lines', 'qx-lines > section-header-block', 'qx-lines > narrative-block']) assert.ok(found.kinds.includes(kind), found.kinds.join(', '));
    }
    assert.deepEqual([found.partedJoins, found.differ, found.gapsDiffer], [0, [], []]);
  });
}
