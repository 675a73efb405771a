// SPDX-License-Identifier: GPL-3.0-or-later
/* The note editor: a margin note on a passage, written in a small modal over a dimmed backdrop. */
(function () {
  if (!__qxOnce("__qxNoteEditor")) return;
  var BT = __qxBlockText, ANN = __qxAnn;
  var returnFocus = null;

  function close() {
    var ed = document.querySelector(".qx-note-edit");
    if (!ed) return;
    ed.remove();
    if (returnFocus && returnFocus.isConnected) returnFocus.focus({ preventScroll: true });
    returnFocus = null;
  }

  function button(label, cls, action) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = cls;
    b.textContent = label;
    b.addEventListener("click", function () { __qxGuard(action); });
    return b;
  }

  // Opens the editor for a passage; `quote` is the selected text the note is written on (none from the menu).
  __qxStudyUtil.noteEditor = function (block, quote) {
    var key = window.currentDialogue && currentDialogue.key;
    var no = key ? BT.numberOf(block, key) : -1;
    if (no < 0) return;
    close();
    returnFocus = document.activeElement;
    var rec = ANN.read(key)[String(no)] || {};
    var ref = BT.reference(block, key);

    var backdrop = document.createElement("div");
    backdrop.className = "qx-note-edit";
    var box = document.createElement("div");
    box.className = "qx-ne-box";
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-labelledby", "qx-ne-title");
    var title = document.createElement("h2");
    title.id = "qx-ne-title";
    title.className = "qx-ne-title";
    title.textContent = "Note" + (ref ? "  ·  " + ref : "");
    box.appendChild(title);
    if (quote) {
      var q = document.createElement("blockquote");
      q.className = "qx-ne-quote";
      q.textContent = "“" + ANN.quoteOf(quote) + "”";
      box.appendChild(q);
    }
    var area = document.createElement("textarea");
    area.className = "qx-ne-text";
    area.placeholder = "Your margin note…";
    area.setAttribute("aria-label", "Your margin note");
    area.maxLength = ANN.NOTE_MAX;
    area.value = rec.note || "";
    box.appendChild(area);

    function save() {
      var text = area.value.trim();
      if (!text) { remove(); return; }
      var patch = { note: text, st: ref, at: ref ? null : BT.heading(key, +block.getAttribute("data-entry-idx")), snip: ANN.snipOf(BT.readingText(block)) };
      if (quote) patch.nq = ANN.quoteOf(quote);
      var saved = ANN.change(key, no, patch).saved;
      close();
      __qxStudyUtil.told(saved, "Note saved", null, "Note");
    }

    // Deleting (or saving an empty note) can be undone: Undo puts the note and its quote back as they were.
    function remove() {
      var before = ANN.read(key)[String(no)] || {};
      var was = { note: before.note || null, nq: before.nq || null, st: before.st || ref, at: before.at || null, snip: before.snip || null };
      var saved = ANN.change(key, no, { note: null, nq: null }).saved;
      close();
      if (!was.note) return;
      __qxStudyUtil.told(saved, "Note deleted", function () { ANN.change(key, no, was); }, "Deletion of the note");
    }

    var row = document.createElement("div");
    row.className = "qx-ne-row";
    row.appendChild(button("Delete", "qx-ne-del", remove));
    row.appendChild(button("Cancel", "qx-ne-cancel", close));
    row.appendChild(button("Save", "qx-ne-save", save));
    box.appendChild(row);
    backdrop.appendChild(box);
    backdrop.addEventListener("click", function (e) { if (e.target === backdrop) close(); });
    // Keep Tab inside the dialog.
    box.addEventListener("keydown", function (e) {
      if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) { e.preventDefault(); save(); return; }
      if (e.key !== "Tab") return;
      var items = box.querySelectorAll("textarea, button");
      var first = items[0], last = items[items.length - 1];
      if (e.shiftKey && document.activeElement === first) { e.preventDefault(); last.focus(); }
      else if (!e.shiftKey && document.activeElement === last) { e.preventDefault(); first.focus(); }
    });
    document.body.appendChild(backdrop);
    area.focus({ preventScroll: true });
  };

  __qxStudyUtil.closeNoteEditor = close;
})();
