// SPDX-License-Identifier: GPL-3.0-or-later
/* A passage's words as the page shows them: the one way text is taken out of the reader. A <br> ends a line (verse,
   letter closings, datelines) and so does the end of a passage; every other run of white space is one blank. `lines`
   keeps those line breaks as "\n" (the clipboard, the quote card, the Saved card, the export); `oneLine` turns them
   into blanks (snippets, searching). */
(function () {
  if (!__qxOnce("__qxPassageText")) return;

  var ENDS_LINE = ".narrative-block, .dialogue-block, .maxim-block, .section-header-block";

  // A text whose "\n" are line breaks, blanks collapsed within each line and empty lines dropped.
  function tidy(s) {
    return String(s == null ? "" : s).split("\n").map(oneLine).filter(Boolean).join("\n");
  }

  function oneLine(s) { return String(s == null ? "" : s).replace(/\s+/g, " ").trim(); }

  // The raw text of a node or fragment: the white space of its text as blanks, "\n" for each <br> and passage end,
  // leaving out the elements that match `skip`.
  function raw(node, skip) {
    var out = [];
    (function walk(n) {
      if (n.nodeType === 3) { out.push(n.data.replace(/\s/g, " ")); return; }
      if (n.nodeType === 1) {
        if (skip && n.matches(skip)) return;
        if (n.nodeName === "BR") { out.push("\n"); return; }
      } else if (n.nodeType !== 11) {
        return;
      }
      for (var c = n.firstChild; c; c = c.nextSibling) walk(c);
      if (n.nodeType === 1 && n.matches(ENDS_LINE)) out.push("\n");
    })(node);
    return out.join("");
  }

  // The lines of an element, a fragment or a DOM range.
  function lines(source, skip) {
    var node = source && typeof source.cloneContents === "function" ? source.cloneContents() : source;
    return node ? tidy(raw(node, skip)) : "";
  }

  window.__qxPassageText = { lines: lines, tidy: tidy, oneLine: oneLine };
})();
