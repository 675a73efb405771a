// SPDX-License-Identifier: GPL-3.0-or-later
/* Compaction of long sections: five chips and a "+K / All N authors" tile; a section
   opened by its tile stays open across redraws until the page reloads. */
(function () {
  if (!__qxOnce("__qxHomeCompact")) return;

  var VISIBLE = 5;
  var expanded = {};

  function eraId(name) {
    return "era-" + String(name).toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  }

  function chipsAfter(header) {
    var chips = [];
    for (var n = header.nextElementSibling; n && !n.classList.contains("period-group-header"); n = n.nextElementSibling) {
      if (n.classList.contains("qx-author-chip")) chips.push(n);
    }
    return chips;
  }

  function span(cls, text) {
    var s = document.createElement("span");
    s.className = cls;
    s.textContent = text;
    return s;
  }

  function compactSection(header) {
    var nameEl = header.querySelector(".pgh-name");
    var name = nameEl ? nameEl.textContent.trim() : "";
    header.id = eraId(name);
    var chips = chipsAfter(header);
    chips.forEach(function (c, i) { c.style.animationDelay = (Math.min(i, 6) * 0.04).toFixed(2) + "s"; });
    var old = [].filter.call(header.parentNode.querySelectorAll(".qx-era-more[data-era]"), function (b) {
      return b.getAttribute("data-era") === name;
    });
    if (chips.length <= VISIBLE + 1 || expanded[name]) {
      old.forEach(function (b) { b.remove(); });
      chips.forEach(function (c) { c.classList.remove("qx-era-hidden"); });
      return;
    }
    chips.forEach(function (c, i) { c.classList.toggle("qx-era-hidden", i >= VISIBLE); });
    var more = document.createElement("button");
    more.type = "button";
    more.className = "qx-era-more";
    more.setAttribute("data-era", name);
    more.appendChild(span("m-n", "+" + (chips.length - VISIBLE)));
    more.appendChild(span("m-t", "All " + chips.length + " authors"));
    more.appendChild(span("m-s", name + " ›"));
    // A tile already in its place (the grid the document carries) stays, so that it does not rise in again.
    var same = old.length === 1 && old[0].previousElementSibling === chips[VISIBLE - 1] &&
      old[0].className === more.className && old[0].innerHTML === more.innerHTML;
    if (same) return;
    old.forEach(function (b) { b.remove(); });
    chips[VISIBLE - 1].after(more);
  }

  // The tiles' clicks, on the grid, so that a tile works whoever made it: its section opens and stays open.
  function wireTiles(grid) {
    if (grid.__qxMoreWired) return;
    grid.__qxMoreWired = true;
    grid.addEventListener("click", function (e) {
      var more = e.target.closest(".qx-era-more[data-era]");
      if (!more) return;
      e.stopPropagation();
      expanded[more.getAttribute("data-era")] = true;
      compactAll();
    });
  }

  function compactAll() {
    var grid = document.getElementById("grid");
    if (!grid) return;
    wireTiles(grid);
    var headers = grid.querySelectorAll(":scope > .period-group-header");
    if (headers.length < 2 || !grid.querySelector(".qx-author-chip")) return;
    headers.forEach(compactSection);
  }

  // Chips rise in once; the redraws that follow the start must not replay it.
  __qxOnBoot("home/compact", function () {
    setTimeout(function () { document.body.classList.add("qx-grid-settled"); }, 1200);
  });

  __qxWrap("renderBrowseGrid", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(compactAll, "[qx] home compact");
      guard(function () {
        var grid = document.getElementById("grid");
        document.body.classList.toggle("qx-lib3", !!(grid && grid.querySelector(":scope > .period-group-header")));
      }, "[qx] lib3");
      return r;
    };
  }, "qx-home-compact");
})();
