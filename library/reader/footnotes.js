// SPDX-License-Identifier: GPL-3.0-or-later
/* Footnote popup: a tap on a reference opens its own note in a sheet rising from the
   bottom edge; a tap anywhere else, the close button or closing the reader puts it away. */
(function () {
  function popup() {
    var el = document.getElementById("fn-popup");
    if (el) return el;
    el = document.createElement("div");
    el.id = "fn-popup";
    el.className = "fn-popup";
    el.setAttribute("role", "dialog");
    el.setAttribute("aria-label", "Note");
    el.innerHTML = '<button type="button" class="fn-popup-close" aria-label="Close note">×</button>' +
      '<div class="fn-popup-body"><span class="fn-popup-num"></span><span class="fn-popup-text"></span></div>';
    el.querySelector(".fn-popup-close").addEventListener("click", function () { hideFootnotePopup(); });
    document.body.appendChild(el);
    return el;
  }

  function noteFor(number) {
    var work = window.currentDialogue;
    var text = work && work.key && window.TEXTS && TEXTS[work.key];
    var notes = (text && text.footnotes) || [];
    for (var i = 0; i < notes.length; i++) if (String(notes[i].n) === String(number)) return notes[i];
    return null;
  }

  window.showFootnotePopup = function (number) {
    var note = noteFor(number);
    if (!note) return;
    var el = popup();
    el.querySelector(".fn-popup-num").textContent = note.n + ". ";
    el.querySelector(".fn-popup-text").innerHTML = note.t || "";
    el.classList.add("open");
  };

  window.hideFootnotePopup = function () {
    var el = document.getElementById("fn-popup");
    if (el) el.classList.remove("open");
  };

  document.addEventListener("click", function (e) {
    var ref = e.target.closest && e.target.closest(".fn-ref");
    if (ref) {
      e.preventDefault();
      e.stopPropagation();
      showFootnotePopup(ref.getAttribute("data-fn"));
      return;
    }
    var el = document.getElementById("fn-popup");
    if (el && el.classList.contains("open") && !el.contains(e.target)) hideFootnotePopup();
  }, true);

  // The reference is a focusable button; Enter and Space open it like a tap. Escape closes the popup through
  // the keyboard's close chain, which closes the top-most thing only.
  document.addEventListener("keydown", function (e) {
    var ref = e.target.closest && e.target.closest(".fn-ref");
    if (ref && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      showFootnotePopup(ref.getAttribute("data-fn"));
    }
  });
})();
