// SPDX-License-Identifier: GPL-3.0-or-later
// Where the reader lands, in three long works laid out a chunk at a time: every jump brings its header 14 px under
// the top, End reaches the end and Home the title in one press, a phrase across a verse line is found and landed on;
// a resize, a zoom step and a margin step keep the top line's first word at the top; the library stays put under
// the reader; the selection toolbar and the bookmark ribbon stay on screen. Each case prints its figure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();
const WORKS = ['day-of-doom', 'journals-of-lewis-and-clark', 'uncle-toms-cabin'];

// Opens `key` in a fresh page of `width` and waits for its blocks.
async function reader(key, width, height = 860) {
  const page = await lib.open('/', { width, height });
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), key);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  return page;
}

// Waits until `fn(arg)` in the page gives the same value for 20 frames in a row (3 s at most) and returns it.
function steady(page, fn, arg) {
  return page.evaluate(([src, a]) => new Promise((done) => {
    const f = new Function('a', `return (${src})(a)`);
    let last = null, same = 0, frames = 0;
    const tick = () => {
      const v = f(a);
      same = last !== null && Math.abs(v - last) <= 0.5 ? same + 1 : 0;
      last = v;
      if (same >= 20 || ++frames > 180) done(v); else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }), [fn.toString(), arg]);
}

// The top of the header block labelled `label` nearest 14 px under the reading area's top, in px from that top.
const headerTop = (page, label) => steady(page, (l) => {
  const col = document.getElementById('reader-content');
  const top = col.getBoundingClientRect().top;
  const norm = (s) => s.replace(/\s+/g, ' ').trim().replace(/^[^A-Za-z0-9]+/, '');
  let best = null;
  col.querySelectorAll('.section-header-block').forEach((h) => {
    if (norm(h.textContent) !== l) return;
    const y = h.getBoundingClientRect().top - top;
    if (best === null || Math.abs(y - 14) < Math.abs(best - 14)) best = y;
  });
  return best === null ? 1e9 : best;
}, label);

// Scrolls to a share of the whole column (every block inserted first).
async function scrollToShare(page, share) {
  await page.evaluate((s) => {
    __qxEnsureAll();
    const col = document.getElementById('reader-content');
    col.scrollTop = s * (col.scrollHeight - col.clientHeight);
  }, share);
  await steady(page, () => document.getElementById('reader-content').scrollTop);
}

function report(t, rows) {
  for (const r of rows) t.diagnostic(r.join('  '));
}

test('contents sheet (400 px) and sidebar (1280 px) bring the chosen header 14 px under the top', async (t) => {
  const rows = [];
  for (const key of WORKS) {
    for (const [width, open, item] of [[400, '#qx-mtoc-btn', '#qx-mtoc .mtoc-item'], [1280, '#search-toggle-btn', '#qx-toc-item-none']]) {
      const page = await reader(key, width);
      const selector = width === 400 ? item : '#qx-toc .qx-toc-item.hdr';
      for (const share of [0.25, 0.6, 0.9]) {
        if (width === 400) await page.click(open);
        else if (!(await page.isVisible('#qx-toc'))) await page.click(open);
        await page.waitForSelector(selector);
        const items = await page.$$(selector);
        const chosen = items[Math.floor(share * (items.length - 1))];
        const label = (await chosen.textContent()).replace(/\s+/g, ' ').trim().replace(/^[^A-Za-z0-9]+/, '');
        await chosen.click();
        const y = await headerTop(page, label);
        rows.push([width === 400 ? 'sheet' : 'sidebar', key, label.slice(0, 40), Math.round(y * 10) / 10]);
      }
    }
  }
  report(t, rows);
  for (const r of rows) assert.ok(Math.abs(r[3] - 14) <= 1, `${r.slice(0, 3).join(' ')}: header at ${r[3]} px`);
});

// Section keys from 30 % in: each press lands on the next (previous) header or reference in entry order.
test('→ ] ← [ step through the sections one by one, each landing 14 px under the top', async (t) => {
  const rows = [];
  const sequences = [];
  for (const key of WORKS) {
    const page = await reader(key, 1280);
    await scrollToShare(page, 0.3);
    const landed = [];
    for (const k of ['ArrowRight', ']', 'ArrowRight', 'ArrowLeft', '[']) {
      await page.keyboard.press(k);
      const at = await steady(page, () => document.getElementById('reader-content').scrollTop);
      const where = await page.evaluate(() => {
        const col = document.getElementById('reader-content');
        const data = __qxContents(TEXTS[currentDialogue.key]);
        const targets = data.headers.map((h) => ({ idx: h.idx, marker: false }))
          .concat(data.markers.filter((m) => !m.header).map((m) => ({ idx: m.idx, marker: true })))
          .sort((a, b) => a.idx - b.idx);
        const top = col.getBoundingClientRect().top;
        let best = null;
        targets.forEach((tg, n) => {
          const b = __qxBlocks.of(col, tg.idx);
          const el = b && ((tg.marker && b.querySelector('[data-st]')) || b);
          if (!el) return;
          const y = el.getBoundingClientRect().top - top;
          if (!best || Math.abs(y - 14) < Math.abs(best.y - 14)) best = { n, y };
        });
        return best;
      });
      landed.push(where.n);
      rows.push([key, k, `target #${where.n}`, Math.round(where.y * 10) / 10, `scrollTop ${at}`]);
    }
    sequences.push([key, landed]);
  }
  report(t, rows);
  // Two steps forward, one back and one more back: n, n+1, n+2, n+1, n.
  for (const [key, landed] of sequences) {
    const n = landed[0];
    assert.deepEqual(landed, [n, n + 1, n + 2, n + 1, n], `${key}: targets ${landed.join(', ')}`);
  }
  for (const r of rows) assert.ok(Math.abs(r[3] - 14) <= 1, `${r.slice(0, 3).join(' ')}: at ${r[3]} px`);
});

test('End reaches the end and Home the title in one press', async (t) => {
  const rows = [];
  for (const key of WORKS) {
    const page = await reader(key, 1280);
    await page.keyboard.press('End');
    const left = await steady(page, () => {
      const col = document.getElementById('reader-content');
      return col.scrollHeight - col.clientHeight - col.scrollTop;
    });
    const notes = await page.evaluate(() => {
      const col = document.getElementById('reader-content');
      const last = col.lastElementChild.getBoundingClientRect();
      return last.bottom <= col.getBoundingClientRect().bottom + 1;
    });
    await page.keyboard.press('Home');
    const top = await steady(page, () => document.getElementById('reader-content').scrollTop);
    rows.push([key, `End leaves ${left} px`, `last child in view ${notes}`, `Home at ${top} px`]);
    assert.ok(left <= 1 && notes, `${key}: End leaves ${left} px`);
    assert.equal(top, 0, `${key}: Home at ${top} px`);
  }
  report(t, rows);
});

// A phrase whose words stand on two verse lines (a <br> between them) is found and held at 40 % of the view.
test('a phrase across a verse line is found and landed on', async (t) => {
  const rows = [];
  const cases = [['adams-familiar-letters', 'ruffled wings, and the free soul']];
  for (const key of WORKS) cases.push([key, null]);
  for (const [key, given] of cases) {
    const page = await reader(key, 1280);
    const phrase = given || await page.evaluate(() => {
      const e = TEXTS[currentDialogue.key].entries.find((x) => /\w+ \w+<br\s*\/?>\s*\w+ \w+/.test(x.t || ''));
      if (!e) return null;
      const m = /(\w+ \w+)<br\s*\/?>\s*(\w+ \w+)/.exec(e.t);
      return m[1] + ' ' + m[2];
    });
    if (!phrase) { rows.push([key, 'no line break in the work']); continue; }
    const found = await page.evaluate((q) => qxFindLand(q, 0), phrase);
    const y = found ? await steady(page, () => {
      const col = document.getElementById('reader-content');
      const m = document.querySelector('mark.text-match.current');
      return m ? m.getBoundingClientRect().top - col.getBoundingClientRect().top - Math.round(col.clientHeight * 0.4) : 1e9;
    }) : null;
    const msg = await page.textContent('#st-result-msg');
    rows.push([key, JSON.stringify(phrase), `found ${found}`, `"${msg}"`, `off 40 % by ${y} px`]);
    assert.ok(found && Math.abs(y) <= 1, `${key} ${phrase}: found ${found}, ${y} px off`);
  }
  report(t, rows);
});

// The first word of the top line (a line with 4 px or less of itself in view has been read past), and where its
// line stands against the reading area's top, in lines.
function topWord(page) {
  return page.evaluate(() => {
    const col = document.getElementById('reader-content');
    const box = col.getBoundingClientRect();
    const block = qxBlockAtLine(4);
    const text = block.querySelector('.narrative-text, .section-header-text') || block;
    const r = text.getBoundingClientRect();
    const y = Math.max(box.top, r.top) + 4;
    const x = r.left + 1;
    const pos = document.caretPositionFromPoint ? document.caretPositionFromPoint(x, y) : null;
    const range = pos ? document.createRange() : document.caretRangeFromPoint(x, y);
    if (pos) range.setStart(pos.offsetNode, pos.offset);
    const node = range.startContainer;
    const s = node.nodeType === 3 ? node.data : '';
    // The line's first character (a line may start inside a word, after a dash), and the word from it on.
    const a = Math.min(range.startOffset, s.length - 1);
    let b = a;
    while (b < s.length && /\S/.test(s[b])) b++;
    const word = s.slice(a, b);
    // Keep the word's node so that it can be found again after the layout changes.
    window.__wordAt = { node, a, word };
    const rect = range.getClientRects()[0];
    return { word, lines: (rect.top - box.top) / (parseFloat(getComputedStyle(node.parentElement).lineHeight) || 28) };
  });
}

// How far the remembered word's line stands from the reading area's top, in lines (0 is the top line).
const wordLines = (page) => steady(page, () => {
  const col = document.getElementById('reader-content');
  const { node, a } = window.__wordAt;
  const range = document.createRange();
  range.setStart(node, a);
  range.setEnd(node, Math.min(node.data.length, a + 1));
  const rect = range.getClientRects()[0];
  const line = parseFloat(getComputedStyle(node.parentElement).lineHeight) || 28;
  return rect ? (rect.top - col.getBoundingClientRect().top) / line : 1e9;
});

test('resize 400 ↔ 1000, zoom and margin steps keep the top line’s first word at the top', async (t) => {
  const rows = [];
  for (const key of WORKS) {
    const page = await reader(key, 400, 800);
    await scrollToShare(page, 0.2);
    // Put a line's top at the edge, a few px up, as a reader leaves it.
    await page.evaluate(() => { document.getElementById('reader-content').scrollTop += 7; });
    await steady(page, () => document.getElementById('reader-content').scrollTop);
    const steps = [
      ['1000×700', () => page.setViewportSize({ width: 1000, height: 700 })],
      ['400×800', () => page.setViewportSize({ width: 400, height: 800 })],
      ['A+', () => page.evaluate(() => zoomIn())],
      ['A+', () => page.evaluate(() => zoomIn())],
      ['A−', () => page.evaluate(() => zoomOut())],
      ['margin 12px', () => page.evaluate(() => Tolvar.applyMargin('12px'))],
      ['margin 34px', () => page.evaluate(() => Tolvar.applyMargin('34px'))]
    ];
    for (const [name, step] of steps) {
      const { word, lines: before } = await topWord(page);
      await step();
      const lines = await wordLines(page);
      const moved = Math.round((lines - before) * 100) / 100;
      rows.push([key, name, JSON.stringify(word), `its line ${Math.round(before * 100) / 100} → ${Math.round(lines * 100) / 100} lines from the top`, moved]);
    }
  }
  report(t, rows);
  // Within one line (a hundredth over, for a line that stood at the edge).
  for (const r of rows) assert.ok(Math.abs(r[4]) <= 1.05, `${r.slice(0, 3).join(' ')}: ${r[3]}`);
});

// The library comes back showing what it showed: the grid's item across the window's middle stands where it stood
// (the continue-reading row above it may have grown meanwhile).
const homeMiddle = (page) => steady(page, () => {
  window.__middle = window.__middle || [...document.querySelectorAll('#grid > *')].find((el) => el.getBoundingClientRect().bottom > innerHeight / 2);
  return window.__middle.isConnected ? window.__middle.getBoundingClientRect().top : 1e9;
});

test('while reading, the wheel over the margins scrolls the text and never the library under it', async (t) => {
  const rows = [];
  const cases = [];
  for (const width of [400, 1280]) {
    const page = await lib.open('/', { width, height: 860 });
    await page.evaluate(() => window.scrollTo(0, 700));
    const home = await page.evaluate(() => window.scrollY);
    const middle = await homeMiddle(page);
    await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORKS[2]);
    await page.waitForSelector('#reader-content [data-entry-idx]');
    const x = width === 1280 ? 100 : 5;
    await page.mouse.move(x, 500);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, 300);
    const under = await steady(page, () => window.scrollY);
    const text = await steady(page, () => document.getElementById('reader-content').scrollTop);
    await page.evaluate(() => closeReader());
    const back = await homeMiddle(page);
    const offset = await page.evaluate(() => window.scrollY);
    rows.push([`${width} px`, `home ${home} → ${under} under the reader → ${offset} after`, `its middle card at ${Math.round(middle)} → ${Math.round(back)} px`, `text scrolled to ${text}`]);
    cases.push({ width, home, under, offset, middle, back, text });
  }
  report(t, rows);
  for (const { width, home, under, offset, middle, back, text } of cases) {
    assert.equal(under, home, `${width}: the library moved under the reader`);
    assert.equal(offset, home, `${width}: the library came back at ${offset}`);
    assert.ok(Math.abs(back - middle) <= 2, `${width}: the library came back with its middle at ${back}, not ${middle}`);
    if (width === 1280) assert.ok(text > 0, `${width}: the wheel over the margin left the text at ${text}`);
  }
});

// Selects the first words of the first paragraph 200 px under the top, as a reader would, and waits for the toolbar.
async function selectWords(page) {
  await page.evaluate(() => {
    const col = document.getElementById('reader-content');
    let block = qxBlockAtLine(200);
    while (!block.querySelector('.narrative-text')) block = __qxBlocks.next(block);
    const text = block.querySelector('.narrative-text');
    const node = document.createTreeWalker(text, NodeFilter.SHOW_TEXT).nextNode();
    const range = document.createRange();
    range.setStart(node, 0);
    range.setEnd(node, Math.min(node.data.length, 12));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    col.focus();
  });
  await page.waitForFunction(() => document.querySelectorAll('#qx-seltool button').length >= 8);
}

test('every selection toolbar button is inside the window at 320, 400 and 480 px', async (t) => {
  const rows = [];
  for (const width of [320, 400, 480]) {
    const page = await reader(WORKS[2], width);
    await selectWords(page);
    const out = await page.evaluate(() => [...document.querySelectorAll('#qx-seltool button')].map((b) => {
      const r = b.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return { name: b.getAttribute('aria-label') || b.textContent, left: r.left, right: r.right, reach: !!hit && b.contains(hit) };
    }).filter((b) => b.left < 0 || b.right > innerWidth || !b.reach));
    rows.push([`${width} px`, out.length ? out.map((b) => `${b.name} ${Math.round(b.left)}–${Math.round(b.right)}${b.reach ? '' : ' covered'}`).join('; ') : 'all inside']);
  }
  report(t, rows);
  for (const r of rows) assert.equal(r[1], 'all inside', r[0]);
});

test('a bookmark ribbon stands inside the visible column at 1280 px, and a click removes it', async (t) => {
  const page = await reader(WORKS[2], 1280);
  await selectWords(page);
  await page.click('#qx-seltool .qx-nb-bm-sel');
  await page.waitForSelector('.qx-bm-rib', { state: 'attached' });
  const box = await page.evaluate(() => {
    const col = document.getElementById('reader-content').getBoundingClientRect();
    const r = document.querySelector('.qx-bm-rib').getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + 8);
    return { left: r.left, right: r.right, colLeft: col.left, colRight: col.right, reach: !!hit && !!hit.closest('.qx-bm-rib') };
  });
  t.diagnostic(`ribbon ${Math.round(box.left)}–${Math.round(box.right)} in the column ${Math.round(box.colLeft)}–${Math.round(box.colRight)}, reachable ${box.reach}`);
  assert.ok(box.left >= box.colLeft && box.right <= box.colRight && box.reach, 'the ribbon is outside the column');
  await page.click('.qx-bm-rib');
  await page.waitForFunction(() => !document.querySelector('.qx-bm-rib'));
});
