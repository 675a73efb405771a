// SPDX-License-Identifier: GPL-3.0-or-later
/* Library mode of the grid: one chip per author, grouped into the historical sections,
   and the author view (back bar and title list). Search mode stays with the core drawing. */
(function () {
  if (!__qxOnce("__libNav2Loaded")) return;

  var coreGrid = null;
  var show = __qxHomeUtil.show;
  function esc(v) { return __qxU.esc(v); }
  function $(id) { return document.getElementById(id); }
  function works() { return (typeof DIALOGUES !== "undefined" && DIALOGUES) || []; }
  function catalog() { return window.QX_CATALOG || null; }
  function rank(a) { var c = catalog(); return c && c.rank ? c.rank(a) : 999; }
  function sectionOf(a) { var c = catalog(); return c && c.sectionOf ? c.sectionOf(a) : "Other"; }
  var plural = __qxU.plural;

  // Short titles for a chip's summary line: "Journals, Volume II (1805)" -> "Journals".
  function shortTitle(t) {
    var s = String(t || "");
    var colon = s.indexOf(": ");
    if (colon >= 0) s = s.slice(0, colon);
    s = s.replace(/\s*\([^()]*\)\s*$/, "");
    s = s.replace(/,?\s+(part|volume|book)\s+([ivxlcdm]+|\d+)\s*$/i, "");
    s = s.replace(/(,\s*|\s+)[IVXLCDM]+$/, "");
    return s.trim();
  }
  __qxHomeUtil.shortTitle = shortTitle;

  function summaryLine(books) {
    var seen = {}, out = [];
    books.forEach(function (w) {
      var s = shortTitle(w.en);
      if (s && !seen[s]) { seen[s] = true; out.push(s); }
    });
    var line = out.slice(0, 2).join(" · ");
    if (out.length > 2) line += " · +" + (out.length - 2) + " more";
    return line;
  }

  function groupsByAuthor(list) {
    var indexed = list.map(function (w, i) { return { w: w, i: i, r: rank(getAuthor(w)) }; });
    indexed.sort(function (a, b) { return a.r - b.r || a.i - b.i; });
    var groups = [], byName = {};
    indexed.forEach(function (e) {
      var a = getAuthor(e.w);
      if (!byName[a]) { byName[a] = { author: a, books: [] }; groups.push(byName[a]); }
      byName[a].books.push(e.w);
    });
    groups.forEach(function (g) {
      g.books.sort(function (x, y) { return list.indexOf(x) - list.indexOf(y); });
    });
    return groups;
  }

  // A portrait is a picture of its own; a name coin is the shared struck face with the initials as page text (drawn
  // from data-initials, so that they are not read as part of the chip's visible name), smaller the more letters.
  function medalHTML(author) {
    var portrait = __qxHomeUtil.portraitOf(author);
    if (portrait) return '<span class="pc-medal" style="background-image:url(&quot;' + esc(portrait) + '&quot;)"></span>';
    var letters = __qxHomeUtil.coinLetters(author);
    var size = letters.length >= 3 ? " pc-coin-3" : letters.length === 2 ? " pc-coin-2" : "";
    return '<span class="pc-medal pc-coin' + size + '" data-initials="' + esc(letters) + '" aria-hidden="true"></span>';
  }

  function chipHTML(g, i) {
    var color = (g.books[0] && g.books[0].color) || "#445";
    var count = plural(g.books.length, "work");
    return '<div class="qx-author-chip qx-chip-wide" data-author-group="' + esc(g.author) + '" role="button" tabindex="0"' +
      ' aria-label="' + esc(g.author + ", " + count) + '"' +
      ' style="background-color:' + esc(color) + ";--wc:" + esc(color) + ";animation-delay:" + (Math.min(i, 6) * 0.04).toFixed(2) + 's">' +
      '<span class="pc-key pc-key-t"></span><span class="pc-key pc-key-b"></span>' +
      medalHTML(g.author) +
      '<span class="pc-text">' + '<span class="qx-chip-name">' + esc(g.author) + "</span>" +
      '<span class="pc-line">' + esc(summaryLine(g.books)) + "</span>" +
      '<span class="qx-chip-count">' + esc(count) + "</span></span></div>";
  }

  function drawSections(grid, list) {
    var groups = groupsByAuthor(list);
    var c = catalog();
    var order = ((c && c.sectionOrder) || []).slice();
    var bySection = {};
    groups.forEach(function (g) {
      var s = sectionOf(g.author);
      if (!bySection[s]) { bySection[s] = []; if (order.indexOf(s) < 0) order.push(s); }
      bySection[s].push(g);
    });
    var html = "";
    order.forEach(function (s) {
      var gs = bySection[s];
      if (!gs || !gs.length) return;
      var inSection = (c && c.authorsOf ? c.authorsOf(s) : []) || [];
      function pos(a) { var p = inSection.indexOf(a); return p < 0 ? 999 : p; }
      gs.sort(function (x, y) { return pos(x.author) - pos(y.author) || rank(x.author) - rank(y.author); });
      var texts = gs.reduce(function (n, g) { return n + g.books.length; }, 0);
      html += '<div class="period-group-header"><span class="pgh-name">' + esc(s) + '</span><span class="pgh-count">' +
        esc(plural(gs.length, "author") + " · " + plural(texts, "text")) + "</span></div>";
      gs.forEach(function (g, i) { html += chipHTML(g, i); });
    });
    grid.innerHTML = html;
    return groups.length;
  }

  window.qxTitleList = function (container, list) {
    var ul = document.createElement("ul");
    ul.className = "qx-title-list";
    list.forEach(function (w) {
      var li = document.createElement("li");
      var b = document.createElement("button");
      b.type = "button";
      b.setAttribute("data-key", w.key || "");
      var rec = typeof TEXTS !== "undefined" && TEXTS ? TEXTS[w.key] : null;
      b.textContent = w.en || (rec && rec.title) || w.key;
      b.addEventListener("click", function () { openDetail(w); });
      li.appendChild(b);
      ul.appendChild(li);
    });
    container.appendChild(ul);
  };

  var CHEVRON = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M15 5l-7 7 7 7"/></svg>';

  function drawAuthorView(grid, list) {
    var bar = document.createElement("div");
    bar.className = "author-group-header collapsible qx-backbar";
    bar.setAttribute("role", "button");
    bar.setAttribute("tabindex", "0");
    // Named by its content, so that the name holds every word it shows: "Back to all authors", "All authors", the count.
    bar.innerHTML = '<span class="qx-back-round" role="img" aria-label="Back to all authors">' + CHEVRON + "</span>" +
      '<span class="qx-back-label">All authors</span>' +
      '<span class="author-group-count">' + esc(CURRENT_FILTER + " · " + plural(list.length, "work")) + "</span>";
    bar.addEventListener("click", function () { setFilter("All"); });
    bar.addEventListener("keydown", function (e) {
      if (e.key === "Enter" || e.key === " ") { e.preventDefault(); setFilter("All"); }
    });
    grid.appendChild(bar);
    qxTitleList(grid, list);
  }

  // The signature of everything the library mode's drawing reads: the state, the works and, per author, the section
  // and the medal. The document ships a grid drawn at pack time with its signature in data-shipped (packer/home_grid.mjs);
  // the first drawing keeps that markup when the signatures agree.
  function gridInputs() {
    var c = catalog();
    var text = [CURRENT_FILTER, CURRENT_SEARCH, ((c && c.sectionOrder) || []).join("|")].join("\n");
    works().forEach(function (w) {
      var a = getAuthor(w);
      text += "\n" + [w.key, w.en, a, w.color, sectionOf(a), rank(a), medalHTML(a)].join("|");
    });
    var h = 0x811c9dc5;
    for (var i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return (h >>> 0).toString(16) + "-" + works().length;
  }
  __qxHomeUtil.gridInputs = gridInputs;

  // Whether the shipped grid was drawn from these same inputs; asked once, by the first drawing, whatever it draws.
  function shippedIsCurrent() {
    var grid = $("grid");
    var shipped = grid ? grid.getAttribute("data-shipped") : null;
    if (shipped === null) return false;
    grid.removeAttribute("data-shipped");
    return shipped === gridInputs();
  }

  function drawGrid() {
    var adopt = shippedIsCurrent();
    var grid = $("grid"), none = $("no-results"), sub = $("browse-sub"), chips = $("filter-chips");
    if (grid && !adopt) grid.classList.remove("qx-shipped");
    if ((CURRENT_SEARCH || "").trim()) return coreGrid.apply(this, arguments);
    if (!grid) return;
    wireGrid(grid);
    var all = works();
    var library = CURRENT_FILTER === "All";
    var list = library ? all.slice() : all.filter(function (w) { return getAuthor(w) === CURRENT_FILTER; });
    if (!library) {
      list = list.map(function (w, i) { return { w: w, i: i, r: rank(getAuthor(w)) }; })
        .sort(function (a, b) { return a.r - b.r || a.i - b.i; }).map(function (e) { return e.w; });
      show(chips, true);
      if (sub) sub.textContent = plural(list.length, "text") + " by " + CURRENT_FILTER;
      if (!list.length) {
        show(none, true);
        show(grid, false);
        grid.innerHTML = "";
        return;
      }
    } else show(chips, false);
    show(none, false);
    show(grid, true);
    if (adopt) {
      if (sub) sub.textContent = plural(groupsByAuthor(list).length, "author");
      return;
    }
    grid.innerHTML = "";
    if (library) {
      var n = drawSections(grid, list);
      if (sub) sub.textContent = plural(n, "author");
    } else {
      drawAuthorView(grid, list);
    }
  }

  // The home's first drawing, rows above the grid included, and the address's route have run: what was held shows,
  // and a click the grid got before it could take one is given again (home/grid-hold.js).
  __qxOnBoot("home/grid-hold", function () {
    document.documentElement.classList.remove("qx-grid-hold", "qx-route-hold");
    var early = window.__qxEarlyClick;
    window.__qxEarlyClick = null;
    if (early && early.isConnected) early.click();
  });

  // Replaces the core grid outright; the core drawing still serves the search mode.
  __qxWrap("renderBrowseGrid", function (kept) { coreGrid = kept; return drawGrid; }, "lib-nav-v2");

  window.qxSyncLanding = function () {
    document.body.classList.toggle("qx-author-view", !!CURRENT_FILTER && CURRENT_FILTER !== "All");
  };
  __qxWrap("renderBrowseGrid", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(qxSyncLanding, "[lib2]");
      return r;
    };
  }, "qx-lib2");

  // A chip click that the single-work shortcut did not take opens the author view.
  function wireGrid(grid) {
    if (grid.__qxChipsWired) return;
    grid.__qxChipsWired = true;
    grid.addEventListener("click", function (e) {
      var chip = e.target.closest(".qx-author-chip[data-author-group]");
      if (!chip) return;
      e.stopPropagation();
      setFilter(chip.getAttribute("data-author-group"));
    });
    grid.addEventListener("keydown", function (e) {
      if (e.key !== "Enter" && e.key !== " ") return;
      var chip = e.target.closest(".qx-author-chip[data-author-group]");
      if (!chip) return;
      e.preventDefault();
      setFilter(chip.getAttribute("data-author-group"));
    });
  }
})();
