// SPDX-License-Identifier: GPL-3.0-or-later
/* The bookmark editor of the notebook: a sheet over a dimmed backdrop to write a bookmark's note and choose its
   labels (the ones in use, three suggestions and new ones). Opened with __qxNb.editBookmark(key, id). */
(function () {
  if (!__qxOnce("__qxNbEditor")) return;

  var nb = window.__qxNb = window.__qxNb || {};
  var SUGGESTED = ["To reread", "Favourite", "For my writing"];
  var veil = null, returnFocus = null;

  var el = __qxU.el;

  function button(cls, text) {
    var b = el("button", cls, text);
    b.type = "button";
    return b;
  }

  function labelsInUse(store) {
    var all = [];
    Object.keys(store).forEach(function (key) {
      qxBookmarksOf(key, store).forEach(function (bm) {
        if (Array.isArray(bm.labels)) all = all.concat(bm.labels.filter(function (l) { return typeof l === "string" && l; }));
      });
    });
    return all;
  }

  function unique(list) { return list.filter(function (v, i) { return list.indexOf(v) === i; }); }

  nb.editorOpen = function () { return !!veil; };

  nb.closeEditor = function () {
    if (!veil) return;
    veil.remove();
    veil = null;
    if (returnFocus && returnFocus.isConnected) returnFocus.focus({ preventScroll: true });
    returnFocus = null;
  };

  nb.editBookmark = function (key, id) {
    var store = getBookmarks();
    var bm = qxBookmarksOf(key, store).filter(function (b) { return b.id === id; })[0];
    if (!bm) return;
    nb.closeEditor();
    returnFocus = document.activeElement;
    var chosen = Array.isArray(bm.labels) ? bm.labels.filter(function (l) { return typeof l === "string" && l; }) : [];
    var offered = unique(labelsInUse(store).concat(SUGGESTED, chosen));

    veil = el("div", "qx-nb-edit-veil");
    var sheet = el("div", "qx-nb-edit-sheet");
    sheet.id = "qx-nb-edit";
    sheet.setAttribute("role", "dialog");
    sheet.setAttribute("aria-modal", "true");
    sheet.setAttribute("aria-labelledby", "qx-nb-edit-h");

    var head = el("h2", "qx-nb-edit-h", bm.title || key);
    head.id = "qx-nb-edit-h";
    if (bm.st) head.appendChild(el("span", "qx-nb-edit-st", bm.st));

    var noteLabel = el("label", "qx-nb-edit-lab", "Note");
    var note = el("textarea", "qx-nb-edit-note");
    note.rows = 4;
    note.placeholder = "Why you saved this…";
    note.value = bm.note || "";
    noteLabel.appendChild(note);

    var labelsHead = el("div", "qx-nb-edit-lab", "Labels");
    labelsHead.id = "qx-nb-edit-labels-h";
    var chips = el("div", "qx-nb-edit-chips");
    chips.setAttribute("role", "group");
    chips.setAttribute("aria-labelledby", "qx-nb-edit-labels-h");

    function drawChips() {
      chips.textContent = "";
      offered.slice().sort(function (a, b) { return a.localeCompare(b); }).forEach(function (label) {
        var on = chosen.indexOf(label) >= 0;
        var chip = button("qx-nb-chip" + (on ? " on" : ""), label);
        chip.setAttribute("aria-pressed", on ? "true" : "false");
        chip.style.setProperty("--qx-nb-lab", __qxNbCore.labelColour(label));
        chip.addEventListener("click", function () {
          if (on) chosen.splice(chosen.indexOf(label), 1); else chosen.push(label);
          drawChips();
          var again = chips.querySelector('[aria-pressed][data-label="' + CSS.escape(label) + '"]');
          if (again) again.focus();
        });
        chip.setAttribute("data-label", label);
        chips.appendChild(chip);
      });
    }

    var addRow = el("div", "qx-nb-edit-add");
    var input = el("input", "qx-nb-edit-new");
    input.type = "text";
    input.maxLength = 28;
    input.placeholder = "New label";
    input.setAttribute("aria-label", "New label");
    var add = button("qx-nb-edit-addbtn", "Add");
    // The count of characters as the user types, so that the limit is told before the field refuses a character.
    var count = el("span", "qx-nb-edit-count");
    count.id = "qx-nb-edit-count";
    count.setAttribute("aria-live", "polite");
    input.setAttribute("aria-describedby", count.id);
    function showCount() {
      var n = input.value.length;
      count.textContent = !n ? "" : n >= input.maxLength ? input.maxLength + " of " + input.maxLength + ": a label holds no more" : n + " of " + input.maxLength;
      count.classList.toggle("full", n >= input.maxLength);
    }
    input.addEventListener("input", showCount);
    function addLabel() {
      var label = input.value.replace(/\s+/g, " ").trim();
      if (!label) return;
      if (offered.indexOf(label) < 0) offered.push(label);
      if (chosen.indexOf(label) < 0) chosen.push(label);
      input.value = "";
      showCount();
      drawChips();
    }
    add.addEventListener("click", addLabel);
    input.addEventListener("keydown", function (e) {
      if (e.key === "Enter") { e.preventDefault(); addLabel(); }
    });
    addRow.append(input, add, count);

    var actions = el("div", "qx-nb-edit-actions");
    var cancel = button("qx-nb-edit-cancel", "Cancel");
    var save = button("qx-nb-edit-save", "Save");
    cancel.addEventListener("click", nb.closeEditor);
    var firstNote = bm.note || "", firstLabels = chosen.slice();
    // Only what was changed here is laid over the bookmark as stored now (another tab may have labelled it since);
    // a bookmark another tab removed meanwhile comes back with this edit, the later of the two.
    save.addEventListener("click", function () {
      var fresh = getBookmarks();
      var list = qxBookmarksOf(key, fresh);
      var target = list.filter(function (b) { return b.id === id; })[0];
      if (!target) { target = JSON.parse(JSON.stringify(bm)); list.push(target); }
      var text = note.value.trim();
      if (text !== firstNote.trim()) { if (text) target.note = text; else delete target.note; }
      var labels = (Array.isArray(target.labels) ? target.labels : []).filter(function (l) {
        return chosen.indexOf(l) >= 0 || firstLabels.indexOf(l) < 0;
      });
      chosen.forEach(function (l) { if (labels.indexOf(l) < 0) labels.push(l); });
      if (labels.length) target.labels = labels; else delete target.labels;
      fresh[key] = list;
      var saved = nb.writeBookmarks(fresh);
      nb.closeEditor();
      if (!saved) nb.toast(__qxStore.notSaved("Note and labels"), null, true);
    });
    actions.append(cancel, save);

    sheet.append(head, noteLabel, labelsHead, chips, addRow, actions);
    veil.appendChild(sheet);
    veil.addEventListener("click", function (e) { if (e.target === veil) nb.closeEditor(); });
    document.body.appendChild(veil);
    drawChips();
    note.focus();
  };

  document.addEventListener("keydown", function (e) {
    if (!veil) return;
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopImmediatePropagation(); // the view behind stays open
      nb.closeEditor();
    } else if (e.key === "Tab") {
      // Focus stays inside the sheet while it is open.
      var focusable = veil.querySelectorAll("button, textarea, input");
      var first = focusable[0], last = focusable[focusable.length - 1];
      if (e.shiftKey && document.activeElement === first) { e.preventDefault(); last.focus(); }
      else if (!e.shiftKey && document.activeElement === last) { e.preventDefault(); first.focus(); }
    }
  }, true);
})();
