// SPDX-License-Identifier: GPL-3.0-or-later
/* The keyboard: one key handler for the whole client (scrolling a text, stepping through its sections, theme,
   bookmark, help), the Escape chain that closes the top-most open thing only, and the help overlay.
   Other modules join the chain with qxEscapeJoin({name, isOpen, close}, beforeName). */
(function () {
  if (!__qxOnce("__qxShortcuts")) return;

  function $(id) { return document.getElementById(id); }
  function hasClass(id, cls) { var el = $(id); return !!(el && el.classList.contains(cls || "open")); }
  function call(name) { var fn = window[name]; if (typeof fn === "function") fn(); }
  function readerOpen() { return hasClass("reader-view"); }
  function findBarShown() { var bar = $("stephanus-search-bar"); return !!(bar && bar.style.display !== "none" && bar.style.display !== ""); }

  // Top-most first. isOpen() says whether the entry applies; close() acts (an entry whose close does nothing
  // still ends the chain, as the notes panel does, which handles Escape itself).
  var chain = [
    { name: "search", isOpen: function () { return !!(window.__qxOmni && __qxOmni.isOpen()); }, close: function () { __qxOmni.close(); } },
    { name: "pdf-progress", isOpen: function () { return hasClass("qx-pdf-prog"); }, close: function () {} },
    { name: "downloads", isOpen: function () { return hasClass("qx-dl-menu"); }, close: function () { qxClosePdfList(); } },
    { name: "help", isOpen: function () { return hasClass("qx-pc-help"); }, close: function () { hideShortcuts(); } },
    { name: "detail", isOpen: function () { return hasClass("book-detail"); }, close: function () { call("closeDetail"); } },
    { name: "notes", isOpen: function () { return hasClass("qx-panel"); }, close: function () {} },
    { name: "lightbox", isOpen: function () { return hasClass("tolvar-lightbox"); }, close: function () { $("tolvar-lightbox").classList.remove("open"); } },
    { name: "footnote", isOpen: function () { return hasClass("fn-popup"); }, close: function () { call("hideFootnotePopup"); } },
    { name: "contents", isOpen: function () { return hasClass("qx-mtoc"); }, close: function () { qxContentsClose(); } },
    { name: "more", isOpen: function () { return hasClass("qx-more-sheet"); }, close: function () { qxMoreClose(); } },
    { name: "settings", isOpen: function () { return hasClass("reading-settings-pop"); }, close: function () { __qxCloseReadingSettings(); } },
    { name: "find", isOpen: function () { return readerOpen() && findBarShown(); }, close: function () { call("toggleStephanusSearch"); } },
    { name: "reader", isOpen: readerOpen, close: function () { call("closeReader"); } }
  ];

  window.qxEscapeChain = chain;
  window.qxEscapeJoin = function (entry, beforeName) {
    if (!entry || typeof entry.isOpen !== "function" || typeof entry.close !== "function") return;
    for (var i = 0; i < chain.length; i++) if (chain[i].name === entry.name) chain.splice(i--, 1);
    var at = chain.length;
    for (var j = 0; j < chain.length; j++) if (chain[j].name === beforeName) { at = j; break; }
    chain.splice(at, 0, entry);
  };

  function runChain() {
    for (var i = 0; i < chain.length; i++) {
      var entry = chain[i];
      if (__qxGuard(function () { return entry.isOpen(); })) {
        __qxGuard(function () { entry.close(); });
        return entry.name;
      }
    }
    return null;
  }

  function editable(el) {
    if (!el) return false;
    var tag = el.tagName;
    return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || !!el.isContentEditable;
  }

  function area() { return $("reader-content"); }

  function scrollBy(dy) {
    var col = area();
    if (!col) return;
    if (typeof col.scrollBy === "function") col.scrollBy({ top: dy, behavior: "smooth" });
    else col.scrollTop += dy;
  }
  function page() {
    var col = area();
    return col ? Math.max(140, 0.9 * col.clientHeight) : 500;
  }

  // Section targets as entries: headers and reference markers, else nothing. A target counts as ahead when the
  // place it would be brought to (its top 14 px under the edge) lies more than 4 px beyond the present one, so
  // repeated steps move on from a target just reached. Blocks not on the page yet lie away from the view, so
  // their entry order decides.
  function sectionStep(dir) {
    var col = area();
    var text = __qxReaderUtil.currentText();
    if (!col || !text) return;
    var data = __qxContents(text);
    var targets = data.headers.map(function (h) { return { idx: h.idx, marker: false }; })
      .concat(data.markers.filter(function (m) { return !m.header; }).map(function (m) { return { idx: m.idx, marker: true }; }))
      .sort(function (a, b) { return a.idx - b.idx; });
    if (!targets.length) return;
    var s = col.scrollTop;
    var topBlock = typeof qxBlockAtLine === "function" ? qxBlockAtLine(0) : null;
    var topIdx = topBlock ? Number(topBlock.getAttribute("data-entry-idx")) : -1;
    function present(t) {
      var block = __qxBlocks.of(col, t.idx);
      return block && ((t.marker && block.querySelector("[data-st]")) || block);
    }
    var chosen = null;
    if (dir > 0) {
      for (var i = 0; i < targets.length && !chosen; i++) {
        var el = present(targets[i]);
        if (el ? __qxRelTop(el, col) - 14 > s + 4 : targets[i].idx > topIdx) chosen = targets[i];
      }
    } else {
      for (var j = targets.length - 1; j >= 0 && !chosen; j--) {
        var el2 = present(targets[j]);
        if (el2 ? Math.max(0, __qxRelTop(el2, col) - 14) < s - 4 : targets[j].idx < topIdx) chosen = targets[j];
      }
    }
    if (chosen) __qxJumpToEntry(chosen.idx, 14, chosen.marker);
  }

  function onButton(el) {
    if (!el || !el.closest) return false;
    return !!el.closest("button, a[href], [role=button]");
  }

  var READER_KEYS = {
    ArrowDown: function () { scrollBy(90); }, j: function () { scrollBy(90); }, J: function () { scrollBy(90); },
    ArrowUp: function () { scrollBy(-90); }, k: function () { scrollBy(-90); }, K: function () { scrollBy(-90); },
    PageDown: function () { scrollBy(page()); },
    PageUp: function () { scrollBy(-page()); },
    Home: function () { call("qxPlaceStart"); },
    End: function () { call("qxPlaceEnd"); },
    ArrowRight: function () { sectionStep(1); }, "]": function () { sectionStep(1); },
    ArrowLeft: function () { sectionStep(-1); }, "[": function () { sectionStep(-1); },
    b: function () { call("toggleBookmark"); }, B: function () { call("toggleBookmark"); }
  };

  function onKey(e) {
    if (e.defaultPrevented) return;
    var key = e.key;
    var focus = document.activeElement;
    if (key === "Escape") {
      if (editable(focus)) {
        focus.blur();
        if (focus.id === "stephanus-input") return;
      }
      runChain();
      return;
    }
    if (editable(focus) || e.altKey) return;
    var mod = e.ctrlKey || e.metaKey;
    if ((key === "/" && !mod) || ((key === "k" || key === "K") && mod)) {
      var field = $("lib-search-input");
      if (!readerOpen() && field) {
        e.preventDefault();
        field.focus();
        if (typeof field.select === "function") field.select();
      }
      return;
    }
    if (mod) return;
    if (key === "?") { e.preventDefault(); toggleShortcuts(); return; }
    if (key === "t" || key === "T") { e.preventDefault(); call("cycleTheme"); return; }
    if (!readerOpen()) return;
    if (key === " " || key === "Spacebar") {
      if (onButton(focus)) return;
      e.preventDefault();
      scrollBy(e.shiftKey ? -page() : page());
      return;
    }
    var act = READER_KEYS[key];
    if (!act) return;
    e.preventDefault();
    act();
  }
  document.addEventListener("keydown", onKey);

  /* ---- the help overlay ---- */

  var GAP = " \u00a0 ";
  var ROWS = [
    [["/", "Ctrl/⌘ K"], "Search the library"],
    [["↑ ↓", "j k"], "Scroll a text line by line"],
    [["Space", "PgUp/PgDn"], "Scroll by page"],
    [["← →", "[ ]"], "Previous / next section"],
    [["Home", "End"], "Jump to start / end"],
    [["t"], "Switch theme (Light · Sepia · Dark · Slate · Midnight)"],
    [["b"], "Bookmark the current spot"],
    [["Esc"], "Close / go back"],
    [["?"], "Show this help"]
  ];

  var returnFocus = null;

  function build() {
    var layer = $("qx-pc-help");
    if (layer) return layer;
    layer = document.createElement("div");
    layer.id = "qx-pc-help";
    layer.className = "qx-pc-help";
    var box = document.createElement("div");
    box.className = "qx-pc-box";
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-label", "Keyboard shortcuts");
    var head = document.createElement("div");
    head.className = "qx-pc-head";
    var title = document.createElement("h2");
    title.className = "qx-pc-title";
    title.textContent = "Keyboard shortcuts";
    var close = document.createElement("button");
    close.type = "button";
    close.className = "qx-pc-x";
    close.setAttribute("aria-label", "Close");
    close.textContent = "×";
    close.addEventListener("click", hideShortcuts);
    head.appendChild(title);
    head.appendChild(close);
    var list = document.createElement("dl");
    list.className = "qx-pc-list";
    ROWS.forEach(function (row) {
      var dt = document.createElement("dt");
      row[0].forEach(function (k, i) {
        if (i) dt.appendChild(document.createTextNode(GAP));
        var kbd = document.createElement("kbd");
        kbd.textContent = k;
        dt.appendChild(kbd);
      });
      var dd = document.createElement("dd");
      dd.textContent = row[1];
      list.appendChild(dt);
      list.appendChild(dd);
    });
    box.appendChild(head);
    box.appendChild(list);
    layer.appendChild(box);
    layer.addEventListener("click", function (e) { if (e.target === layer) hideShortcuts(); });
    // The focus stays inside the dialog while it is open.
    layer.addEventListener("keydown", function (e) { if (e.key === "Tab") { e.preventDefault(); close.focus(); } });
    document.body.appendChild(layer);
    return layer;
  }

  window.qxShowShortcuts = function () {
    var layer = build();
    if (!layer.classList.contains("open")) returnFocus = document.activeElement;
    layer.classList.add("open");
    var x = layer.querySelector(".qx-pc-x");
    if (x) x.focus({ preventScroll: true });
  };
  function hideShortcuts() {
    var layer = $("qx-pc-help");
    if (!layer || !layer.classList.contains("open")) return;
    layer.classList.remove("open");
    var back = returnFocus;
    returnFocus = null;
    if (back && back.isConnected && typeof back.focus === "function") back.focus({ preventScroll: true });
  }
  function toggleShortcuts() {
    if (hasClass("qx-pc-help")) hideShortcuts(); else qxShowShortcuts();
  }
})();
