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

  /* ---- Holding a place: the offset is set now and again every frame while the layout around it settles ---- */

  var holding = false; // a hold is running: the scroll events it causes are not the reader's own

  // Sets the reading area to want() now and over the next frames, until three frames in a row need no correction
  // (two seconds at most): chunks near the view are laid out over the next frames and may differ from their
  // estimated sizes. want() returns null once its target is gone. Web fonts that arrive later rewrap every block;
  // on a busy machine that is after those frames, so the place is held again once they are in. A newer hold, or the
  // reader's own scroll or key, ends it.
  function hold(col, want) {
    var token = {};
    col.__qxPlaceToken = token;
    var frames = 0, calm = 0;
    var set = function () {
      var top = want();
      if (top === null) return false;
      top = Math.max(0, Math.min(top, col.scrollHeight - col.clientHeight));
      if (Math.abs(col.scrollTop - top) > 1) { col.scrollTop = top; return true; }
      return false;
    };
    var step = function () {
      if (col.__qxPlaceToken !== token) return;
      calm = set() ? 0 : calm + 1;
      if (calm < 3 && ++frames < 120) requestAnimationFrame(step);
      else { holding = false; remember(); }
    };
    holding = true;
    set();
    requestAnimationFrame(step);
    if (document.fonts && document.fonts.status === "loading") {
      document.fonts.ready.then(function () {
        if (col.__qxPlaceToken !== token) return;
        frames = 0;
        calm = 0;
        holding = true;
        requestAnimationFrame(step);
      });
    }
  }

  // Puts the element's top edge `offset` px below the reading area's top and holds it there. Every jump of the
  // reader goes through here (contents, sections, find, bookmarks, notes), so each lands where it says although
  // the blocks on the way are laid out only as they come near the view.
  window.qxHoldAt = function (el, offset) {
    var col = area();
    if (!col || !el || !col.contains(el)) return false;
    offset = typeof offset === "number" && isFinite(offset) ? offset : 14;
    hold(col, function () { return el.isConnected ? __qxRelTop(el, col) - offset : null; });
    return true;
  };

  // Puts entry ei, eo px in, at the top of the reading area, and holds it there. Returns false when the entry has
  // no block.
  window.qxPlaceAt = function (ei, eo) {
    var col = area();
    if (!col || typeof ei !== "number" || !isFinite(ei)) return false;
    var el = blockOf(col, ei);
    if (!el) return false;
    return qxHoldAt(el, -(typeof eo === "number" && isFinite(eo) ? eo : 0));
  };

  // The very end of the text (every block inserted first), or its very start; held like any place.
  window.qxPlaceEnd = function () {
    var col = area();
    if (!col) return;
    if (typeof window.__qxEnsureAll === "function") __qxEnsureAll();
    hold(col, function () { return col.scrollHeight - col.clientHeight; });
  };
  window.qxPlaceStart = function () {
    var col = area();
    if (col) hold(col, function () { return 0; });
  };

  // A user's own scroll ends the holding, so it never fights the reader.
  function release() {
    var col = area();
    if (col) col.__qxPlaceToken = null;
    holding = false;
  }
  ["wheel", "touchstart", "keydown", "pointerdown"].forEach(function (type) {
    window.addEventListener(type, release, { passive: true, capture: true });
  });

  /* ---- The words at the top: the first character of the line crossing the top edge ---- */

  function caretAt(x, y) {
    if (document.caretPositionFromPoint) {
      var pos = document.caretPositionFromPoint(x, y);
      return pos && pos.offsetNode ? { node: pos.offsetNode, offset: pos.offset } : null;
    }
    var r = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    return r ? { node: r.startContainer, offset: r.startOffset } : null;
  }

  function charBox(node, offset) {
    var range = document.createRange();
    range.setStart(node, offset);
    range.setEnd(node, Math.min(node.data.length, offset + 1));
    return range.getClientRects()[0] || null;
  }

  function lineOf(node, rect) {
    return parseFloat(getComputedStyle(node.parentElement).lineHeight) || rect.height || 1;
  }

  // A line with no more than this much of itself under the edge has been read past: the next one is the top line.
  var READ_PAST = 4;

  // {node, offset, share, width, height}: the character at the start of the top line and how much of its line
  // lies above the edge (as a share of the line), with the window's size then. Null when the top holds no text.
  function wordAtTop(col) {
    var block = qxBlockAtLine(READ_PAST);
    if (!block) return null;
    var top = col.getBoundingClientRect().top;
    var box = block.getBoundingClientRect();
    var caret = caretAt(box.left + 1, Math.max(top, box.top) + READ_PAST);
    if (!caret || caret.node.nodeType !== 3 || !block.contains(caret.node) || !caret.node.data.length) return null;
    var offset = Math.min(caret.offset, caret.node.data.length - 1);
    var rect = charBox(caret.node, offset);
    if (!rect) return null;
    return { node: caret.node, offset: offset, share: (rect.top - top) / lineOf(caret.node, rect),
      width: window.innerWidth, height: window.innerHeight };
  }

  // Holds the remembered character at the top, its line as far above the edge as before.
  function holdWord(col, word) {
    if (!word || !word.node || !word.node.isConnected || !col.contains(word.node)) return false;
    hold(col, function () {
      var rect = word.node.isConnected ? charBox(word.node, word.offset) : null;
      if (!rect) return null;
      return col.scrollTop + rect.top - col.getBoundingClientRect().top - word.share * lineOf(word.node, rect);
    });
    return true;
  }

  function reading() {
    var view = document.getElementById("reader-view");
    return !!(view && view.classList.contains("open") && __qxBlocks.has(area()));
  }

  function resized(word) { return word.width !== window.innerWidth || word.height !== window.innerHeight; }

  // The words at the top are remembered as the reader scrolls, so that a change of window (a resize, a turn of the
  // phone) can bring them back: by the time the browser tells of the change, the old layout is gone. A scroll that
  // comes with the change itself (the window at another size) is not the reader's and is not remembered.
  var lastWord = null, pending = 0;
  function remember() {
    pending = 0;
    var col = area();
    if (!col || holding || !reading() || (lastWord && resized(lastWord))) return;
    lastWord = wordAtTop(col) || { place: qxReadingPlace(), width: window.innerWidth, height: window.innerHeight };
  }
  function rememberSoon() { if (!pending) pending = requestAnimationFrame(remember); }

  function onResize() {
    var col = area();
    if (!col || !lastWord || !reading() || !resized(lastWord)) return;
    var word = lastWord;
    lastWord = null;
    if (!(word.node ? holdWord(col, word) : word.place && qxPlaceAt(word.place.ei, word.place.eo))) rememberSoon();
  }

  __qxOnBoot("reader/place", function () {
    var col = area();
    if (col) col.addEventListener("scroll", rememberSoon, { passive: true });
    window.addEventListener("resize", onResize);
  });

  // Keeps the same words at the top while `change()` alters the layout (zoom, spacing, margins): the first
  // character of the top line stays on the top line. Without text at the top, the offset into the block is kept as
  // a share of its height, since the block itself grows or shrinks.
  window.qxKeepPlace = function (change) {
    var col = area();
    if (!reading()) { change(); return; }
    var word = wordAtTop(col);
    var place = qxReadingPlace();
    var el = place && __qxBlocks.of(col, place.ei);
    var share = el && place.eo > 0 ? place.eo / Math.max(1, el.getBoundingClientRect().height) : null;
    change();
    lastWord = null;
    if (holdWord(col, word) || !el) return;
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
