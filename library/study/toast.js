// SPDX-License-Identifier: GPL-3.0-or-later
/* The study tools' own message line: one element, one message at a time, 1700 ms each. A message may offer Undo
   (`{undo: fn}`, shown 5000 ms), or tell that something was not stored (`{failed: true}`, 7000 ms, error colours).
   Here begins the record of the helpers the study modules share. */
(function () {
  if (!__qxOnce("__qxStudyToast")) return;
  var timer = 0, pendingUndo = null;

  function element() {
    var el = document.getElementById("qx-toast");
    if (el) return el;
    el = document.createElement("div");
    el.id = "qx-toast";
    el.className = "qx-toast";
    el.setAttribute("role", "status");
    el.setAttribute("aria-live", "polite");
    el.addEventListener("click", function (e) {
      if (!e.target.closest(".qx-toast-undo")) return;
      var fn = pendingUndo;
      hide();
      if (fn) __qxGuard(fn);
    });
    document.body.appendChild(el);
    return el;
  }

  function undoButton() {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "qx-toast-undo";
    b.textContent = "Undo";
    return b;
  }

  function hide() {
    var el = document.getElementById("qx-toast");
    if (el) el.classList.remove("on");
    pendingUndo = null;
  }

  function toast(message, opts) {
    var o = opts || {};
    var el = element();
    el.textContent = String(message);
    if (o.undo) el.appendChild(undoButton());
    el.classList.toggle("err", !!o.failed);
    el.classList.toggle("qx-toast-act", !!o.undo);
    pendingUndo = o.undo || null;
    el.classList.add("on");
    clearTimeout(timer);
    timer = setTimeout(hide, o.failed ? 7000 : o.undo ? 5000 : 1700);
  }

  // The toast after a change to the user's notes: `message` (with Undo) when stored, else what was not.
  function told(saved, message, undo, what) {
    if (saved) toast(message, { undo: undo });
    else toast(__qxStore.notSaved(what), { failed: true });
  }

  // What the study modules share; each later module adds its own (marks.js, menus.js, selection-tool.js,
  // note-editor.js, notes-panel.js, citation.js, quote-card.js, files.js, annotation-maps.js).
  window.__qxStudyUtil = { toast: toast, told: told };
})();
