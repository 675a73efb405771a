// SPDX-License-Identifier: GPL-3.0-or-later
/* Markdown for exported files: text from books, notes and labels written so that every Markdown viewer shows it
   as the same plain words (no stray emphasis, links, HTML or lists), and notes that keep their line breaks. */
(function (root) {
  // Characters that start markup anywhere in a line; "&" only where it would read as an entity.
  var INLINE = /[\\`*_[\]<>~|#]|&(?=#?[0-9A-Za-z]+;)/g;

  function inline(text) {
    return String(text == null ? "" : text).replace(INLINE, "\\$&");
  }

  // One line of user text, safe where a paragraph line starts: no list item, heading underline or numbered item.
  function line(text) {
    var s = inline(String(text).trim());
    var numbered = /^(\d+)([.)])/.exec(s);
    if (numbered) return numbered[1] + "\\" + s.slice(numbered[1].length);
    return /^[-+=]/.test(s) ? "\\" + s : s;
  }

  // A multi-line text as paragraphs whose lines keep their breaks: lines after the first are prefixed by `indent`,
  // and the empty line between paragraphs is `gap` (what keeps them inside a list item or a block quote).
  function paragraphs(text, indent, gap) {
    return String(text == null ? "" : text).split(/\n\s*\n/).map(function (para) {
      return para.split("\n").map(line).filter(Boolean).join("\\\n" + indent);
    }).filter(Boolean).join("\n" + (gap || "") + "\n" + indent);
  }

  root.__qxMarkdown = { inline: inline, line: line, paragraphs: paragraphs };
})(typeof globalThis !== "undefined" ? globalThis : this);
