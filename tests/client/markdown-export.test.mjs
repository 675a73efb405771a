// SPDX-License-Identifier: GPL-3.0-or-later
// The Saved view's Markdown export rendered by two real Markdown readers (CommonMark's own, and one that links bare
// addresses): whatever the reader wrote, each saved item stays one list item whose texts read as written, their
// line breaks kept as breaks, with no heading, list, link, rule, code or emphasis of their own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import MarkdownIt from 'markdown-it';
import { loadClient } from './load-client.mjs';

const client = loadClient(['study/markdown.js', 'study/notebook-core.js'], {
  qxBookmarksOf: (key, store) => store[key]
});

const HOSTILE = [
  ['a line break', 'first line\nsecond line'],
  ['bare CRs and a CRLF', 'bare\rCR\r\nand CRLF'],
  ['list and heading starts', '# heading\n- dash\n* star\n+ plus\n1. one\n2) two\n> quote'],
  ['bare addresses', 'see http://example.com/x\nand www.example.org, mail me@example.net or example.com'],
  ['rules and heading underlines', 'under\n---\n===\n***\n___'],
  ['code and HTML', '```js\n~~~\n    indented\n<div>html</div>\n<!-- c -->'],
  ['a table', '| a | b |\n|---|---|\n| 1 | 2 |'],
  ['inline markup', '*emph* _u_ `code` [link](x) ![img](y)\n<b>b</b> &amp; \\ ends with \\'],
  ['breaks of its own', 'two blanks  \nthen\t\n  indented'],
  ['a year that starts a line', 'printed in\n1776. Philadelphia']
];

const readers = {
  cmark: (text) => execFileSync('cmark', ['--unsafe'], { input: text, encoding: 'utf8' }),
  'markdown-it': (text) => new MarkdownIt({ html: true, linkify: true, xhtmlOut: true }).render(text)
};

const html = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
// The text as a reader shows it: its lines, trimmed, blank ones gone, each after a break.
const shown = (text) => text.split(/\r\n?|\n/).map((l) => l.trim()).filter(Boolean).map(html).join('<br />\n');
const count = (s, part) => s.split(part).length - 1;

function exported(text) {
  const bookmarks = { 'common-sense': [{ id: 'p6_1', title: text, st: text, ei: 6, text, note: text, labels: [text] }] };
  const maps = [{ key: 'common-sense', map: { 3: { ranges: [[0, 5, 'gold']], hs: [[text, 'gold']], st: text, note: text } } }];
  const items = client.__qxNbCore.buildItems(bookmarks, maps, () => ({ title: text, author: text }));
  return client.__qxNbCore.markdown(items, '2026-01-02');
}

for (const [reader, render] of Object.entries(readers)) {
  for (const [what, text] of HOSTILE) {
    test(`${reader}: ${what}`, () => {
      const out = render(exported(text));
      assert.equal(count(out, '<h1>'), 1, out);
      assert.equal(count(out, '<h2>'), 1, out);
      assert.equal(count(out, '<ul>'), 1, out);
      assert.equal(count(out, '<li>'), 2, `one list item per saved item:\n${out}`);
      assert.equal(count(out, '<strong>'), 2, out);
      for (const tag of ['<h3', '<h4', '<h5', '<h6', '<ol', '<a ', '<hr', '<em>', '<code', '<pre', '<img', '<table', '<div', '<b>', '<!--']) {
        assert.equal(count(out, tag), 0, `no ${tag} in\n${out}`);
      }
      // Its place, its quotation and its note, in each of the two items; the heading on one line.
      assert.equal(count(out, shown(text)), 6, `the text as written, six times, in\n${out}`);
      const oneLine = html(text.split(/\r\n?|\n/).map((l) => l.trim()).filter(Boolean).join(' '));
      assert.ok(out.includes(`<h2>${oneLine} — ${oneLine}</h2>`), out);
    });
  }
}
