// SPDX-License-Identifier: GPL-3.0-or-later
// Backup and restore: the exact round trip into a fresh profile, hostile files refused with nothing changed,
// and a restore that storage refuses half-way rolled back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();
const scratch = mkdtempSync(path.join(tmpdir(), 'cf-backup-'));

// Stored strings of a well-used profile: awkward characters on purpose (quotes, markup, emoji, escapes).
const RICH = {
  dovrel_bookmarks: JSON.stringify({
    'common-sense': [{ id: 'p12_1700000000000', title: 'Common Sense', color: '#7a3b2e', scrollTop: 812, st: 'IV', ei: 12,
      text: 'Society in every state is a blessing', snippet: 'Society in every state…', ts: 1700000000000,
      note: 'Line one\nLine "two" </script>', labels: ['To reread', 'Für mich'] }],
    walden: [{ id: 'p3_1', title: 'Walden', color: '#555', scrollTop: 0, st: null, snippet: '', ts: 1 }]
  }),
  dovrel_progress: '{"walden":{"scrollTop":1234.5,"st":null,"ts":1700000000001,"pct":7}}',
  dovrel_greek_open: '{}',
  'qx-favs': '["walden","common-sense"]',
  'qx-enc-pins': '[]',
  'qx-bm-sort': 'work',
  'qx-lib-sort': 'az',
  'qx-fts2-recent': '["liberty","tyranny 🦅"]',
  qxParallelPair: '{}',
  'qx_ann:common-sense': JSON.stringify({
    4: { ranges: [[0, 7, 'gold']], hs: [['Society', 'gold']], v: 6, st: 'IV', snip: 'Society in every state' },
    9: { note: 'Unpaired \ud800 surrogate and émigré', st: '', snip: 'Government' }
  }),
  'qx_ann:walden': '{"0":{"c":"green","st":"","snip":"When I wrote"}}'
};
// Keys a backup must neither carry nor touch.
const LOCAL = { tolvar_theme: 'sepia', 'qx-nb-f': 'hl', qx_omni_recent: '["x"]' };

function storageOf(page) {
  return page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; i++) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
    return out;
  });
}

// Error toasts leave after a few seconds, sooner than a busy machine may finish booting: each page keeps a list.
function recordErrorToasts() {
  window.__errorToasts = [];
  new MutationObserver((changes) => {
    for (const c of changes) for (const n of c.addedNodes) if (n.classList && n.classList.contains('err')) window.__errorToasts.push(n.textContent);
  }).observe(document, { childList: true, subtree: true });
}

async function pageWith(values) {
  const page = await lib.newPage({ seed: values });
  await page.addInitScript(recordErrorToasts);
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-backup-imp', { state: 'attached' });
  return page;
}

// Through the foot of the notes panel, where the user finds backup and restore.
async function takeBackup(page) {
  await page.click('#lib-notes-btn');
  await page.waitForSelector('#qx-panel.open .qx-panel-backup');
  const download = page.waitForEvent('download');
  await page.click('#qx-panel .qx-panel-backup button:text-is("Back up everything")');
  const file = await download;
  const text = readFileSync(await file.path(), 'utf8');
  return { name: file.suggestedFilename(), text };
}

// Chooses `file` through the restore button; answers the confirmation with `accept`; returns the question asked.
async function restore(page, file, accept = true) {
  const asked = [];
  let answer;
  const answered = new Promise((done) => { answer = done; });
  const onDialog = async (d) => {
    asked.push(d.message());
    await (accept ? d.accept() : d.dismiss());
    answer();
  };
  page.on('dialog', onDialog);
  const chooser = page.waitForEvent('filechooser');
  if (await page.isVisible('#qx-panel.open .qx-panel-backup')) await page.click('#qx-panel .qx-panel-backup button:text-is("Restore a backup")');
  else await page.evaluate(() => document.getElementById('qx-backup-imp').click());
  await (await chooser).setFiles(file);
  // `answered`: the first confirmation has been asked and answered.
  return { asked, answered, stop: () => page.off('dialog', onDialog) };
}

const lastError = (page) => page.locator('.toast.err').last().textContent();

function fileWith(name, content) {
  const file = path.join(scratch, name);
  writeFileSync(file, content);
  return file;
}

const backupOf = (data, extra = {}) => JSON.stringify({ type: 'tolvar-sarrow-backup', version: 1, exported: '2026-01-01T00:00:00.000Z', data, ...extra });

test('a backup restored into a fresh profile gives back exactly the same stored strings', async () => {
  const source = await pageWith({ ...RICH, ...LOCAL });
  const { name, text } = await takeBackup(source);
  assert.match(name, /^calimere-fennick-backup-\d{4}-\d\d-\d\d\.json$/);
  assert.equal(name.slice(24, 34), new Date().toISOString().slice(0, 10));
  assert.equal(await source.locator('.toast').last().textContent(), 'Backup downloaded');
  assert.equal(await source.textContent('#qx-panel .qx-panel-backup p'), 'Everything you have marked — bookmarks, notes, highlights, favourites and pins — in one file.');
  const file = JSON.parse(text);
  assert.equal(file.type, 'tolvar-sarrow-backup');
  assert.equal(file.version, 1);
  assert.ok(!Number.isNaN(Date.parse(file.exported)) && file.exported.endsWith('Z'));
  assert.deepEqual(file.data, RICH);
  assert.equal(text, JSON.stringify(file, null, 2));

  const target = await pageWith({ tolvar_theme: 'midnight', 'qx_ann:walden': '{"7":{"note":"kept?"}}', 'qx_ann:the-federalist': '{}' });
  const before = await storageOf(target);
  await target.click('#lib-notes-btn');
  await target.waitForSelector('#qx-panel.open .qx-panel-backup');
  const reloaded = target.waitForEvent('load');
  const { asked } = await restore(target, fileWith('rich.json', text));
  await reloaded;
  assert.deepEqual(asked, ['Restore 11 annotation records from this backup?\n\nBookmarks, notes, highlights, favorites and pins currently on this device will be replaced.']);
  const after = await storageOf(target);
  for (const [k, v] of Object.entries(RICH)) assert.equal(after[k], v, k);
  assert.equal(after.tolvar_theme, 'midnight');
  assert.equal(after['qx_ann:the-federalist'], before['qx_ann:the-federalist'], 'a map the file does not carry stays');
  assert.deepEqual(lib.errors(target), []);
});

test('hostile files are refused before anything is written, and say why', async () => {
  const page = await pageWith(RICH);
  const before = await storageOf(page);
  const cases = [
    ['not JSON', 'hello, world', 'Not a Calimere Fennick backup file'],
    ['a JSON list', '[1,2]', 'Not a Calimere Fennick backup file'],
    ['the notes export', JSON.stringify({ type: 'calimere-fennick-annotations', version: 1, data: { 'qx_ann:walden': {} } }), 'Not a Calimere Fennick backup file'],
    ['no data', JSON.stringify({ type: 'tolvar-sarrow-backup', version: 1 }), 'Not a Calimere Fennick backup file'],
    ['data as a list', JSON.stringify({ type: 'tolvar-sarrow-backup', version: 1, data: [] }), 'Not a Calimere Fennick backup file'],
    ['another version', backupOf({ 'qx-favs': '[]' }, { version: 2 }), 'This backup comes from another version of Calimere Fennick and cannot be restored here'],
    ['a value that is no string', backupOf({ 'qx-favs': '[]', dovrel_bookmarks: {} }), 'This backup is damaged (its bookmarks cannot be read); nothing was restored'],
    ['broken JSON in the bookmark store', backupOf({ 'qx-favs': '[]', dovrel_bookmarks: '{"walden": [' }), 'This backup is damaged (its bookmarks cannot be read); nothing was restored'],
    ['a bookmark list of numbers', backupOf({ dovrel_bookmarks: '{"walden":[1,2]}' }), 'This backup is damaged (its bookmarks cannot be read); nothing was restored'],
    ['progress as a list', backupOf({ dovrel_progress: '[]' }), 'This backup is damaged (its reading progress cannot be read); nothing was restored'],
    ['an annotation map of strings', backupOf({ 'qx_ann:common-sense': '{"1":"x"}' }), 'This backup is damaged (its highlights and notes of Common Sense cannot be read); nothing was restored'],
    ['favourites as an object', backupOf({ 'qx-favs': '{}' }), 'This backup is damaged (its favourites cannot be read); nothing was restored'],
    ['a 50 MB file', Buffer.alloc(50 * 1024 * 1024, 32), 'That file is too large to be a Calimere Fennick backup']
  ];
  for (const [why, content, message] of cases) {
    await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
    const { asked, stop } = await restore(page, fileWith('hostile.json', content));
    await page.waitForSelector('.toast.err', { timeout: 10000 }).catch(() => assert.fail(`${why}: no message`));
    stop();
    assert.equal(await lastError(page), message, why);
    assert.deepEqual(asked, [], `${why}: no confirmation for a refused file`);
    assert.deepEqual(await storageOf(page), before, `${why}: storage unchanged`);
  }
});

test('keys outside the allow-list are ignored, a refused confirmation changes nothing, the same file can be chosen twice', async () => {
  const page = await pageWith({ tolvar_theme: 'slate', 'qx-favs': '["walden"]' });
  const file = fileWith('mixed.json', backupOf({ 'qx-favs': '["common-sense"]', tolvar_theme: 'dark', dovrel_fontsize: '2', 'qx-nb-f': 'bm', qx_sync_pass: 'x' }));
  const before = await storageOf(page);
  for (let i = 0; i < 2; i++) {
    const { asked, answered, stop } = await restore(page, file, false);
    await answered;
    stop();
    assert.equal(asked[0].split('\n')[0], 'Restore 5 annotation records from this backup?');
  }
  assert.deepEqual(await storageOf(page), before);

  const reloaded = page.waitForEvent('load');
  await restore(page, file, true);
  assert.equal(await page.locator('.toast').last().textContent(), 'Backup restored — reloading…');
  await reloaded;
  const after = await storageOf(page);
  assert.deepEqual(after, { ...before, 'qx-favs': '["common-sense"]' });
});

test('a restore writes over stored values that could not be read', async () => {
  const page = await pageWith({ dovrel_bookmarks: '{"walden": [', 'qx-favs': 'not json' });
  await page.waitForFunction(() => window.__errorToasts.length > 0);
  const reloaded = page.waitForEvent('load');
  await restore(page, fileWith('mend.json', backupOf({ dovrel_bookmarks: RICH.dovrel_bookmarks, 'qx-favs': '["walden"]' })));
  await reloaded;
  const after = await storageOf(page);
  assert.deepEqual([after.dovrel_bookmarks, after['qx-favs']], [RICH.dovrel_bookmarks, '["walden"]']);
});

test('a backup of an empty profile holds no data and restoring it asks about 0 records', async () => {
  const page = await lib.open('/');
  await page.waitForSelector('#qx-backup-exp', { state: 'attached' });
  const { text } = await takeBackup(page);
  assert.deepEqual(JSON.parse(text).data, {});
  const reloaded = page.waitForEvent('load');
  const { asked } = await restore(page, fileWith('empty.json', text));
  await reloaded;
  assert.equal(asked[0].split('\n')[0], 'Restore 0 annotation records from this backup?');
});

test('when storage refuses a write half-way, the values written before it are put back', async () => {
  const page = await pageWith({ dovrel_progress: '{"walden":{"scrollTop":5,"ts":1}}', 'qx-favs': '["walden"]' });
  // Fill storage up to its quota, then leave a little room: the small first value fits, the large second does not.
  await page.evaluate(() => {
    const chunk = 'x'.repeat(256 * 1024);
    let i = 0;
    try { for (;;) localStorage.setItem('filler-' + i++, chunk); } catch (e) { /* full */ }
    localStorage.removeItem('filler-0');
  });
  const before = await storageOf(page);
  const big = JSON.stringify({ walden: [{ id: 'a', title: 'Walden', note: 'n'.repeat(2 * 1024 * 1024) }] });
  const file = fileWith('too-big.json', backupOf({ dovrel_progress: '{"walden":{"scrollTop":99,"ts":2}}', dovrel_bookmarks: big, 'qx-favs': '[]' }));
  const { asked, stop } = await restore(page, file);
  await page.waitForSelector('.toast.err');
  stop();
  assert.equal(asked.length, 1);
  assert.equal(await lastError(page), 'The browser refused to store this backup (storage full or switched off); nothing was changed');
  assert.deepEqual(await storageOf(page), before);
  assert.equal(await page.evaluate(() => __qxStore.get('dovrel_progress')), before.dovrel_progress);
});
