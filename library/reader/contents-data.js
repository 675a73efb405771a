// SPDX-License-Identifier: GPL-3.0-or-later
/* What the contents aids list, read from the work's entries (so a section can be listed and reached before its
   block is on the page), and the jump to an entry's block. Publishes __qxContents and __qxJumpToEntry. */
(function () {
  var cache = new WeakMap(); // entries list -> {headers, markers}

  function validLabel(st) { return st != null && st !== "" && st !== "?" && st !== "—"; }

  function plain(html) {
    return window.__qxFlowRules ? __qxFlowRules.plain(html) : String(html || "").replace(/<[^>]*>/g, "");
  }

  // headers: every header entry {idx, label}; markers: every reference marker the reader draws {idx, value, header},
  // in entry order (a header carrying a reference draws one too).
  window.__qxContents = function (text) {
    var entries = text && text.entries;
    if (!Array.isArray(entries)) return { headers: [], markers: [] };
    var hit = cache.get(entries);
    if (hit) return hit;
    var headers = [], markers = [], last = "";
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i] || {};
      if (e.sp === "HDR") {
        headers.push({ idx: i, label: plain(e.t).replace(/\s+/g, " ").trim() });
        last = validLabel(e.st) ? e.st : "";
        if (last) markers.push({ idx: i, value: String(e.st), header: true });
        continue;
      }
      if (validLabel(e.st) && e.st !== last) {
        last = e.st;
        markers.push({ idx: i, value: String(e.st), header: false });
      }
    }
    hit = { headers: headers, markers: markers };
    cache.set(entries, hit);
    return hit;
  };

  __qxReaderUtil.currentText = function () {
    var key = __qxU.curKey();
    var text = key && window.TEXTS ? TEXTS[key] : null;
    return text && Array.isArray(text.entries) && text.entries.length ? text : null;
  };

  // The element that stands for entry idx: its reference marker when asked and present, else its block.
  function entryElement(idx, marker) {
    var col = document.getElementById("reader-content");
    if (!col) return null;
    if (typeof window.__qxEnsureEntry === "function") __qxGuard(function () { __qxEnsureEntry(idx); });
    var block = __qxBlocks.of(col, idx);
    if (!block) return null;
    return (marker && block.querySelector("[data-st]")) || block;
  }

  // The entry whose block crosses the line y px below the reading area's top edge (blocks stand one under the
  // other, so halving finds it); -1 above the first block.
  __qxReaderUtil.entryAtLine = function (y) {
    var col = document.getElementById("reader-content");
    if (!col) return -1;
    var el = __qxBlocks.lastAbove(col, col.getBoundingClientRect().top + y);
    return el ? Number(el.getAttribute("data-entry-idx")) : -1;
  };

  // Brings entry idx (its reference marker when asked) `offset` px below the reading area's top edge and holds it
  // there while the blocks around it are laid out. Returns the element or null.
  window.__qxJumpToEntry = function (idx, offset, marker) {
    var el = entryElement(idx, marker);
    return el && qxHoldAt(el, offset) ? el : null;
  };
})();
