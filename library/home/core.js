// SPDX-License-Identifier: GPL-3.0-or-later
/* Home core: the grid state, the home and grid drawing, filters, the library search,
   work cards and the work detail sheet. Later home modules refine these by wrapping. */
var CURRENT_FILTER = "All";
var CURRENT_SEARCH = "";
var _detailBook = null;

(function () {
  function esc(v) { return __qxU.esc(v); }
  function $(id) { return document.getElementById(id); }
  // Skeleton elements may start with the hidden attribute; the inline display is the state others read.
  function show(el, on) {
    if (!el) return;
    if (on) el.hidden = false;
    el.style.display = on ? "" : "none";
  }
  // What the home's modules share; later modules add their own helpers (medal.js, sections.js, favourites.js,
  // single-work.js).
  window.__qxHomeUtil = { show: show };
  function works() { return (typeof DIALOGUES !== "undefined" && DIALOGUES) || []; }
  function authorOf(w) { return typeof getAuthor === "function" ? getAuthor(w) : (w && w.author) || ""; }

  function plural(n, noun) { return n + " " + noun + (n === 1 ? "" : "s"); }

  window.getAllAuthors = function () {
    var counts = {}, order = [];
    works().forEach(function (w) {
      var a = authorOf(w);
      if (!(a in counts)) { counts[a] = 0; order.push(a); }
      counts[a]++;
    });
    var list = order.map(function (a, i) { return [a, counts[a], i]; });
    list.sort(function (x, y) { return y[1] - x[1] || x[2] - y[2]; });
    var def = window.Tolvar && Tolvar.config && Tolvar.config.defaultAuthor;
    if (def) {
      var at = list.findIndex(function (e) { return e[0] === def; });
      if (at > 0) list.unshift(list.splice(at, 1)[0]);
    }
    return list.map(function (e) { return [e[0], e[1]]; });
  };

  window.renderFilterChips = function () {
    var box = $("filter-chips");
    if (!box) return;
    var chips = [["All", works().length]].concat(getAllAuthors());
    box.innerHTML = chips.map(function (c) {
      return '<button type="button" class="filter-chip' + (c[0] === CURRENT_FILTER ? " active" : "") +
        '" data-filter="' + esc(c[0]) + '">' + esc(c[0]) + ' <span class="fc-n">' + c[1] + "</span></button>";
    }).join("");
    if (!box.__qxWired) {
      box.__qxWired = true;
      box.addEventListener("click", function (e) {
        var chip = e.target.closest(".filter-chip");
        if (chip) setFilter(chip.getAttribute("data-filter"));
      });
    }
  };

  window.makeCard = function (w) {
    var card = document.createElement("div");
    card.className = "card";
    card.setAttribute("data-key", w.key || "");
    card.style.setProperty("--wc", w.color || "#445");
    var cover = typeof coverClass === "function" ? coverClass(w) : "";
    card.innerHTML =
      '<div class="card-cover ' + esc(cover) + '"></div>' +
      '<div class="card-body"><div class="card-title">' + esc(w.en || w.key) + "</div>" +
      (w.gr ? '<div class="card-gr">' + esc(w.gr) + "</div>" : "") +
      '<div class="card-author">' + esc(authorOf(w)) + "</div></div>";
    card.addEventListener("click", function () { openDetail(w); });
    return card;
  };

  function matchesSearch(w, q) {
    var hay = [w.en, w.gr, authorOf(w), typeof getCategory === "function" ? getCategory(w) : "", w.curriculumDesc]
      .filter(Boolean).join(" ").toLowerCase();
    return hay.indexOf(q) >= 0;
  }

  // The core grid: the search mode and the plain card list. The library mode with its
  // sections and the author view replace this drawing (home/sections.js).
  window.renderBrowseGrid = function () {
    var grid = $("grid"), none = $("no-results"), sub = $("browse-sub"), chips = $("filter-chips");
    if (!grid) return;
    var list = works().filter(function (w) { return CURRENT_FILTER === "All" || authorOf(w) === CURRENT_FILTER; });
    var q = (CURRENT_SEARCH || "").trim().toLowerCase();
    if (q) list = list.filter(function (w) { return matchesSearch(w, q); });
    show(chips, true);
    if (sub) sub.textContent = plural(list.length, "text") + (CURRENT_FILTER !== "All" ? " by " + CURRENT_FILTER : "");
    if (!list.length) {
      show(none, true);
      show(grid, false);
      return;
    }
    show(none, false);
    show(grid, true);
    grid.innerHTML = "";
    var frag = document.createDocumentFragment();
    list.forEach(function (w) { frag.appendChild(makeCard(w)); });
    grid.appendChild(frag);
  };

  window.setFilter = function (name) {
    CURRENT_FILTER = name || "All";
    renderFilterChips();
    renderBrowseGrid();
    var sec = $("browse-section");
    if (sec) {
      var top = sec.getBoundingClientRect().top + window.pageYOffset;
      window.scrollTo({ top: Math.max(0, top), behavior: "smooth" });
    }
  };

  window.onSearchInput = function () {
    var input = $("lib-search-input");
    CURRENT_SEARCH = input ? input.value : "";
    document.body.classList.toggle("lib-searching", !!CURRENT_SEARCH.trim());
    var clear = $("lib-search-clear");
    show(clear, !!CURRENT_SEARCH);
    renderBrowseGrid();
  };

  window.clearSearch = function () {
    var input = $("lib-search-input");
    if (input) input.value = "";
    onSearchInput();
  };

  window.renderHome = function () {
    var count = $("lib-count");
    if (count) {
      var n = works().length, m = getAllAuthors().length;
      count.textContent = plural(n, "text") + (m > 1 ? "  ·  " + m + " authors" : "");
    }
    var steps = ["renderContinueReading", "renderBookmarksRow", "renderFilterChips", "renderBrowseGrid"];
    steps.forEach(function (name) {
      if (typeof window[name] !== "function") return;
      try { window[name](); } catch (e) { console.warn("[qx] " + name, e); }
    });
  };

  /* Work detail sheet */

  function textOf(w) { return (typeof TEXTS !== "undefined" && TEXTS && w && TEXTS[w.key]) || null; }

  window.openDetail = function (w) {
    _detailBook = w;
    var modal = $("book-detail");
    if (!modal || !w) return;
    var cover = $("detail-cover");
    if (cover) {
      cover.style.backgroundColor = w.color || "";
      if (w.key) cover.setAttribute("data-key", w.key); else cover.removeAttribute("data-key");
    }
    var bust = $("detail-bust");
    if (bust) {
      var uri = typeof coverURI === "function" ? coverURI(w) : "";
      bust.style.backgroundImage = uri ? 'url("' + uri + '")' : "";
    }
    var t = $("detail-cover-title"); if (t) t.textContent = w.en || "";
    var g = $("detail-cover-greek"); if (g) g.textContent = w.gr || "";
    var a = $("detail-author"); if (a) a.textContent = authorOf(w);
    var rec = textOf(w);
    var line = (rec && rec.subtitle) || "";
    var edition = rec ? __qxReaderUtil.editionLine(rec.translator) : "";
    if (edition) line += (line ? "  ·  " : "") + edition;
    var sub = $("detail-sub");
    if (sub) { sub.textContent = line; show(sub, !!line); }
    var desc = $("detail-desc");
    if (desc) {
      var d = (typeof BOOK_DESCRIPTIONS !== "undefined" && BOOK_DESCRIPTIONS && BOOK_DESCRIPTIONS[w.key]) || (rec && rec.subtitle) || "";
      desc.textContent = d;
    }
    modal.classList.add("open");
    modal.setAttribute("aria-hidden", "false");
    var sheet = modal.querySelector(".detail-sheet");
    if (sheet) sheet.scrollTop = 0;
    document.body.style.overflow = "hidden";
    if (sheet) {
      if (window.__qxModal) __qxModal.opened(sheet, closeDetail);
      if (!sheet.hasAttribute("tabindex")) sheet.setAttribute("tabindex", "-1");
      sheet.focus({ preventScroll: true });
    }
  };

  window.closeDetail = function () {
    var modal = $("book-detail");
    if (!modal) return;
    modal.classList.remove("open");
    modal.setAttribute("aria-hidden", "true");
    document.body.style.overflow = "";
    if (window.__qxModal) __qxModal.closed(modal.querySelector(".detail-sheet"));
  };

  window.onDetailBackdrop = function (e) {
    if (e && e.target === e.currentTarget) closeDetail();
  };

  window.readDetail = function () {
    var w = _detailBook;
    closeDetail();
    if (w && typeof openReader === "function") openReader(w);
  };
})();
