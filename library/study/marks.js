// SPDX-License-Identifier: GPL-3.0-or-later
/* Drawing the marks of the open work into the reader: whole-passage colours, word highlights, note boxes and the
   mark button of each passage. Blocks are drawn as they appear (the reader may insert them a window at a time),
   batched to one pass per animation frame; a block whose ranges are already drawn is not touched again. */
(function () {
  if (!__qxOnce("__qxAnno")) return;
  var BT = __qxBlockText, ANN = __qxAnn;

  var BUDGET_MS = 8;
  var queued = []; // blocks inserted since the last pass
  var work = []; // blocks of the pass under way
  var at = 0; // the next of them to draw
  var all = false; // the next pass looks at every rendered block
  var frame = 0;
  var observer = null;
  var content = null;
  var press = null; // where and when the last pointer went down on a word highlight

  function workKey() { return window.currentDialogue && currentDialogue.key ? currentDialogue.key : null; }

  var buttonTemplate = (function () {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "qx-mark-btn";
    b.title = "Highlight / note this section";
    b.setAttribute("aria-label", "Highlight or note this passage");
    b.textContent = "✎";
    return b;
  })();

  function signature(rec) {
    return rec && Array.isArray(rec.ranges) && rec.ranges.length ? JSON.stringify(ANN.mergeRanges(rec.ranges)) : "";
  }

  function setWholeColour(block, colour) {
    if (block.className.indexOf("qx-hl") >= 0) {
      Array.prototype.slice.call(block.classList).forEach(function (c) {
        if (c.indexOf("qx-hl") === 0) block.classList.remove(c);
      });
    }
    if (colour) block.classList.add("qx-hl", "qx-hl-" + colour);
  }

  function drawNote(block, note) {
    var box = null;
    for (var c = block.lastElementChild; c; c = c.previousElementSibling) {
      if (c.classList.contains("qx-note")) { box = c; break; }
    }
    if (!note) {
      if (box) box.remove();
      block.removeAttribute("data-qx-note");
      return;
    }
    block.setAttribute("data-qx-note", "");
    if (!box) {
      box = document.createElement("div");
      box.className = "qx-note";
      box.title = "Edit this note";
      block.appendChild(box);
    }
    if (box.textContent !== note) box.textContent = note;
  }

  // A block without a record only needs clearing when marks were drawn on it before.
  function clearBlock(block) {
    if (block.hasAttribute("data-qx-rs")) { BT.unwrapAll(block); block.removeAttribute("data-qx-rs"); }
    if (block.className.indexOf("qx-hl") >= 0) setWholeColour(block, null);
    if (block.hasAttribute("data-qx-note")) drawNote(block, null);
  }

  function drawBlock(block, key, map) {
    var no = BT.numberOf(block, key);
    if (no < 0) return;
    var id = String(no);
    if (block.getAttribute("data-qx-idx") !== id) block.setAttribute("data-qx-idx", id);
    var rec = map[id];
    if (!rec) {
      if (block.hasAttribute("data-qx-rs") || block.hasAttribute("data-qx-note") || block.className.indexOf("qx-hl") >= 0) clearBlock(block);
      return;
    }
    if (Array.isArray(rec.ranges) && rec.ranges.length && !(rec.v >= ANN.VERSION)) {
      rec = ANN.derive(key, no, { v: ANN.VERSION }); // this collection's books carry no offset-shift tables
    }
    var sig = signature(rec);
    var drawn = block.getAttribute("data-qx-rs") || "";
    var upToDate = sig === drawn && (!sig || block.querySelector(".qx-rh"));
    if (!upToDate) BT.unwrapAll(block);
    setWholeColour(block, ANN.isColour(rec.c) ? rec.c : null);
    if (!upToDate) {
      if (sig) {
        ANN.mergeRanges(rec.ranges).forEach(function (r) {
          var ok = false;
          try { ok = BT.wrap(block, r[0], r[1], r[2]); } catch (e) { ok = false; }
          if (!ok) console.warn("[qx]", "highlight " + r[0] + "–" + r[1] + " of passage " + id + " no longer fits its text; skipped");
        });
        block.setAttribute("data-qx-rs", sig);
        if (!rec.hs) ANN.derive(key, no, { hs: ANN.rangeTexts(function (s, e) { return BT.lineSlice(block, s, e); }, rec.ranges) });
      } else if (drawn) {
        block.removeAttribute("data-qx-rs");
      }
    }
    drawNote(block, rec.note);
  }

  // The mark button joins a passage when the pointer first comes over it (it shows only on hover), so opening a
  // work does not add one button per passage.
  function offerMarkButton(e) {
    var block = e.target.closest && e.target.closest(BT.PASSAGE);
    if (!block || !content.contains(block)) return;
    for (var c = block.lastElementChild; c; c = c.previousElementSibling) {
      if (c.classList.contains("qx-mark-btn")) return;
    }
    block.appendChild(buttonTemplate.cloneNode(true));
  }

  function collect(records) {
    for (var i = 0; i < records.length; i++) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) {
        var node = added[j];
        if (node.nodeType !== 1) continue;
        if (BT.isPassage(node)) queued.push(node);
        else if (node.firstElementChild && !node.classList.contains("qx-rh")) {
          var inner = node.querySelectorAll(BT.PASSAGE);
          for (var k = 0; k < inner.length; k++) queued.push(inner[k]);
        }
      }
    }
  }

  // One slice of drawing: the blocks waiting, in order, until the frame's budget is spent; the rest go on in the
  // next frame, so a work with many marks opens as fast as one without.
  function pass(unbounded) {
    frame = 0;
    if (observer) collect(observer.takeRecords());
    var key = workKey();
    if (!key || !content) { queued = []; work = []; at = 0; all = false; return; }
    var map = ANN.read(key);
    if (all) {
      all = false;
      clearStale(key, map);
      work = Array.prototype.slice.call(content.querySelectorAll(BT.PASSAGE));
      queued = [];
      at = 0;
    } else if (queued.length) {
      work = queued.concat(work.slice(at));
      queued = [];
      at = 0;
    }
    var deadline = performance.now() + BUDGET_MS;
    while (at < work.length) {
      var block = work[at++];
      if (block.isConnected) __qxGuard(drawBlock.bind(null, block, key, map));
      if (!unbounded && (at & 15) === 0 && performance.now() > deadline) break;
    }
    ANN.flush(key);
    if (observer) observer.takeRecords(); // our own spans, buttons and boxes
    if (at < work.length) schedule();
    else { work = []; at = 0; }
  }

  // Blocks that show marks whose records are gone (removed, or another work's map).
  function clearStale(key, map) {
    content.querySelectorAll("[data-qx-rs], .qx-hl, [data-qx-note]").forEach(function (block) {
      if (!BT.isPassage(block)) return;
      var no = BT.numberOf(block, key);
      if (no < 0 || !map[String(no)]) clearBlock(block);
    });
  }

  function schedule() {
    if (!frame) frame = requestAnimationFrame(function () { pass(false); });
  }

  // Redraws the given blocks of the open work (block numbers), or all of them, after a change to its map.
  __qxStudyUtil.redraw = function (ids) {
    var key = workKey();
    if (Array.isArray(ids) && key) {
      ids.forEach(function (no) {
        var block = BT.elementFor(+no, key, content);
        if (block) queued.push(block);
      });
    } else {
      all = true;
    }
    schedule();
  };

  // Draws everything at once, without waiting for the next frame (tests, and callers that measure right after).
  __qxStudyUtil.drawNow = function () {
    if (frame) cancelAnimationFrame(frame);
    all = true;
    pass(true);
  };

  function onContentChange(records) {
    collect(records);
    if (queued.length) schedule();
  }

  function rangeOf(span) {
    return { start: +span.getAttribute("data-rs"), end: +span.getAttribute("data-re"), colour: span.getAttribute("data-rc") };
  }

  function selectionEmpty() {
    var sel = window.getSelection && getSelection();
    return !sel || sel.isCollapsed || !String(sel).trim();
  }

  function onPointerDown(e) {
    press = e.target.closest && e.target.closest(".qx-rh") ? { x: e.clientX, y: e.clientY, t: Date.now() } : null;
  }

  function onClick(e) {
    var t = e.target;
    if (!t.closest) return;
    var btn = t.closest(".qx-mark-btn");
    var block = t.closest(BT.PASSAGE);
    if (btn && block) {
      e.preventDefault();
      __qxStudyUtil.passageMenu(block, btn);
      return;
    }
    var note = t.closest(".qx-note");
    if (note && block) {
      __qxStudyUtil.noteEditor(block, null);
      return;
    }
    var span = t.closest(".qx-rh");
    if (!span || !block) return;
    var tap = press && Date.now() - press.t <= 450 && Math.abs(e.clientX - press.x) <= 10 && Math.abs(e.clientY - press.y) <= 10;
    press = null;
    if (!tap && !selectionEmpty()) return;
    try { getSelection().removeAllRanges(); } catch (err) { /* nothing selected */ }
    __qxStudyUtil.highlightMenu(block, span, rangeOf(span));
  }

  function attach() {
    var el = document.getElementById("reader-content");
    if (!el || el === content) return;
    content = el;
    content.addEventListener("pointerdown", onPointerDown, { passive: true });
    content.addEventListener("click", onClick);
    content.addEventListener("mouseover", offerMarkButton, { passive: true });
    if (typeof MutationObserver === "function") {
      observer = new MutationObserver(onContentChange);
      observer.observe(content, { childList: true, subtree: true });
    }
    all = true;
    schedule();
  }

  ANN.onChange(function (key, ids) { if (key === workKey()) __qxStudyUtil.redraw(ids); });
  attach();
  __qxOnBoot("study/marks", attach);
  if (typeof qxOnReader === "function") {
    var lastKey = null;
    qxOnReader(function () {
      attach();
      var key = workKey();
      if (key !== lastKey) { lastKey = key; __qxStudyUtil.redraw(); }
    });
  }
})();
