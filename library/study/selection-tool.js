// SPDX-License-Identifier: GPL-3.0-or-later
/* The selection toolbar: for words selected in a passage, four highlight colours, a note, copy with citation and a
   quote card. Also the closing rules shared by the study tools (Escape, a press elsewhere). */
(function () {
  if (!__qxOnce("__qxStudySelect")) return;
  var BT = __qxBlockText, ANN = __qxAnn;
  var timer = 0;
  var saved = null; // {range, block, text} of the selection the toolbar was made for

  function workKey() { return window.currentDialogue && currentDialogue.key ? currentDialogue.key : null; }
  function content() { return document.getElementById("reader-content"); }

  // While the toolbar shows, every toast stands above it (--qx-toast-lift on the root), so no message lies over a
  // button the user is about to press; it follows the toolbar's height as other modules add buttons to it.
  var sizeWatch = typeof ResizeObserver === "function" ? new ResizeObserver(function () { liftToasts(); }) : null;
  function liftToasts() {
    var tool = document.getElementById("qx-seltool");
    var style = document.documentElement.style;
    if (!tool) { style.removeProperty("--qx-toast-lift"); return; }
    style.setProperty("--qx-toast-lift", Math.ceil(window.innerHeight - tool.getBoundingClientRect().top + 10) + "px");
  }

  function closeToolbar() {
    var tool = document.getElementById("qx-seltool");
    if (tool) tool.remove();
    if (sizeWatch) sizeWatch.disconnect();
    liftToasts();
    saved = null;
  }

  function clearSelection() {
    try { getSelection().removeAllRanges(); } catch (e) { /* nothing selected */ }
  }

  // The selected words with their lines, without inline reference markers, labels or controls.
  function selectedText(range) {
    return __qxPassageText.lines(range, ".qx-steph, .narrative-st, .qx-mark-btn, .qx-note, .block-copy-btn") ||
      __qxPassageText.tidy(String(getSelection()));
  }

  function passageOf(node) {
    var el = node && (node.nodeType === 1 ? node : node.parentElement);
    return el ? el.closest(BT.PASSAGE) : null;
  }

  // Word highlights of colour k over the saved selection, one record per passage it touches.
  function applyHighlight(colour) {
    var key = workKey();
    if (!saved || !key) return;
    var range = saved.range;
    content().querySelectorAll(BT.PASSAGE).forEach(function (block) {
      if (!range.intersectsNode(block)) return;
      var no = BT.numberOf(block, key);
      var text = BT.text(block);
      var place = BT.placeOf(block, key);
      if (no < 0 || !text.length) return;
      var len = text.length;
      var start = block.contains(range.startContainer) ? BT.offsetOf(block, range.startContainer, range.startOffset, 0) : 0;
      var end = block.contains(range.endContainer) ? BT.offsetOf(block, range.endContainer, range.endOffset, len) : len;
      start = Math.max(0, Math.min(start, len));
      end = Math.max(0, Math.min(end, len));
      if (end <= start) return;
      ANN.change(key, no, function (rec) {
        var ranges = ANN.cutRanges(rec.ranges, start, end, colour);
        return {
          ranges: ranges, hs: ANN.rangeTexts(function (s, e) { return BT.lineSlice(block, s, e); }, ranges), v: ANN.VERSION,
          st: place.st, at: place.heading, snip: ANN.snipOf(BT.readingText(block))
        };
      });
    });
    clearSelection();
    closeToolbar();
    __qxStudyUtil.closeMenus();
  }

  // Runs action(quote, reference, speaker) on the saved selection.
  function quoteAction(action) {
    if (!saved) return;
    var s = saved;
    var speaker = __qxStudyUtil.speakerLabel(s.block);
    closeToolbar();
    __qxStudyUtil.closeMenus();
    var place = BT.placeOf(s.block, workKey());
    action(s.text, place.st, speaker, place.heading);
  }

  function toolButton(label, title, cls, action) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = cls;
    if (label) b.appendChild(__qxStudyUtil.glyph(label));
    b.title = title;
    b.setAttribute("aria-label", title);
    b.addEventListener("click", function () { __qxGuard(action); });
    return b;
  }

  function showToolbar(range, block, text) {
    closeToolbar();
    saved = { range: range.cloneRange(), block: block, text: text };
    var tool = document.createElement("div");
    tool.id = "qx-seltool";
    tool.className = "qx-seltool";
    tool.setAttribute("role", "toolbar");
    tool.setAttribute("aria-label", "Selected words");
    // A press on the toolbar must not take the selection away.
    tool.addEventListener("mousedown", function (e) { e.preventDefault(); });
    tool.addEventListener("pointerdown", function (e) { if (e.pointerType === "mouse") e.preventDefault(); });
    ANN.COLOURS.forEach(function (c) {
      var b = toolButton("", "Highlight " + c, "qx-sw qx-sw-" + c, function () { applyHighlight(c); });
      b.setAttribute("data-c", c);
      tool.appendChild(b);
    });
    tool.appendChild(toolButton("✎", "Add note", "qx-tb", function () {
      var s = saved;
      closeToolbar();
      if (s) __qxStudyUtil.noteEditor(s.block, s.text);
    }));
    tool.appendChild(toolButton("⧉", "Copy with citation", "qx-tb", function () { quoteAction(__qxStudyUtil.copyWithCitation); }));
    tool.appendChild(toolButton("▣", "Quote card", "qx-tb", function () { quoteAction(__qxStudyUtil.quoteCard); }));
    document.body.appendChild(tool);
    liftToasts();
    if (sizeWatch) sizeWatch.observe(tool);
  }

  function check() {
    var sel = window.getSelection && getSelection();
    if (!sel || sel.isCollapsed || !sel.rangeCount || !String(sel).trim()) { closeToolbar(); return; }
    var area = content();
    var block = passageOf(sel.anchorNode);
    if (!area || !workKey() || !block || !area.contains(block)) return;
    var range = sel.getRangeAt(0);
    var box = range.getBoundingClientRect();
    if (!box.width && !box.height) return;
    var text = selectedText(range);
    if (!text) return;
    showToolbar(range, block, text);
  }

  document.addEventListener("selectionchange", function () {
    clearTimeout(timer);
    timer = setTimeout(function () { __qxGuard(check); }, 220);
  });

  function anyOpen() {
    return !!document.querySelector("#qx-seltool, .qx-pop, .qx-note-edit, #qx-panel.open");
  }

  // Escape closes the study tools' menus, toolbar, note editor and panel, and goes no further.
  window.addEventListener("keydown", function (e) {
    if (e.key !== "Escape" || !anyOpen()) return;
    e.stopPropagation();
    e.preventDefault();
    closeToolbar();
    __qxStudyUtil.closeMenus();
    __qxStudyUtil.closeNoteEditor();
    __qxStudyUtil.closeNotes();
  }, true);

  // A press anywhere else closes the toolbar and menus and lets the selection go.
  document.addEventListener("mousedown", function (e) {
    var t = e.target;
    if (!t.closest || t.closest("#qx-seltool, .qx-pop, .qx-note-edit, .qx-mark-btn, .qx-note")) return;
    var had = document.querySelector("#qx-seltool, .qx-pop");
    closeToolbar();
    __qxStudyUtil.closeMenus();
    if (had) clearSelection();
  }, true);

  __qxStudyUtil.closeToolbar = closeToolbar;
})();
