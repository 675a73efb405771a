// SPDX-License-Identifier: GPL-3.0-or-later
/* "Notes & highlights": the side panel that lists the marks of every work, goes to them, recolours or removes them,
   and exports or imports them as a JSON file. Also the reader's notes button and going to a passage of any work. */
(function () {
  if (!__qxOnce("__qxStudyPanel")) return;
  var BT = __qxBlockText, ANN = __qxAnn;
  var returnFocus = null;

  var el = __qxU.el;

  function button(label, title, cls, action) {
    var b = el("button", cls, label);
    b.type = "button";
    if (title) { b.title = title; b.setAttribute("aria-label", title); }
    b.addEventListener("click", function (e) { e.stopPropagation(); __qxGuard(action); });
    return b;
  }

  function currentKey() { return window.currentDialogue && currentDialogue.key ? currentDialogue.key : null; }

  function titleOf(key) {
    var list = window.DIALOGUES || [];
    for (var i = 0; i < list.length; i++) if (list[i] && list[i].key === key) return list[i].en || key;
    return key;
  }

  // --- going to a passage -------------------------------------------------------------------------------------------

  function flash(block) {
    block.classList.add("qx-flash");
    setTimeout(function () { block.classList.remove("qx-flash"); }, 1400);
  }

  function bringIntoView(block) {
    var box = document.getElementById("reader-content");
    if (!box) return;
    __qxJumpTo(block, box, Math.round(box.clientHeight * 0.35));
    flash(block);
  }

  // The block when it is rendered; a reader that renders in windows is asked for the entry's window first.
  function findBlock(key, no) {
    if (currentKey() !== key) return null;
    var block = BT.elementFor(no, key);
    if (!block) {
      var entry = BT.entryOf(no, key);
      if (entry >= 0 && typeof qxScrollToAnchor === "function") __qxGuard(function () { qxScrollToAnchor("p" + entry); });
      block = BT.elementFor(no, key);
    }
    return block;
  }

  function lookFor(key, no, tries) {
    __qxRetry(function () {
      var block = findBlock(key, no);
      if (block) bringIntoView(block);
      return !!block;
    }, 100, tries);
  }

  function goToPassage(key, no) {
    if (currentKey() === key) { lookFor(key, no, 50); return; }
    var work = (window.DIALOGUES || []).filter(function (d) { return d && (d.key === key || (!d.key && d.en === key)); })[0];
    if (work && typeof openReader === "function") {
      openReader(work);
      lookFor(key, no, 50);
    } else {
      location.hash = QX_HASH_PREFIX + encodeURIComponent(key);
      lookFor(key, no, 60);
    }
  }

  // --- the list -----------------------------------------------------------------------------------------------------

  function cut(text) { return text.length > 280 ? text.slice(0, 277) + "…" : text; }

  function quotes(rec) {
    var out = [];
    if (rec.nq) out.push({ text: rec.nq, colour: null });
    (Array.isArray(rec.hs) ? rec.hs : []).forEach(function (h) { out.push({ text: h[0], colour: h[1] }); });
    return out.slice(0, 6);
  }

  // Every mark of the record as stored now takes the colour.
  function recolour(key, id, colour) {
    ANN.change(key, +id, function (rec) {
      var patch = {};
      if (Array.isArray(rec.ranges) && rec.ranges.length) {
        patch.ranges = ANN.mergeRanges(rec.ranges.map(function (r) { return [r[0], r[1], colour]; }));
        if (Array.isArray(rec.hs)) patch.hs = rec.hs.map(function (h) { return [h[0], colour]; });
      }
      if (rec.c) patch.c = colour;
      return patch;
    });
    refresh();
  }

  // Removes the record's highlights; Undo lays them back over whatever the record holds by then.
  function removeMarks(key, id) {
    var before = ANN.read(key)[id] || {};
    var result = ANN.change(key, +id, { ranges: null, hs: null, c: null, v: null });
    refresh();
    __qxStudyUtil.told(result.saved, "Highlight removed", function () {
      ANN.change(key, +id, function (rec) {
        var ranges = rec.ranges || [];
        (before.ranges || []).forEach(function (r) { ranges = ANN.cutRanges(ranges, r[0], r[1], r[2]); });
        var hs = (rec.hs || []).concat(before.hs || []);
        return { c: before.c || rec.c || null, ranges: ranges, hs: ranges.length ? hs : null, v: ranges.length ? ANN.VERSION : null,
          st: before.st || rec.st || null, snip: before.snip || rec.snip || null };
      });
      refresh();
    }, "Removal of the highlight");
  }

  function item(key, id, rec) {
    var first = Array.isArray(rec.ranges) && rec.ranges.length ? rec.ranges[0][2] : null;
    var colour = ANN.isColour(rec.c) ? rec.c : first;
    var li = el("li", "qx-item" + (colour ? " qx-item-" + colour : ""));
    var go = function () {
      goToPassage(key, +id);
      if (window.innerWidth < 760) close();
    };
    li.addEventListener("click", go);
    var head = el("div", "qx-item-head");
    var label = rec.st || rec.at || "§ " + (+id + 1);
    var ref = button(label, "Go to this passage", "qx-item-ref", go);
    ref.setAttribute("aria-label", label + ", go to this passage");
    head.appendChild(ref);
    if (colour) {
      var tools = el("span", "qx-item-tools");
      ANN.COLOURS.forEach(function (c) {
        var dot = button("", "Recolor " + c, "qx-dot qx-sw-" + c + (c === colour ? " on" : ""), function () { recolour(key, id, c); });
        tools.appendChild(dot);
      });
      tools.appendChild(button("✕", "Remove highlight", "qx-dot-x", function () { removeMarks(key, id); }));
      head.appendChild(tools);
    }
    li.appendChild(head);
    if (rec.note) li.appendChild(el("div", "qx-item-note", rec.note));
    var qs = quotes(rec);
    if (qs.length) {
      qs.forEach(function (q) {
        li.appendChild(el("blockquote", "qx-item-q" + (q.colour ? " qx-q-" + q.colour : ""), "“" + cut(q.text) + "”"));
      });
    } else if (rec.snip) {
      li.appendChild(el("div", "qx-item-snip", rec.snip));
    }
    return li;
  }

  function listedWorks() {
    var cur = currentKey();
    return ANN.workKeys().map(function (key) {
      var map = ANN.read(key);
      var ids = Object.keys(map).filter(function (id) { return /^\d+$/.test(id) && ANN.isLive(map[id]); })
        .sort(function (a, b) { return a - b; });
      return { key: key, title: titleOf(key), ids: ids, map: map };
    }).filter(function (w) { return w.ids.length; }).sort(function (a, b) {
      if (a.key === cur) return -1;
      if (b.key === cur) return 1;
      return a.title < b.title ? -1 : a.title > b.title ? 1 : 0;
    });
  }

  var stopDrawing = null;

  function refresh() {
    var body = document.querySelector("#qx-panel .qx-panel-body");
    if (!body) return;
    if (stopDrawing) stopDrawing();
    stopDrawing = null;
    body.textContent = "";
    ANN.unreadableKeys().forEach(function (key) {
      body.appendChild(el("p", "qx-panel-warn", "The notes and highlights of " + titleOf(key) +
        " could not be read. They are left as they are in storage."));
    });
    var works = listedWorks();
    if (!works.length) {
      var empty = el("div", "qx-panel-empty");
      empty.appendChild(el("p", null, "No notes or highlights yet."));
      empty.appendChild(el("p", null, "Select a passage to highlight it or add a note."));
      body.appendChild(empty);
      return;
    }
    var steps = [];
    works.forEach(function (w) {
      var ul;
      steps.push(function () {
        var section = el("section", "qx-work");
        section.appendChild(el("h3", "qx-work-title", w.title));
        ul = el("ul", "qx-items");
        section.appendChild(ul);
        body.appendChild(section);
      });
      w.ids.forEach(function (id) { steps.push(function () { ul.appendChild(item(w.key, id, w.map[id])); }); });
    });
    stopDrawing = __qxStudyUtil.drawProgressively(body, steps);
  }

  // --- export and import --------------------------------------------------------------------------------------------

  function exportNotes() {
    try {
      var out = ANN.exportFile();
      var blob = new Blob([JSON.stringify(out.file, null, 2)], { type: "application/json" });
      var url = URL.createObjectURL(blob);
      var a = el("a");
      a.href = url;
      a.download = "calimere-fennick-notes.json";
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 4000);
      __qxStudyUtil.toast("Exported " + out.count + " notes & highlights");
    } catch (e) {
      console.warn("[qx]", e);
      __qxStudyUtil.toast("Could not export");
    }
  }

  // A notes file is a few megabytes at the most: the whole of a browser's storage is about five million characters.
  var IMPORT_MAX_CHARS = 12 * 1024 * 1024;

  __qxStudyUtil.importNotesText = function (text) {
    if (text.length > IMPORT_MAX_CHARS) {
      __qxStudyUtil.toast("That file is larger than any notebook (over 12 MB); nothing was imported", { failed: true });
      return null;
    }
    var result;
    try {
      result = ANN.importData(JSON.parse(text));
    } catch (e) {
      __qxStudyUtil.toast("Could not read that file");
      return null;
    }
    if (result.refused) { __qxStudyUtil.toast(result.refused, { failed: true }); return result; }
    __qxStudyUtil.redraw();
    refresh();
    var told = "Imported " + result.imported + " notes & highlights" + (result.skipped ? "; " + result.skipped + " skipped" : "");
    if (result.saved) __qxStudyUtil.toast(told);
    else __qxStudyUtil.toast(__qxStore.notSaved(told + ", but they were"), { failed: true });
    return result;
  };

  function importNotes() {
    var input = el("input");
    input.type = "file";
    input.accept = "application/json,.json";
    input.addEventListener("change", function () {
      var file = input.files && input.files[0];
      if (!file) return;
      var reader = new FileReader();
      reader.onload = function () { __qxStudyUtil.importNotesText(String(reader.result)); };
      reader.onerror = function () { __qxStudyUtil.toast("Could not read that file"); };
      reader.readAsText(file);
    });
    input.click();
  }

  // --- the panel ----------------------------------------------------------------------------------------------------

  function build() {
    var panel = el("aside", "qx-panel");
    panel.id = "qx-panel";
    panel.setAttribute("role", "dialog");
    panel.setAttribute("aria-labelledby", "qx-panel-title");
    var head = el("div", "qx-panel-head");
    var h = el("h2", "qx-panel-title", "Notes & highlights");
    h.id = "qx-panel-title";
    head.appendChild(h);
    head.appendChild(button("Export", "Export notes & highlights", "qx-panel-btn", exportNotes));
    head.appendChild(button("Import", "Import notes & highlights", "qx-panel-btn", importNotes));
    head.appendChild(button("✕", "Close", "qx-panel-x", close));
    panel.appendChild(head);
    panel.appendChild(el("div", "qx-panel-body"));
    document.body.appendChild(panel);
    return panel;
  }

  function close() {
    var panel = document.getElementById("qx-panel");
    if (!panel || !panel.classList.contains("open")) return;
    panel.classList.remove("open");
    if (returnFocus && returnFocus.isConnected) returnFocus.focus({ preventScroll: true });
    returnFocus = null;
  }

  window.qxOpenNotes = function () {
    var panel = document.getElementById("qx-panel");
    if (!panel || !panel.classList.contains("open")) returnFocus = document.activeElement;
    var fresh = !panel;
    if (fresh) panel = build();
    refresh();
    var show = function () {
      panel.classList.add("open");
      var x = panel.querySelector(".qx-panel-x");
      if (x) x.focus({ preventScroll: true });
    };
    if (fresh) requestAnimationFrame(show); else show();
  };
  __qxStudyUtil.closeNotes = close;
  ANN.onChange(function () {
    var panel = document.getElementById("qx-panel");
    if (panel && panel.classList.contains("open")) refresh();
  });

  // The reader's own notes button, first among its top-bar actions.
  function addReaderButton() {
    var actions = document.querySelector(".reader-topbar-actions");
    if (!actions) return false;
    if (document.getElementById("qx-notes-btn")) return true;
    var b = button("✎", "My notes & highlights", "icon-btn", function () { qxOpenNotes(); });
    b.id = "qx-notes-btn";
    b.setAttribute("aria-label", "My notes and highlights");
    var greek = actions.querySelector("#qx-greek-all, .qx-greek-all");
    actions.insertBefore(b, greek || actions.firstChild);
    return true;
  }
  __qxRetry(addReaderButton, 250, 40);
})();
