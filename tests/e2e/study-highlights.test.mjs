// SPDX-License-Identifier: GPL-3.0-or-later
// Highlights and notes in the reader: the offset scheme, cutting and merging, selections over several passages and
// element boundaries, the menus and removal rules, the note editor, drawing on blocks inserted later, reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { openWork } from './reader-fixture.mjs';
import { WORK, studyPage, select, stored, store, spans, toast } from './study-fixture.mjs';

const lib = useLibrary();

// Entries of the fixture and their block numbers (headers are not passages).
const ALPHA = 1; // block 0, label IV: "Alpha opens the first part."
const BETA = 2; // block 1: "Beta continues under the same label."
const GAMMA = 3; // block 2: "Gamma as well."
const FREE = 6; // block 4, label XXI: "Here the <i>free</i>dom of the press is argued.¹"

test('a new highlight cuts what lies under it and merges with its own colour', async () => {
  const page = await studyPage(lib);
  const rows = [
    { name: 'first range', before: [], apply: [0, 4, 'gold'], after: [[0, 4, 'gold']] },
    { name: 'overlaps another colour', before: [[0, 14, 'gold']], apply: [5, 20, 'green'], after: [[0, 5, 'gold'], [5, 20, 'green']] },
    { name: 'touches its own colour', before: [[0, 4, 'gold']], apply: [4, 9, 'gold'], after: [[0, 9, 'gold']] },
    { name: 'touches another colour', before: [[0, 4, 'gold']], apply: [4, 9, 'blue'], after: [[0, 4, 'gold'], [4, 9, 'blue']] },
    { name: 'inside another colour', before: [[5, 30, 'pink']], apply: [10, 15, 'gold'], after: [[5, 10, 'pink'], [10, 15, 'gold'], [15, 30, 'pink']] },
    { name: 'bridges two of its colour', before: [[0, 10, 'blue'], [20, 30, 'blue']], apply: [5, 25, 'blue'], after: [[0, 30, 'blue']] }
  ];
  const text = 'Beta continues under the same label.';
  for (const row of rows) {
    await page.evaluate((r) => {
      __qxAnn.update('common-sense', 1, { ranges: r.length ? r : null, hs: null, v: 6 });
      __qxStudyUtil.drawNow();
    }, row.before);
    await select(page, BETA, row.apply[0], BETA, row.apply[1]);
    await page.click(`#qx-seltool [data-c="${row.apply[2]}"]`);
    await page.waitForSelector('#qx-seltool', { state: 'detached' });
    const rec = (await stored(page))['1'];
    assert.deepEqual(rec.ranges, row.after, row.name);
    assert.deepEqual(rec.hs, row.after.map(([s, e, c]) => [text.slice(s, e).trim(), c]), row.name);
    assert.equal(rec.v, 6);
    assert.deepEqual(await spans(page, BETA), row.after.map(([s, e, c]) => [text.slice(s, e), c]), row.name);
    assert.equal(await page.evaluate(() => getSelection().isCollapsed), true);
  }
});

test('offsets skip the reference label, cross element boundaries and survive a reload', async () => {
  const page = await studyPage(lib);
  // From inside the label "IV" to "Alpha": the label's characters never count.
  await page.evaluate(() => {
    const block = document.querySelector('[data-entry-idx="1"]');
    const range = document.createRange();
    range.setStart(block.querySelector('.narrative-st').firstChild, 1);
    range.setEnd(block.querySelector('.narrative-text').firstChild, 5);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await page.waitForSelector('#qx-seltool');
  await page.click('#qx-seltool [data-c="green"]');
  // "the free|dom" crosses the <i> element: one range, one span per text node.
  await select(page, FREE, 5, FREE, 16);
  await page.click('#qx-seltool [data-c="pink"]');
  const expected = {
    alpha: [['Alpha', 'green']],
    free: [['the ', 'pink'], ['free', 'pink'], ['dom', 'pink']]
  };
  assert.deepEqual({ alpha: await spans(page, ALPHA), free: await spans(page, FREE) }, expected);
  const map = await stored(page);
  assert.deepEqual(map['0'], { ranges: [[0, 5, 'green']], hs: [['Alpha', 'green']], v: 6, st: 'IV', snip: 'Alpha opens the first part.' });
  assert.deepEqual(map['4'].ranges, [[5, 16, 'pink']]);
  assert.equal(map['4'].st, 'XXI');

  await page.reload();
  await lib.waitForBoot(page);
  await openWork(page, WORK);
  assert.deepEqual({ alpha: await spans(page, ALPHA), free: await spans(page, FREE) }, expected);
});

test('a selection over three passages highlights the end, the whole and the start as three records', async () => {
  const page = await studyPage(lib);
  await select(page, ALPHA, 6, GAMMA, 5);
  await page.click('#qx-seltool [data-c="blue"]');
  await page.waitForSelector('#qx-seltool', { state: 'detached' });
  const map = await stored(page);
  assert.deepEqual([map['0'].ranges, map['1'].ranges, map['2'].ranges],
    [[[6, 27, 'blue']], [[0, 36, 'blue']], [[0, 5, 'blue']]]);
  assert.deepEqual(await spans(page, GAMMA), [['Gamma', 'blue']]);
});

test('removing highlights: the record goes with its last mark unless a note keeps it', async () => {
  const page = await studyPage(lib, { seed: { [`qx_ann:${WORK}`]: JSON.stringify({
    0: { ranges: [[0, 5, 'gold']], v: 6 },
    1: { ranges: [[0, 4, 'gold']], v: 6, note: 'kept' }
  }) } });
  const removeVia = async (entry) => {
    await page.click(`[data-entry-idx="${entry}"] .qx-rh`);
    await page.waitForSelector('.qx-pop');
    await page.click('.qx-pop .qx-actrow button:has-text("✕ Remove highlight")');
  };
  await removeVia(ALPHA);
  await removeVia(BETA);
  assert.deepEqual(await stored(page), { 1: { note: 'kept' } });
  assert.deepEqual([await spans(page, ALPHA), await spans(page, BETA)], [[], []]);

  // Recolouring from the highlight menu; the passage menu's colour and its removal.
  await select(page, GAMMA, 0, GAMMA, 5);
  await page.click('#qx-seltool [data-c="gold"]');
  await page.click(`[data-entry-idx="${GAMMA}"] .qx-rh`);
  await page.click('.qx-pop [data-c="pink"]');
  assert.deepEqual((await stored(page))['2'].ranges, [[0, 5, 'pink']]);
  await page.hover(`[data-entry-idx="${BETA}"]`);
  await page.click(`[data-entry-idx="${BETA}"] .qx-mark-btn`);
  await page.click('.qx-pop [data-c="green"]');
  await page.waitForSelector(`[data-entry-idx="${BETA}"].qx-hl.qx-hl-green`);
  await page.hover(`[data-entry-idx="${BETA}"]`);
  await page.click(`[data-entry-idx="${BETA}"] .qx-mark-btn`);
  await page.click('.qx-pop button[title="Remove highlight"]');
  await page.waitForSelector(`[data-entry-idx="${BETA}"].qx-hl`, { state: 'detached' });
  // The passage shows no label of its own (the one before it shows "IV"), but its entry carries it.
  assert.deepEqual((await stored(page))['1'], { note: 'kept', st: 'IV', snip: 'Beta continues under the same label.' });
});

test('the note editor: a quote capped at 400 characters, saving, and an empty note deleting the record', async () => {
  const page = await studyPage(lib);
  await select(page, 10, 0, 12, 150); // three filler paragraphs, over 500 characters
  // Each passage of the selection is a line of the quote.
  const selected = await page.evaluate(() => getSelection().toString().split(/\n+/).map((l) => l.replace(/\s+/g, ' ').trim()).filter(Boolean).join('\n'));
  assert.ok(selected.length > 500);
  await page.click('#qx-seltool button[title="Add note"]');
  await page.waitForSelector('.qx-note-edit textarea:focus');
  assert.equal(await page.textContent('.qx-ne-title'), 'Note');
  await page.fill('.qx-note-edit textarea', '  A first line.\nA <b>second</b> line.  ');
  await page.click('.qx-note-edit button:has-text("Save")');
  assert.equal(await toast(page), 'Note saved');
  const rec = (await stored(page))['8'];
  assert.equal(rec.note, 'A first line.\nA <b>second</b> line.');
  assert.equal(rec.nq, selected.slice(0, 400));
  // The note box shows the text as text, line breaks kept; clicking it opens the editor again.
  const box = await page.evaluate(() => {
    const note = document.querySelector('[data-entry-idx="10"] .qx-note');
    return { text: note.textContent, bold: !!note.querySelector('b'), ws: getComputedStyle(note).whiteSpace };
  });
  assert.deepEqual(box, { text: 'A first line.\nA <b>second</b> line.', bold: false, ws: 'pre-wrap' });
  await page.click('[data-entry-idx="10"] .qx-note');
  await page.waitForSelector('.qx-note-edit');
  assert.equal(await page.inputValue('.qx-note-edit textarea'), rec.note);
  await page.fill('.qx-note-edit textarea', '   ');
  await page.click('.qx-note-edit button:has-text("Save")');
  await page.waitForSelector('.qx-note-edit', { state: 'detached' });
  assert.equal(await stored(page), null);
  // The marks are redrawn in the next frame.
  await page.waitForSelector('[data-entry-idx="10"] .qx-note', { state: 'detached' });

  // The title carries the reference; a click on the backdrop closes without saving.
  await page.hover(`[data-entry-idx="${FREE}"]`);
  await page.click(`[data-entry-idx="${FREE}"] .qx-mark-btn`);
  await page.click('.qx-pop button:has-text("Note")');
  assert.equal(await page.textContent('.qx-ne-title'), 'Note  ·  XXI');
  await page.fill('.qx-note-edit textarea', 'unsaved');
  await page.mouse.click(5, 5);
  await page.waitForSelector('.qx-note-edit', { state: 'detached' });
  assert.equal(await stored(page), null);
});

test('marks are drawn on blocks inserted later, and a range beyond a changed text is skipped', async () => {
  const warnings = [];
  const page = await studyPage(lib, { open: null });
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await store(page, WORK, {
    0: { ranges: [[0, 5, 'gold'], [10, 999, 'blue']], v: 6 },
    30: { c: 'pink', note: 'far down' }
  });
  await openWork(page, WORK);
  assert.deepEqual(await spans(page, ALPHA), [['Alpha', 'gold']]);
  assert.ok(warnings.some((w) => /no longer fits/.test(w)), warnings.join('\n'));
  // A reader that renders a window at a time: the blocks leave and come back; their marks come with them, drawn
  // in the frames after (a slice of blocks a frame, as many frames as a busy machine needs).
  await page.evaluate(() => new Promise((done) => {
    const content = document.getElementById('reader-content');
    const blocks = Array.from(content.querySelectorAll('[data-entry-idx]')).filter((b) => +b.dataset.entryIdx >= 20);
    const fresh = blocks.map((b) => {
      const c = b.cloneNode(true);
      c.querySelectorAll('.qx-note').forEach((n) => n.remove());
      c.classList.remove('qx-hl', 'qx-hl-pink');
      return c;
    });
    blocks.forEach((b) => b.remove());
    requestAnimationFrame(() => {
      fresh.forEach((b) => content.insertBefore(b, content.querySelector('.footnotes-section')));
      done();
    });
  }));
  const far = () => page.evaluate(() => {
    const b = document.querySelector('#reader-content [data-entry-idx="32"]');
    return { cls: ['qx-hl', 'qx-hl-pink'].filter((c) => b.classList.contains(c)), note: b.querySelector('.qx-note') && b.querySelector('.qx-note').textContent };
  });
  await page.waitForFunction(() => document.querySelector('#reader-content [data-entry-idx="32"] .qx-note'), null, { timeout: 10000 }).catch(() => {});
  assert.deepEqual(await far(), { cls: ['qx-hl', 'qx-hl-pink'], note: 'far down' });
  assert.deepEqual(lib.errors(page), []);
});

test('Escape closes the toolbar and the menus but not the reader; a press elsewhere lets the selection go', async () => {
  const page = await studyPage(lib, { clock: true });
  await select(page, BETA, 0, BETA, 4);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qx-seltool', { state: 'detached' });
  await page.hover(`[data-entry-idx="${BETA}"]`);
  await page.click(`[data-entry-idx="${BETA}"] .qx-mark-btn`);
  await page.waitForSelector('.qx-pop');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.qx-pop', { state: 'detached' });
  assert.equal(await page.evaluate(() => document.getElementById('reader-view').classList.contains('open')), true);

  await select(page, BETA, 0, BETA, 4);
  await page.mouse.click(1200, 400);
  await page.waitForSelector('#qx-seltool', { state: 'detached' });
  assert.equal(await page.evaluate(() => getSelection().isCollapsed), true);
  // A selection outside the reading area gets no toolbar.
  await page.evaluate(() => {
    const r = document.createRange();
    r.selectNodeContents(document.getElementById('reader-topbar-title'));
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  // The toolbar looks at a selection once it has stopped changing for a moment: a second of the page's time.
  await page.clock.runFor(1000);
  assert.equal(await page.$('#qx-seltool'), null);
});
