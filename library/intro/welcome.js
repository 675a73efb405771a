// SPDX-License-Identifier: GPL-3.0-or-later
/* The welcome card of a first visit: shown once the start screen has gone, three things worth knowing, and never
   again once dismissed ("qx_onboard_v1"). Skipped when storage cannot be read (it could not remember the dismissal)
   and on an address that opens a text. */
(function () {
  if (!__qxOnce("__qxWelcome")) return;

  var KEY = "qx_onboard_v1";
  var CHECK_MS = 400, CHECKS = 150, DELAY_MS = 600;
  var TITLE = "Welcome to Calimere Fennick";
  var ROWS = [
    [null, "Search.", "The search field at the top finds titles and authors, and words in every passage of every " +
      "work — press / to open it from anywhere."],
    ["1.1", "Citations.", "While reading, the running reference in the top bar tracks your place — tap it to copy the citation."],
    ["✎", "Saved.", "Highlight a passage to keep it, add a note or bookmark your place; everything you save is gathered on one page."]
  ];
  var root = document.documentElement;
  var card = null, returnFocus = null;

  function el(tag, cls, text) { return __qxU.el(tag, cls, text); }

  // The search row's mark is the top bar's magnifier, drawn, since few fonts carry a magnifier glyph.
  function magnifier() {
    var ns = "http://www.w3.org/2000/svg";
    var svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("width", "20");
    svg.setAttribute("height", "20");
    svg.setAttribute("fill", "none");
    svg.setAttribute("stroke", "currentColor");
    svg.setAttribute("stroke-width", "2");
    svg.setAttribute("stroke-linecap", "round");
    var lens = document.createElementNS(ns, "circle");
    lens.setAttribute("cx", "11");
    lens.setAttribute("cy", "11");
    lens.setAttribute("r", "6.5");
    var handle = document.createElementNS(ns, "path");
    handle.setAttribute("d", "M16 16l4.5 4.5");
    svg.appendChild(lens);
    svg.appendChild(handle);
    return svg;
  }

  function skipped() {
    return !__qxStore.readable() || __qxStore.get(KEY, null) !== null || location.hash.indexOf("#/read") === 0;
  }

  function dismiss() {
    if (!card) return;
    __qxStore.set(KEY, "1");
    card.parentNode.removeChild(card);
    card = null;
    if (returnFocus && typeof returnFocus.focus === "function") returnFocus.focus();
    returnFocus = null;
  }

  function build() {
    var backdrop = el("div");
    backdrop.id = "qx-onboard";
    var dialog = el("div", "qx-ob-card");
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.setAttribute("aria-label", TITLE);
    dialog.appendChild(el("h2", "qx-ob-title", TITLE));
    dialog.appendChild(el("p", "qx-ob-sub", "A library of American History, fully offline. A few things worth knowing:"));
    var list = el("ul", "qx-ob-rows");
    ROWS.forEach(function (row) {
      var item = el("li", "qx-ob-row");
      var mark = el("span", "qx-ob-icon", row[0]);
      if (row[0] === null) mark.appendChild(magnifier());
      mark.setAttribute("aria-hidden", "true");
      var text = el("p", "qx-ob-text");
      text.appendChild(el("b", null, row[1]));
      text.appendChild(document.createTextNode(" " + row[2]));
      item.appendChild(mark);
      item.appendChild(text);
      list.appendChild(item);
    });
    dialog.appendChild(list);
    var enter = el("button", "qx-ob-enter", "Enter the library");
    enter.type = "button";
    enter.addEventListener("click", dismiss);
    dialog.appendChild(enter);
    backdrop.appendChild(dialog);
    backdrop.addEventListener("click", function (e) { if (e.target === backdrop) dismiss(); });
    // The card is modal: focus stays on its one control.
    backdrop.addEventListener("keydown", function (e) {
      if (e.key === "Tab") {
        e.preventDefault();
        enter.focus();
      }
    });
    return { backdrop: backdrop, enter: enter };
  }

  function show() {
    if (card || skipped()) return;
    var built = build();
    card = built.backdrop;
    returnFocus = document.activeElement;
    root.appendChild(card);
    built.enter.focus({ preventScroll: true });
  }

  function watch() {
    if (skipped()) return;
    if (typeof window.qxEscapeJoin === "function") {
      qxEscapeJoin({ name: "welcome", isOpen: function () { return !!card; }, close: dismiss }, "search");
    }
    var checks = 0;
    var timer = setInterval(function () {
      checks++;
      if (!root.classList.contains("qx-intro")) {
        clearInterval(timer);
        setTimeout(show, DELAY_MS);
      } else if (checks >= CHECKS) {
        clearInterval(timer);
      }
    }, CHECK_MS);
  }

  __qxOnBoot("intro/welcome", watch);
})();
