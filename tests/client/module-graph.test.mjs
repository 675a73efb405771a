// SPDX-License-Identifier: GPL-3.0-or-later
// The module graph check (module-graph.mjs) over the client's document; and the check itself on small scripts, one
// form of definition or use at a time, and on a fixture document of two scripts, one wrapping too early and one
// stepping on to a name nothing defines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { checkScripts, documentScripts } from './module-graph.mjs';

const FIXTURE = fileURLToPath(new URL('fixtures/module-graph/index.html', import.meta.url));
const REPO = fileURLToPath(new URL('../../', import.meta.url));
// Names the document's scripts read that no script of the page defines.
const OUTSIDE = {
  __qxBaseURL: "the document's address, set by the search worker's prelude (search/fts-remote.js) before the shell runs there",
  __qxEpub: 'the EPUB maker (reader/epub.js), a text block of the document that reader/epub-download.js runs on the first download',
  webkitAudioContext: 'the audio context under its prefixed name, in Safari before 14.1',
  qxAudioFollowTo: 'the listening subsystem\'s follower, which this build does not carry: the contents sheet calls it when present',
  syncGreekAllBtn: 'the show-all-Greek button\'s sync, of a reader with source-language texts: the Greek toggle calls it when present'
};
const scripts = (...texts) => texts.map((text, i) => ({ file: `s${i}.js`, text }));

test('the document: every name a module takes from another is defined, and every wrap follows its target', () => {
  const found = documentScripts(REPO + 'library/shell/index.html', REPO);
  assert.ok(found.length > 50, 'the skeleton names its scripts');
  assert.deepEqual(checkScripts(found, { outside: OUTSIDE }), []);
});

test('a name taken by guard, by call or by name given to a dispatcher must be defined by a script', () => {
  const cases = [
    ['a typeof guard', [`if (typeof gone === "function") gone();`],
      ['s0.js:1: guards gone, which no module defines']],
    ['a guard through window', [`if (typeof window.gone === "function") window.gone();`],
      ['s0.js:1: guards gone, which no module defines']],
    ['a test of window.name', [`window.gone && window.gone();`],
      ['s0.js:1: guards gone, which no module defines']],
    ['a bare call in a module', [`(function () {\n  later();\n})();`],
      ['s0.js:2: calls later, which no module defines']],
    ['a name given to a local function that calls window[name]',
      [`function call(name) { var fn = window[name]; if (fn) fn(); }\nfunction step(n) { call(n); }\nstep("closeGone");`],
      ['s0.js:3: calls closeGone, which no module defines']],
    ['a list of names run through window[name]',
      [`["drawGone"].forEach(function (name) { if (typeof window[name] === "function") window[name](); });`],
      ['s0.js:1: calls drawGone, which no module defines']],
    ['an assignment to a name nothing declares', [`(function () { stray = 1; })();`],
      ['s0.js:1: assigns stray, which no module declares (declare it, or set window.stray)']],
    ['every way of defining a name, and platform names',
      [`function a() {}\nvar b = 1;\nwindow.c = 1;\nself.d = 1;\n` +
        `(function (root) { root.e = 1; })(typeof globalThis !== "undefined" ? globalThis : this);\n` +
        `window.__qxOnce = function () {};\n__qxOnce("f");`,
      `(function () { a(); b; c(); d(); e(); if (f) requestIdleCallback(function () { document.title = Math.PI; }); })();`],
      []]
  ];
  for (const [what, texts, expected] of cases) assert.deepEqual(checkScripts(scripts(...texts)), expected, what);
});

test("a record's members are its literal's keys and those assigned to it, checked through local names too", () => {
  const problems = checkScripts(scripts(
    `window.R = { open: function () {} };`,
    `R.close = function () {};`,
    `(function () {\n  var r = window.R;\n  r.open(); r.close(); r.hasOwnProperty("x");\n  if (typeof r.shut === "function") r.shut();\n  R.openn();\n})();`
  ));
  assert.deepEqual(problems, ['s2.js:4: guards r.shut, which R does not have', 's2.js:5: calls R.openn, which R does not have']);
  assert.deepEqual(checkScripts(scripts(`window.R = Object.create(null);`, `R.anything();`)), [], 'a record made otherwise is not known');
});

test('a wrap follows the definition of its target as the document runs them', () => {
  const problems = checkScripts(scripts(
    `window.__qxWrap = function () {};\nwindow.__qxOnBoot = function () {};\nfunction early() {}\n` +
      `__qxOnBoot("late", function () { window.late = function () {}; });`,
    `__qxWrap("early", function (kept) { return kept; });\n__qxWrap("late", function (kept) { return kept; });\n` +
      `__qxOnBoot("x", function () { __qxWrap("later", function (kept) { return kept; }); });\n__qxWrap("none", String);`,
    `window.later = function () {};`
  ));
  assert.deepEqual(problems, [
    's1.js:2: wraps late before its definition (s0.js:4) has run',
    's1.js:4: wraps none, which no module defines'
  ]);
});

test('a script that does not parse is named with its line', () => {
  assert.match(checkScripts(scripts(`var ok = 1;\nfunction (`))[0], /^s0\.js:2: Unexpected token/);
});

test('a fixture document: its scripts in order, skipping comments, data and other types, each problem with its line', () => {
  const found = documentScripts(FIXTURE);
  assert.deepEqual(found.map((s) => s.file), ['early-wrap.js', 'core.js']);
  assert.deepEqual(checkScripts(found), [
    'early-wrap.js:4: wraps openBook before its definition (core.js:5) has run',
    'core.js:6: guards shelveBook, which no module defines'
  ]);
});
