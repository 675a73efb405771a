// SPDX-License-Identifier: GPL-3.0-or-later
/* The reading place as an entry: `ei`, the entry whose block stands at the top of the reading area,
   and `eo`, how many pixels of that block lie above the area's top edge. A pixel offset of the whole
   column changes with fonts, zoom, margins and blocks still being laid out; an entry and an offset
   into it name the same words whatever happens around them. */
(function () {
  function area() { return document.getElementById("reader-content"); }

  // Hidden blocks (entries without text) have no box; they never stand at the top.
  function shown(el) { return !el.classList.contains("qx-void"); }

  // Offsets scroll in whole pixels while blocks stand at fractions of one: a block showing less than this much
  // of itself under the line has been scrolled past.
  var EDGE = 1.5;

  // The block crossing the line `y` px below the area's top edge: the first shown block whose bottom lies
  // below the line, else the last shown block.
  window.qxBlockAtLine = function (y) {
    var col = area();
    return col ? __qxBlocks.firstBelow(col, col.getBoundingClientRect().top + (y || 0) + EDGE) : null;
  };

  // {ei, eo, first} of the reading area now. eo is negative when the top edge falls in the space above a block:
  // the margin over a header, or, for the first block (`first`), the title page.
  window.qxReadingPlace = function () {
    var col = area();
    var el = col && qxBlockAtLine(0);
    if (!el) return null;
    var eo = col.getBoundingClientRect().top - el.getBoundingClientRect().top;
    var prev = __qxBlocks.prev(el);
    while (prev && !shown(prev)) prev = __qxBlocks.prev(prev);
    return { ei: Number(el.getAttribute("data-entry-idx")), eo: Math.round(eo * 10) / 10, first: !prev };
  };

  function blockOf(col, ei) {
    if (typeof window.__qxEnsureEntry === "function") __qxEnsureEntry(ei);
    var el = __qxBlocks.of(col, ei);
    // An empty entry has no box: the words that follow it stand in its place.
    while (el && !shown(el)) el = __qxBlocks.next(el);
    return el;
  }

  function offsetFor(col, el, eo) {
    return Math.max(0, __qxRelTop(el, col) + eo);
  }

  // Puts entry ei, eo px in, at the top of the reading area, and holds it there for a few frames while
  // fonts, pictures and blocks around it settle. Returns false when the entry has no block.
  window.qxPlaceAt = function (ei, eo) {
    var col = area();
    if (!col || typeof ei !== "number" || !isFinite(ei)) return false;
    var el = blockOf(col, ei);
    if (!el) return false;
    eo = typeof eo === "number" && isFinite(eo) ? eo : 0;
    col.scrollTop = offsetFor(col, el, eo);
    // Blocks near the view are laid out over the next frames and may differ from their estimated sizes: the
    // place is held until three frames in a row need no correction (two seconds at most).
    var frames = 0, calm = 0;
    var hold = function () {
      if (!el.isConnected || col.__qxPlaceToken !== token) return;
      var want = offsetFor(col, el, eo);
      if (Math.abs(col.scrollTop - want) > 1) { col.scrollTop = want; calm = 0; } else calm++;
      if (calm < 3 && ++frames < 120) requestAnimationFrame(hold);
    };
    var token = {};
    col.__qxPlaceToken = token;
    requestAnimationFrame(hold);
    // Web fonts that arrive later rewrap every block; on a busy machine that is after the frames above, so the
    // place is held again once they are in (unless the reader has moved meanwhile).
    if (document.fonts && document.fonts.status === "loading") {
      document.fonts.ready.then(function () {
        if (col.__qxPlaceToken !== token) return;
        frames = 0;
        calm = 0;
        requestAnimationFrame(hold);
      });
    }
    return true;
  };

  // A user's own scroll ends the holding, so it never fights the reader.
  function release() { var col = area(); if (col) col.__qxPlaceToken = null; }
  ["wheel", "touchstart", "keydown", "pointerdown"].forEach(function (type) {
    window.addEventListener(type, release, { passive: true, capture: true });
  });

  // Keeps the same words at the top while `change()` alters the layout (zoom, spacing, margins). The offset into
  // the block is kept as a share of its height, since the block itself grows or shrinks.
  window.qxKeepPlace = function (change) {
    var col = area();
    var place = col && document.getElementById("reader-view") &&
      document.getElementById("reader-view").classList.contains("open") ? qxReadingPlace() : null;
    var el = place && __qxBlocks.of(col, place.ei);
    var share = el && place.eo > 0 ? place.eo / Math.max(1, el.getBoundingClientRect().height) : null;
    change();
    if (!el) return;
    var eo = share === null ? place.eo : share * el.getBoundingClientRect().height;
    qxPlaceAt(place.ei, eo);
  };

  function entries() {
    var work = window.currentDialogue || window.__qxCurrent;
    var text = work && window.TEXTS ? TEXTS[work.key] : null;
    return (text && text.entries) || [];
  }

  // The reference in force at entry ei: its own, else the nearest earlier one (a header's counts); null when none.
  __qxReaderUtil.labelAt = function (ei) {
    var list = entries();
    for (var i = Math.min(ei, list.length - 1); i >= 0; i--) {
      var st = list[i] && list[i].st;
      if (st != null && st !== "" && st !== "?" && st !== "—") return String(st);
    }
    return null;
  };

  // Opens a work at a place; the reader applies it once the text is rendered (see view.js).
  window.qxOpenAt = function (work, place) {
    var scrollTop = place && typeof place.scrollTop === "number" ? place.scrollTop : undefined;
    openReader(work, scrollTop, false, { place: place ? { ei: place.ei, eo: place.eo } : null });
  };
})();
