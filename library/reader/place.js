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
    return col ? __qxFirstBlockBelow(col, col.getBoundingClientRect().top + (y || 0) + EDGE) : null;
  };

  // {ei, eo, first} of the reading area now. eo is negative when the top edge falls in the space above a block:
  // the margin over a header, or, for the first block (`first`), the title page.
  window.qxReadingPlace = function () {
    var col = area();
    var el = col && qxBlockAtLine(0);
    if (!el) return null;
    var eo = col.getBoundingClientRect().top - el.getBoundingClientRect().top;
    var prev = __qxPrevBlock(el);
    while (prev && !shown(prev)) prev = __qxPrevBlock(prev);
    return { ei: Number(el.getAttribute("data-entry-idx")), eo: Math.round(eo * 10) / 10, first: !prev };
  };

  function blockOf(col, ei) {
    if (typeof window.__qxEnsureEntry === "function") __qxEnsureEntry(ei);
    var el = __qxBlockEl(col, ei);
    // An empty entry has no box: the words that follow it stand in its place.
    while (el && !shown(el)) el = __qxNextBlock(el);
    return el;
  }

  function offsetFor(col, el, eo) {
    return Math.max(0, __qxRelTop(el, col) + eo);
  }

  // The place held since the last qxPlaceAt: {col, el, eo, top, elTop}, where top is the offset the hold last set and
  // elTop where the block then stood in the viewport. It stays held (and is put back whenever blocks are inserted
  // or fonts rewrap the text) until the reader scrolls; null when nothing is held.
  var held = null;

  function settle(h) {
    var want = offsetFor(h.col, h.el, h.eo);
    var moved = Math.abs(h.col.scrollTop - want) > 1;
    if (moved) h.col.scrollTop = want;
    h.top = h.col.scrollTop;
    h.elTop = h.el.getBoundingClientRect().top;
    return moved;
  }

  // Whether the held place still stands: its block is in the column and nobody scrolled away from it. A scroll of
  // someone else's moves the block by just as much as the offset changed; the browser's own scroll anchoring changes
  // the offset with the block standing still, and changes of layout move the block with the offset unchanged.
  function holding() {
    var h = held;
    if (!h) return null;
    var foreign = h.col.scrollTop !== h.top &&
      Math.abs(h.el.getBoundingClientRect().top - h.elTop + (h.col.scrollTop - h.top)) < 1;
    if (!h.el.isConnected || foreign) release();
    return held;
  }

  // While a place is held, any change of size in the column (a block laid out, fonts, pictures, paragraphs joined,
  // the column narrowed by a side panel) puts it back before the frame is painted.
  var resized = typeof ResizeObserver === "function" ? new ResizeObserver(function () {
    var h = holding();
    if (h) settle(h);
  }) : null;

  function watch(col) {
    if (!resized) return;
    resized.disconnect();
    resized.observe(col);
    for (var c = col.firstElementChild; c; c = c.nextElementSibling) resized.observe(c);
  }

  // Holds the place for a few frames, until three frames in a row need no correction (two seconds at most): blocks
  // near the view are laid out over the next frames and may differ from their estimated sizes.
  function holdFrames(h) {
    var frames = 0, calm = 0;
    var step = function () {
      if (holding() !== h) return;
      if (settle(h)) calm = 0; else calm++;
      if (calm < 3 && ++frames < 120) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  // Puts entry ei, eo px in, at the top of the reading area, and holds it there while fonts, pictures and blocks
  // around it settle. Returns false when the entry has no block.
  window.qxPlaceAt = function (ei, eo) {
    var col = area();
    if (!col || typeof ei !== "number" || !isFinite(ei)) return false;
    var el = blockOf(col, ei);
    if (!el) return false;
    var h = { col: col, el: el, eo: typeof eo === "number" && isFinite(eo) ? eo : 0 };
    if (held && held.col !== col) held.col.classList.remove("qx-holding");
    held = h;
    // The browser's own scroll anchoring is off while the place is held: it follows a node of its choosing, and when
    // fonts rewrap the text that node moves by other pixels than the held block, a scroll that would read as the
    // reader's own and let the place go. The hold itself puts the block back after every change.
    col.classList.add("qx-holding");
    settle(h);
    watch(col);
    holdFrames(h);
    // Web fonts that arrive later rewrap every block; on a busy machine that is after the frames above, so the
    // place is held again once they are in (unless the reader has moved meanwhile).
    if (document.fonts && document.fonts.status === "loading") {
      document.fonts.ready.then(function () { if (holding() === h) holdFrames(h); });
    }
    return true;
  };

  // For whoever changes the column around the view: __qxHeldPlace() says whether a place is held (call it before
  // the change), __qxHoldAgain() puts it back after the change.
  window.__qxHeldPlace = function () { return !!holding(); };
  window.__qxHoldAgain = function () {
    var h = holding();
    if (h) { settle(h); watch(h.col); holdFrames(h); }
  };

  // The reader's own scrolling ends the holding, so it never fights the reader: the wheel, a touch or a press in the
  // reading area (its scroll bar included), a key that scrolls, and any scroll that was not the hold's own.
  var SCROLL_KEYS = /^(PageUp|PageDown|ArrowUp|ArrowDown|Home|End| |Spacebar)$/;
  function release() {
    if (held) held.col.classList.remove("qx-holding");
    held = null;
    if (resized) resized.disconnect();
  }
  // Faces that arrive after the hold's frames (a busy machine, a face first asked for by text laid out late) rewrap
  // the text: the place is put back and held through the frames after.
  if (document.fonts && typeof document.fonts.addEventListener === "function") {
    document.fonts.addEventListener("loadingdone", function () {
      var h = holding();
      if (h) { settle(h); holdFrames(h); }
    });
  }
  function inArea(e) { var col = area(); return !!col && e.target instanceof Node && col.contains(e.target); }
  window.addEventListener("wheel", release, { passive: true, capture: true });
  ["touchstart", "pointerdown"].forEach(function (type) {
    window.addEventListener(type, function (e) { if (inArea(e)) release(); }, { passive: true, capture: true });
  });
  window.addEventListener("keydown", function (e) {
    var t = e.target;
    var typing = t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName || ""));
    if (!typing && SCROLL_KEYS.test(e.key)) release();
  }, { capture: true });
  window.addEventListener("scroll", function (e) { if (held && e.target === held.col) holding(); }, { passive: true, capture: true });

  // Keeps the same words at the top while `change()` alters the layout (zoom, spacing, margins). The offset into
  // the block is kept as a share of its height, since the block itself grows or shrinks.
  window.qxKeepPlace = function (change) {
    var col = area();
    var place = col && document.getElementById("reader-view") &&
      document.getElementById("reader-view").classList.contains("open") ? qxReadingPlace() : null;
    var el = place && __qxBlockEl(col, place.ei);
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
  window.__qxLabelAt = function (ei) {
    var list = entries();
    for (var i = Math.min(ei, list.length - 1); i >= 0; i--) {
      var st = list[i] && list[i].st;
      if (st != null && st !== "" && st !== "?" && st !== "—") return String(st);
    }
    return null;
  };

  // Opens a work at a place; the reader applies it once the text is rendered (see view.js).
  window.qxOpenAt = function (work, place) {
    window.__qxPendingPlace = work && place ? { key: work.key, ei: place.ei, eo: place.eo } : null;
    openReader(work, place && typeof place.scrollTop === "number" ? place.scrollTop : undefined);
  };
})();
