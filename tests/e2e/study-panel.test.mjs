// SPDX-License-Identifier: GPL-3.0-or-later
// The "Notes & highlights" panel: its list and order, recolouring and removal, going to a passage in another work,
// export and import (idempotent, merging, and the hostile files), a full storage and a stored map that no longer parses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, OTHER, studyPage, select, stored, store, spans, toast } from './study-fixture.mjs';

const lib = useLibrary();

const panelText = (page) => page.evaluate(() => {
  const body = document.querySelector('#qx-panel .qx-panel-body');
  return Array.from(body.children).map((c) => c.innerText.replace(/\s+/g, ' ').trim());
});

test('the panel lists the current work first, records by block number, with their quotes and tools', async () => {
  const page = await studyPage(lib, { open: null });
  const works = await page.evaluate(() => DIALOGUES.map((d) => ({ key: d.key, en: d.en })).sort((a, b) => (a.en < b.en ? -1 : 1)));
  const first = works[0], last = works[works.length - 1];
  await page.evaluate(() => qxOpenNotes());
  await page.waitForSelector('#qx-panel.open');
  assert.deepEqual(await panelText(page), ['No notes or highlights yet. Select a passage to highlight it or add a note.']);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qx-panel.open', { state: 'detached' });

  const long = 'x'.repeat(300);
  await store(page, last.key, {
    12: { c: 'blue', snip: 'a passage snippet' },
    3: { ranges: [[0, 4, 'gold'], [9, 12, 'green']], hs: [['Beta', 'gold'], [long, 'green']], v: 6, st: 'IV', note: 'my <i>note</i>', nq: 'the quoted words' }
  });
  await store(page, first.key, { 0: { c: 'pink', snip: 'first work' } });
  await store(page, 'no-such-work', { 0: { c: 'gold', snip: 'an unknown key' }, 1: 'not a record' });
  await store(page, 'empty-work', {});
  // The last title opens, so it is listed first; the others follow by title, an unknown key by its key.
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), last.key);
  await page.evaluate(() => qxOpenNotes());
  await page.waitForSelector('#qx-panel.open .qx-work');
  const titles = await page.$$eval('#qx-panel .qx-work-title', (hs) => hs.map((h) => h.textContent));
  assert.deepEqual(titles, [last.en, first.en, 'no-such-work']);
  const items = await page.$$eval('#qx-panel .qx-work:first-child .qx-item', (lis) => lis.map((li) => ({
    cls: li.className,
    ref: li.querySelector('.qx-item-ref').textContent,
    dots: Array.from(li.querySelectorAll('.qx-dot')).map((d) => d.title),
    note: li.querySelector('.qx-item-note') && li.querySelector('.qx-item-note').textContent,
    quotes: Array.from(li.querySelectorAll('.qx-item-q')).map((q) => [q.textContent, q.className]),
    snip: li.querySelector('.qx-item-snip') && li.querySelector('.qx-item-snip').textContent
  })));
  assert.deepEqual(items, [
    {
      cls: 'qx-item qx-item-gold', ref: 'IV', dots: ['Recolor gold', 'Recolor green', 'Recolor blue', 'Recolor pink'],
      note: 'my <i>note</i>', snip: null,
      quotes: [['“the quoted words”', 'qx-item-q'], ['“Beta”', 'qx-item-q qx-q-gold'], ['“' + 'x'.repeat(277) + '…”', 'qx-item-q qx-q-green']]
    },
    { cls: 'qx-item qx-item-blue', ref: '§ 13', dots: ['Recolor gold', 'Recolor green', 'Recolor blue', 'Recolor pink'], note: null, quotes: [], snip: 'a passage snippet' }
  ]);
  assert.equal(await page.$('#qx-panel .qx-work i'), null); // notes are text

  // Recolour every mark of a record; then remove them: the note keeps the record.
  await page.click('#qx-panel .qx-work:first-child .qx-item:first-child [title="Recolor pink"]');
  let rec = (await stored(page, last.key))['3'];
  assert.deepEqual([rec.ranges, rec.hs.map((h) => h[1]), rec.c], [[[0, 4, 'pink'], [9, 12, 'pink']], ['pink', 'pink'], undefined]);
  await page.click('#qx-panel .qx-work:first-child .qx-item:first-child [title="Remove highlight"]');
  rec = (await stored(page, last.key))['3'];
  assert.deepEqual(rec, { st: 'IV', note: 'my <i>note</i>', nq: 'the quoted words' });
  await page.click('#qx-panel .qx-work:first-child .qx-item:nth-child(2) [title="Remove highlight"]');
  assert.equal((await stored(page, last.key))['12'], undefined);
});

test('an item goes to its passage, opening its work first, and a narrow window closes the panel', async () => {
  const page = await studyPage(lib, { width: 700 });
  await store(page, OTHER, { 40: { c: 'green', snip: 'forty' } });
  await page.evaluate(() => qxOpenNotes());
  await page.click('#qx-panel .qx-item');
  await page.waitForSelector(`#reader-content [data-entry-idx="40"].qx-flash`);
  const place = await page.evaluate(() => {
    const c = document.getElementById('reader-content');
    const b = c.querySelector('[data-entry-idx="40"]');
    return { key: currentDialogue.key, at: (b.getBoundingClientRect().top - c.getBoundingClientRect().top) / c.clientHeight };
  });
  assert.equal(place.key, OTHER);
  assert.ok(Math.abs(place.at - 0.35) < 0.03, String(place.at));
  await page.waitForSelector('#qx-panel.open', { state: 'detached' });
});

test('export, then import twice: the maps stay as they were; records at other block numbers are kept', async () => {
  const page = await studyPage(lib);
  await select(page, 2, 0, 2, 4);
  await page.click('#qx-seltool [data-c="gold"]');
  await store(page, OTHER, { 5: { c: 'blue', snip: 'five' } });
  await page.evaluate(() => qxOpenNotes());
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#qx-panel button:has-text("Export")')]);
  assert.equal(download.suggestedFilename(), 'calimere-fennick-notes.json');
  assert.equal(await toast(page), 'Exported 2 notes & highlights');
  const file = JSON.parse(await (await download.createReadStream()).toArray().then((c) => Buffer.concat(c).toString('utf8')));
  assert.equal(file.type, 'calimere-fennick-annotations');
  assert.equal(file.version, 1);
  assert.match(file.exported, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual(Object.keys(file.data).sort(), ['qx_ann:' + WORK, 'qx_ann:' + OTHER].sort());

  const before = [await stored(page, WORK), await stored(page, OTHER)];
  await page.evaluate((k) => {
    __qxAnn.update(k, 5, { c: 'pink', snip: 'changed' });
    __qxAnn.update(k, 9, { c: 'gold', snip: 'nine' });
  }, OTHER);
  const text = JSON.stringify(file);
  for (let i = 0; i < 2; i++) {
    await page.evaluate((t) => __qxStudyUtil.importNotesText(t), text);
    assert.equal(await toast(page), 'Imported 2 notes & highlights');
  }
  assert.deepEqual(await stored(page, WORK), before[0]);
  assert.deepEqual(await stored(page, OTHER), { ...before[1], 9: { c: 'gold', snip: 'nine' } });
  assert.deepEqual(await spans(page, 2), [['Beta', 'gold']]);
});

test('hostile imports: refused files change nothing, wrong records are skipped and counted, nothing becomes markup', async () => {
  const page = await studyPage(lib);
  const key = 'qx_ann:' + WORK;
  const good = { c: 'gold', snip: 'good' };
  const rows = [
    { name: 'not JSON', text: '{"data": ', toast: 'Could not read that file' },
    { name: 'an array', value: [{ [key]: { 0: good } }], toast: 'Could not read that file' },
    { name: 'a number', value: 42, toast: 'Could not read that file' },
    { name: 'data that is not an object', value: { data: 'qx_ann' }, toast: 'Could not read that file' },
    { name: 'a file of another type', value: { type: 'calimere-fennick-backup', data: { [key]: JSON.stringify({ 0: good }), dovrel_progress: '{}' } }, toast: 'That is not a notes file of Calimere Fennick' },
    { name: 'a backup file', value: { type: 'tolvar-sarrow-backup', version: 1, data: { [key]: JSON.stringify({ 0: good }) } }, toast: 'That is a backup file: use Restore a backup for it' },
    { name: 'another version', value: { type: 'calimere-fennick-annotations', version: 2, data: { [key]: { 0: good } } }, toast: 'That notes file comes from another version of Calimere Fennick and cannot be imported' },
    { name: 'a work not in the library', value: { type: 'calimere-fennick-annotations', version: 1, data: { [key]: { 0: good }, 'qx_ann:made-up-work': { 0: good } } }, toast: 'That file holds notes for a work that is not in this library (made-up-work); nothing was imported' },
    { name: 'more records than a notebook keeps', value: { [key]: Object.fromEntries(Array.from({ length: 20001 }, (_, i) => [i, good])) }, toast: 'That file holds 20001 notes and highlights, more than the 20000 a notebook can keep; nothing was imported' },
    { name: 'a passage with 201 highlights', value: { [key]: { 0: good, 1: { ranges: Array.from({ length: 201 }, (_, i) => [2 * i, 2 * i + 1, 'gold']) } } }, toast: 'That file has a passage with more than 200 highlights; nothing was imported' },
    { name: 'a file over 12 MB', text: JSON.stringify({ [key]: { 0: { c: 'gold', snip: 'x'.repeat(12 * 1024 * 1024) } } }), toast: 'That file is larger than any notebook (over 12 MB); nothing was imported' },
    { name: 'keys outside qx_ann:', value: { data: { dovrel_bookmarks: { 0: good }, 'qx_ann:': { 0: good } } }, toast: 'Imported 0 notes & highlights; 2 skipped' },
    { name: 'records of the wrong type', value: { [key]: { 0: 'gold', 1: [good], 2: null, 3: 7 } }, toast: 'Imported 0 notes & highlights; 4 skipped' },
    { name: 'bad block numbers', value: { [key]: { '-1': good, 'x': good, '01': good, '1.5': good, 9999: good } }, toast: 'Imported 0 notes & highlights; 5 skipped' },
    {
      name: 'bad ranges',
      value: { [key]: {
        0: { ranges: [[-1, 3, 'gold']] }, 1: { ranges: [[5, 2, 'gold']] }, 2: { ranges: [[0.5, 3, 'gold']] },
        3: { ranges: [[0, 10000, 'gold']] }, 4: { ranges: [[0, 3]] }, 5: { ranges: '0-3' }, 6: { ranges: [] }
      } },
      toast: 'Imported 0 notes & highlights; 7 skipped'
    },
    { name: 'a colour not one of the four', value: { [key]: { 0: { c: 'red' }, 1: { ranges: [[0, 3, 'black']] }, 2: { c: 'gold', hs: [['x', 'red']] } } }, toast: 'Imported 0 notes & highlights; 3 skipped' },
    { name: 'a note of 1 MB', value: { [key]: { 0: { note: 'n'.repeat(1 << 20) } } }, toast: 'Imported 0 notes & highlights; 1 skipped' },
    {
      name: 'markup and script in notes and quotes, next to a good record',
      value: { [key]: {
        0: { note: '<img src=x onerror="window.__pwned=1">', nq: '<script>window.__pwned=2</script>', c: 'blue', st: '<b>IV</b>', snip: '<i>s</i>' },
        1: { ranges: [[0, 4, 'pink']], hs: [['<svg onload="window.__pwned=3">', 'pink']], extra: '<b>dropped</b>' }
      } },
      toast: 'Imported 2 notes & highlights'
    }
  ];
  for (const row of rows) {
    const text = row.text ?? JSON.stringify(row.value);
    const result = await page.evaluate((t) => __qxStudyUtil.importNotesText(t), text);
    assert.equal(await toast(page), row.toast, row.name);
    await page.evaluate(() => { document.getElementById('qx-toast').classList.remove('on'); });
    if (!/^Imported [1-9]/.test(row.toast)) assert.equal(await stored(page), null, row.name);
    else assert.ok(result, row.name);
  }
  const map = await stored(page);
  assert.deepEqual(map['1'], { ranges: [[0, 4, 'pink']], hs: [['<svg onload="window.__pwned=3">', 'pink']], v: 6 });
  await page.evaluate(() => qxOpenNotes());
  await page.waitForSelector('#qx-panel .qx-item');
  await page.hover('[data-entry-idx="1"]');
  await page.click('[data-entry-idx="1"] .qx-mark-btn');
  const seen = await page.evaluate(() => ({
    pwned: window.__pwned || 0,
    markup: document.querySelectorAll('#qx-panel img, #qx-panel script, #qx-panel svg, #qx-panel b, #reader-content .qx-note img').length,
    note: document.querySelector('[data-entry-idx="1"] .qx-note').textContent
  }));
  assert.deepEqual(seen, { pwned: 0, markup: 0, note: '<img src=x onerror="window.__pwned=1">' });
});

test('a full storage: the change is kept for the page, the user is told once, nothing stored is lost', async () => {
  const page = await studyPage(lib, { open: null, clock: true });
  await store(page, OTHER, { 1: { c: 'gold', snip: 'stored before' } });
  await page.evaluate(() => {
    Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
  });
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await select(page, 2, 0, 2, 4);
  // Every error message shown, noted as it comes (each leaves the screen by itself a few seconds later).
  await page.evaluate(() => {
    window.__told = [];
    new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach((n) => {
      if (n.classList && n.classList.contains('toast') && n.classList.contains('err')) window.__told.push(n.textContent);
    }))).observe(document.body, { childList: true });
  });
  const told = () => page.evaluate(() => window.__told);
  await page.click('#qx-seltool [data-c="green"]');
  await page.waitForFunction(() => window.__told.length > 0);
  assert.deepEqual(await told(), ['Not saved: storage is full. Export your notes (Notes & highlights, then Export) and remove ' +
    'ones you no longer need to make room; until then, changes last only while this page is open.']);
  assert.deepEqual(await spans(page, 2), [['Beta', 'green']]);
  await select(page, 3, 0, 3, 5);
  await page.click('#qx-seltool [data-c="blue"]');
  assert.deepEqual(await spans(page, 3), [['Gamma', 'blue']]);
  // The refusal is told from a timer after the write: once the page's clock has run past it, no second message came.
  await page.clock.runFor(500);
  assert.equal((await told()).length, 1, 'told once for the page');
  assert.equal(await stored(page, WORK), null);
  assert.deepEqual(await stored(page, OTHER), { 1: { c: 'gold', snip: 'stored before' } });
  await page.evaluate(() => qxOpenNotes());
  assert.equal(await page.$$eval('#qx-panel .qx-item', (l) => l.length), 3);
});

test('a stored map that no longer parses: the work opens, the map stays untouched, the panel says so', async () => {
  const page = await studyPage(lib, { open: null });
  await page.evaluate((k) => localStorage.setItem('qx_ann:' + k, '{"0": {"c": "gold"'), WORK);
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), WORK);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await select(page, 2, 0, 2, 4);
  await page.click('#qx-seltool [data-c="green"]');
  assert.deepEqual(await spans(page, 2), [['Beta', 'green']]);
  await page.evaluate((t) => __qxStudyUtil.importNotesText(t), JSON.stringify({ ['qx_ann:' + WORK]: { 3: { c: 'blue' } } }));
  assert.equal(await page.evaluate((k) => localStorage.getItem('qx_ann:' + k), WORK), '{"0": {"c": "gold"');
  await page.evaluate(() => qxOpenNotes());
  const warn = await page.textContent('#qx-panel .qx-panel-warn');
  assert.match(warn, /^The notes and highlights of Common Sense could not be read\./);
});
