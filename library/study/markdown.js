// SPDX-License-Identifier: GPL-3.0-or-later
/* Markdown for exported files: text from books, notes and labels written so that every Markdown viewer shows it
   as the same plain words (no stray emphasis, links, HTML, headings or lists), with its line breaks kept. */
(function (root) {
  // Characters that start markup anywhere in a line; "&" only where it would read as an entity; and what viewers
  // that link bare addresses look for: the ":" before "//", an "@", a "." between a name's letters.
  var INLINE = /[\\`*_[\]<>~|#@]|&(?=#?[0-9A-Za-z]+;)|:(?=\/)|(?<=[0-9A-Za-z])\.(?=[A-Za-z])/g;

  // A lone CR is a line break to a Markdown reader, as CRLF is.
  function lineBreaks(text) {
    return String(text == null ? "" : text).replace(/\r\n?/g, "\n");
  }

  function escape(text) {
    return text.replace(INLINE, "\\$&");
  }

  // Text on a line that cannot break, a heading's: its line breaks become blanks.
  function inline(text) {
    return escape(lineBreaks(text).replace(/[ \t]*\n\s*/g, " "));
  }

  // One line of user text, safe where a paragraph line starts: no list item, heading underline or numbered item.
  function line(text) {
    var s = escape(String(text).trim());
    var numbered = /^(\d+)([.)])/.exec(s);
    if (numbered) return numbered[1] + "\\" + s.slice(numbered[1].length);
    return /^[-+=]/.test(s) ? "\\" + s : s;
  }

  // A text kept in one paragraph: its line breaks are hard breaks, each new line after `indent` (what keeps it
  // inside its list item or block quote); blank lines go.
  function lines(text, indent) {
    return lineBreaks(text).split("\n").map(line).filter(Boolean).join("\\\n" + indent);
  }

  // A multi-line text as paragraphs whose lines keep their breaks: lines after the first are prefixed by `indent`,
  // and the empty line between paragraphs is `gap` (what keeps them inside a list item or a block quote).
  function paragraphs(text, indent, gap) {
    return lineBreaks(text).split(/\n\s*\n/).map(function (para) {
      return lines(para, indent);
    }).filter(Boolean).join("\n" + (gap || "") + "\n" + indent);
  }

  root.__qxMarkdown = { inline: inline, lines: lines, paragraphs: paragraphs };
})(typeof globalThis !== "undefined" ? globalThis : this);
