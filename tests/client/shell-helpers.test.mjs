// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's pure helpers without a browser: the wrapping convention, the storage guard, reading routes and the
// short titles of the author chips, each run from its own client file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadClient, memoryStorage } from './load-client.mjs';

// Values made in the client's global, as plain values of this one (deepEqual compares prototypes).
const plain = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

// A console that keeps the warnings the helpers log instead of printing them.
function quietConsole() {
  const warnings = [];
  return { warnings, console: { ...console, warn: (...args) => warnings.push(args.map(String).join(' ')) } };
}

test('wrapping keeps the original, runs later wrappers outermost, guards additions and honours marks', () => {
  const quiet = quietConsole();
  const w = loadClient(['shell/module.js'], { console: quiet.console });
  const log = [];
  w.demo = (x) => { log.push('core ' + x); return x * 2; };
  assert.equal(w.__qxWrap('demo', (kept) => function (x) { log.push('inner'); return kept(x); }), true);
  assert.equal(w.__qxWrap('demo', (kept, guard) => function (x) {
    guard(() => { throw new Error('addition fails'); });
    log.push('outer');
    return kept(x);
  }, 'outer'), true);
  const cases = [
    [() => w.__qxWrap('demo', (kept) => () => 'replaced', 'outer'), 'a second wrapper with the same mark'],
    [() => w.__qxWrap('noSuchFunction', (kept) => kept), 'a missing target'],
    [() => w.__qxWrap('demo', () => { throw new Error('broken maker'); }), 'a maker that throws'],
    [() => w.__qxWrap('demo', () => 'not a function'), 'a maker that gives no function']
  ];
  for (const [attempt, why] of cases) assert.equal(attempt(), false, why);
  assert.equal(w.demo(21), 42);
  assert.deepEqual(log, ['outer', 'inner', 'core 21']);
  assert.deepEqual(plain(w.demo.__qxMarks), ['outer']);
  assert.equal(quiet.warnings.filter((m) => m.startsWith('[qx]')).length, 2); // the failed addition and the broken maker
  assert.deepEqual([w.__qxOnce('__qxDemo'), w.__qxOnce('__qxDemo')], [true, false]);
  assert.equal(w.__qxGuard(() => { throw new Error('x'); }, '[tag]'), undefined);
  assert.equal(w.__qxGuard(() => 7), 7);
});

// The storage guard over a storage of `items`; with `blocked`, reading `localStorage` throws, as it does in a browser
// with storage switched off.
function storeWith(items, { blocked = false } = {}) {
  const storage = memoryStorage(items);
  const quiet = quietConsole();
  const toasts = [];
  const globals = {
    console: quiet.console,
    setTimeout: (fn) => fn(), // the notice is shown at once
    __tolvar_toast: (message, isError) => toasts.push([message, isError])
  };
  const w = loadClient(['shell/module.js', 'shell/store.js'], globals, (page) => {
    Object.defineProperty(page, 'localStorage', {
      get() {
        if (blocked) throw new DOMException('The operation is insecure.', 'SecurityError');
        return storage;
      }
    });
  });
  return { store: w.__qxStore, storage, toasts, warnings: quiet.warnings };
}

test('storage reads give the default when a value is missing, unreadable, not JSON or not of its form', () => {
  const { store, storage } = storeWith({ text: 'abc', bad: '{not json', list: '[1,2]', nul: 'null' });
  storage.unreadable.add('locked');
  const cases = [
    [store.get('absent', 'dflt'), 'dflt', 'missing'],
    [store.get('absent'), null, 'missing without a default'],
    [store.get('text', 'dflt'), 'abc', 'stored text'],
    [store.get('locked', 'dflt'), 'dflt', 'a read that throws'],
    [store.getJSON('bad', []), [], 'not JSON'],
    [store.getJSON('nul', { a: 1 }), { a: 1 }, 'JSON null'],
    [store.getJSON('list', {}, (v) => !Array.isArray(v)), {}, 'refused by accept'],
    [store.getJSON('list', {}), [1, 2], 'accepted']
  ];
  for (const [got, want, why] of cases) assert.deepEqual(plain(got), want, why);
});

test('a value that could not be read is held: changes live in memory, the stored text stays, the user is told once', () => {
  const { store, storage, toasts } = storeWith({ bad: '{not json', good: '{"a":1}' });
  assert.deepEqual(plain(store.getJSON('bad', {})), {});
  assert.equal(store.set('bad', { b: 2 }), false);
  assert.equal(store.get('bad'), '{"b":2}');
  assert.equal(store.remove('bad'), false);
  assert.equal(store.get('bad', 'gone'), 'gone');
  assert.equal(storage.map.get('bad'), '{not json');
  assert.equal(store.set('good', { a: 2 }), true);
  assert.equal(storage.map.get('good'), '{"a":2}');
  store.getJSON('good', {}, () => false);
  assert.equal(toasts.length, 1);
  assert.equal(toasts[0][1], true);
  // The user's own replacement (a restored backup) writes over it.
  assert.equal(store.replace('bad', { c: 3 }), true);
  assert.equal(storage.map.get('bad'), '{"c":3}');
  assert.equal(store.replace('bad', null), true);
  assert.equal(storage.map.has('bad'), false);
});

test('refused writes are kept for the page and logged once per key; blocked storage gives defaults', () => {
  const { store, storage, warnings } = storeWith({ kept: 'x' });
  storage.refuseWrites = true;
  assert.equal(store.set('theme', 'dark'), false);
  assert.equal(store.set('theme', 'slate'), false);
  assert.equal(store.get('theme', 'light'), 'slate');
  assert.deepEqual(plain(store.keys()), ['kept', 'theme']);
  assert.deepEqual(plain(store.keys('th')), ['theme']);
  assert.equal(warnings.filter((m) => m.includes('theme')).length, 1);
  storage.refuseWrites = false;
  assert.equal(store.set('theme', 'dark'), true);
  assert.equal(storage.map.get('theme'), 'dark');

  const blocked = storeWith({}, { blocked: true });
  assert.equal(blocked.store.get('tolvar_theme', 'light'), 'light');
  assert.equal(blocked.store.set('tolvar_theme', 'dark'), false);
  assert.equal(blocked.store.get('tolvar_theme', 'light'), 'dark');
  assert.deepEqual(plain(blocked.store.keys()), ['tolvar_theme']);
  blocked.store.set('tolvar_sound', 'off');
  // Nothing was unreadable; what the user did was not stored, and they are told so once for the page.
  assert.deepEqual(plain(blocked.toasts), [['Not saved: this browser does not let the library store anything, ' +
    'so changes last only while this page is open.', true]]);
});

test('maps of records keep wrong records stored until their very name is saved over', () => {
  const stored = { good: { pct: 5 }, wrong: { pct: 'x' }, other: { pct: 9 } };
  const { store, storage } = storeWith({ progress: JSON.stringify(stored) });
  const view = (r) => (r && typeof r.pct === 'number' ? r : undefined);
  const map = store.getMap('progress', view);
  assert.deepEqual(plain(map), { good: { pct: 5 }, other: { pct: 9 } });
  delete map.other;
  map.good = { pct: 6 };
  map.fresh = { pct: 1 };
  assert.equal(store.setMap('progress', map, view), true);
  assert.deepEqual(JSON.parse(storage.map.get('progress')), { good: { pct: 6 }, wrong: { pct: 'x' }, fresh: { pct: 1 } });
  assert.equal(store.setMap('progress', { wrong: { pct: 2 } }, view), true);
  assert.deepEqual(JSON.parse(storage.map.get('progress')), { wrong: { pct: 2 } });
  const notAMap = storeWith({ progress: '[1]' });
  assert.deepEqual(plain(notAMap.store.getMap('progress', view)), {});
  assert.equal(notAMap.store.setMap('progress', { a: { pct: 1 } }, view), false);
  assert.equal(notAMap.storage.map.get('progress'), '[1]');
});

test('reading routes: building and parsing "#/read/<key>[/<anchor>]"', () => {
  const w = loadClient(['reader/routes.js'], { location: { hash: '#/read/walden/s12' }, addEventListener: () => {}, __qxReaderUtil: {} });
  const cases = [
    ['#/read/a%20b/sIV~h~x', { key: 'a b', anchor: 'sIV~h~x' }],
    ['#/read/%E0%A4%A/p1', { key: '%E0%A4%A', anchor: 'p1' }],
    ['#/read/common-sense', { key: 'common-sense', anchor: null }],
    ['#/read/common-sense/', { key: 'common-sense', anchor: null }],
    ['#/read/', null],
    ['#/read', null],
    ['#author/Thomas Jefferson', null],
    ['', null],
    [null, null]
  ];
  for (const [hash, want] of cases) assert.deepEqual(plain(w.qxParseHash(hash)), want, String(hash));
  assert.deepEqual(plain(w.qxParseHash()), { key: 'walden', anchor: 's12' }, 'the address by default');
  assert.equal(w.qxBuildHash('a b/c', 'sIV'), '#/read/a%20b%2Fc/sIV');
  assert.equal(w.qxBuildHash('walden'), '#/read/walden');
  assert.deepEqual(plain(w.qxParseHash(w.qxBuildHash('odd key/ü', 'e5'))), { key: 'odd key/ü', anchor: 'e5' });
});

test('short titles drop subtitles, a closing year and the volume or part', () => {
  const w = loadClient(['shell/module.js', 'shell/util.js', 'home/sections.js'], { addEventListener: () => {}, __qxHomeUtil: { show: () => {} } });
  const cases = [
    ['Journals, Volume II (1805)', 'Journals'],
    ['Walden: or, Life in the Woods', 'Walden'],
    ['The History, Part 3', 'The History'],
    ['Notes on the State of Virginia (1785)', 'Notes on the State of Virginia'],
    ['Letters Book iv', 'Letters'],
    ['Speeches, II', 'Speeches'],
    ['Common Sense', 'Common Sense'],
    ['', ''],
    [null, '']
  ];
  for (const [title, want] of cases) assert.equal(w.__qxHomeUtil.shortTitle(title), want, String(title));
});
