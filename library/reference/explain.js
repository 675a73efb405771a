// SPDX-License-Identifier: GPL-3.0-or-later
/* The Explain panel: an "Explain" button in the selection toolbar that looks the selected words up in the reference
   cards (people, peoples, places, events, works and terms) and shows the matching cards in a side panel, each with
   links that open the works naming it at the first place they do. The cards come from a cards file in the form of a
   book file, books/cx-about.js, that calls __qxCxRegister("@about", {cards: [...]}); each card is {title, kind,
   names: [its other forms], dates, text, works: [[work key, entry index, form]]} (packer/about_cards.mjs writes it).
   Without that file every lookup says the cards could not be loaded. */
(function () {
  if (!__qxOnce("__qxCx")) return;

  var CARDS = "@about";
  var MAX_SELECTION = 8000;
  var MAX_SHOWN = 8; // about a screenful
  var SCROLL_KEYS = { PageUp: 1, PageDown: 1, ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, Home: 1, End: 1, " ": 1, j: 1, k: 1 };
  var store = Object.create(null); // name -> registered data
  var pending = Object.create(null); // name -> promise of a load in flight
  var index = null; // [{card, pattern}] built from the registered cards
  var generation = 0;
  var lookedUp = null; // work key of the open lookup

  window.__qxCxRegister = function (name, data) { store[name] = data; index = null; };

  function esc(v) { return __qxU.esc(v); }
  function work() { return window.currentDialogue || null; }

  function eligible(w) {
    var text = w && w.key && window.TEXTS ? TEXTS[w.key] : null;
    var lang = text && text.lang ? String(text.lang).toLowerCase() : "";
    return !!(w && w.key) && (!lang || lang.indexOf("en") === 0);
  }

  function workTitle(w) {
    var text = w && w.key && window.TEXTS ? TEXTS[w.key] : null;
    return (w && w.en) || (text && text.title) || "this dialogue";
  }

  // --- the cards ----------------------------------------------------------------------------------------------------

  function load(name) {
    if (store[name]) return Promise.resolve(store[name]);
    if (pending[name]) return pending[name];
    var p = __qxBooks.source("cx-about").then(function (source) {
      (0, eval)(source); // a cards file is one registering call, run in the global scope like a book file
      if (!store[name]) throw new Error("the cards file did not register " + name);
      return store[name];
    });
    pending[name] = p;
    p.then(function () { delete pending[name]; }, function () { delete pending[name]; });
    return p;
  }

  // The cards and the index of their names (card-match.js), made once per registered file.
  function cardsOf(data) {
    var cards = data && Array.isArray(data.cards) ? data.cards : Array.isArray(data) ? data : [];
    return cards.filter(function (card) { return card && typeof card === "object"; });
  }

  function buildIndex(data) {
    var cards = cardsOf(data);
    var names = cards.map(function (card) {
      return [card.title].concat(Array.isArray(card.names) ? card.names : []).filter(function (n) { return typeof n === "string"; });
    });
    return { cards: cards, names: __qxCardMatch.compile(names) };
  }

  function inWork(card, key) {
    return Array.isArray(card.works) && card.works.some(function (w) { return w && w[0] === key; });
  }

  // A card whose name means someone or something else in the work being read (its notIn) is not shown there.
  function notHere(card, key) {
    return Array.isArray(card.notIn) && card.notIn.indexOf(key) >= 0;
  }

  // Cards whose names occur in the text, in the order they first occur; a name several cards share shows first
  // those of the work being read.
  function match(text) {
    if (!index) index = buildIndex(store[CARDS]);
    var key = work() && work().key, shown = [], seen = new Set();
    __qxCardMatch.scan(index.names, text).forEach(function (found) {
      var cards = found.hits.map(function (h) { return index.cards[h.card]; })
        .filter(function (c) { return !notHere(c, key); });
      cards.filter(function (c) { return inWork(c, key); }).concat(cards.filter(function (c) { return !inWork(c, key); }))
        .forEach(function (card) { if (!seen.has(card)) { seen.add(card); shown.push(card); } });
    });
    return shown.slice(0, MAX_SHOWN);
  }

  // Where a card's name first occurs in a work: its entry, the name marked as a search hit marks it.
  function workLink(card, w) {
    var rec = typeof qxResolveDialogue === "function" ? qxResolveDialogue(w[0]) : null;
    if (!rec) return "";
    var forms = [card.title].concat(card.names || []);
    var hit = typeof qxFoldMap === "function" ? qxFoldMap(String(forms[w[2]] || card.title)).text : "";
    var href = qxBuildHash(w[0], "p" + (w[1] | 0) + (hit ? "~h~" + encodeURIComponent(hit) : ""));
    return '<li><a class="cx-wk" href="' + esc(href) + '">' + esc(rec.en || w[0]) + "</a></li>";
  }

  function cardMarkup(card) {
    var works = Array.isArray(card.works) ? card.works.map(function (w) { return workLink(card, w); }).join("") : "";
    return '<article class="cx-card"><h3 class="cx-card-title">' + esc(card.title || (card.names && card.names[0]) || "") + "</h3>" +
      (card.kind ? '<div class="cx-card-kind">' + esc(card.kind) + "</div>" : "") +
      (card.dates ? '<div class="cx-card-dates">' + esc(card.dates) + "</div>" : "") +
      '<p class="cx-card-text">' + esc(card.text || "") + "</p>" +
      (works ? '<ul class="cx-card-works" aria-label="Where the collection names it">' + works + "</ul>" : "") + "</article>";
  }

  // --- the panel ----------------------------------------------------------------------------------------------------

  function panel() {
    var p = document.getElementById("qx-cx");
    if (p) return p;
    var veil = document.createElement("div");
    veil.id = "qx-cx-veil";
    veil.addEventListener("click", close);
    p = document.createElement("aside");
    p.id = "qx-cx";
    p.setAttribute("role", "dialog");
    p.setAttribute("aria-label", "Explanation and commentary");
    p.tabIndex = -1;
    p.innerHTML = '<div class="cx-grip" aria-hidden="true"></div><div class="cx-head"><h2 class="cx-ttl"></h2>' +
      '<button type="button" class="cx-x" aria-label="Close">✕</button></div><div class="cx-body" tabindex="-1"></div>';
    p.querySelector(".cx-x").addEventListener("click", close);
    // A work link changes the route itself; the panel steps aside so the reader sees the name.
    p.querySelector(".cx-body").addEventListener("click", function (e) {
      if (e.target.closest && e.target.closest("a.cx-wk")) close();
    });
    document.body.appendChild(veil);
    document.body.appendChild(p);
    return p;
  }

  function isOpen() {
    var p = document.getElementById("qx-cx");
    return !!(p && p.classList.contains("open"));
  }

  window.qxCxShow = function (titleMarkup, bodyMarkup) {
    var p = panel();
    var wasOpen = p.classList.contains("open");
    p.querySelector(".cx-ttl").innerHTML = titleMarkup;
    var body = p.querySelector(".cx-body");
    body.innerHTML = bodyMarkup;
    body.scrollTop = 0;
    p.classList.add("open");
    document.getElementById("qx-cx-veil").classList.add("open");
    document.documentElement.classList.add("qx-cx-on");
    if (!wasOpen) body.focus({ preventScroll: true });
  };

  function close() {
    generation++;
    lookedUp = null;
    var p = document.getElementById("qx-cx");
    if (!p || !p.classList.contains("open")) return;
    p.classList.remove("open");
    document.getElementById("qx-cx-veil").classList.remove("open");
    document.documentElement.classList.remove("qx-cx-on");
  }
  window.qxCxClose = close;

  function lookup(sel) {
    var mine = ++generation;
    var w = work();
    lookedUp = w && w.key;
    var title = "Explain <span class=\"cx-work\">" + esc(workTitle(w)) + "</span>";
    qxCxShow(title, '<p class="cx-msg">Looking…</p>');
    load(CARDS).then(function () {
      if (mine !== generation) return;
      var cards = match(sel.text);
      qxCxShow(title, cards.length ? cards.map(cardMarkup).join("") :
        '<p class="cx-msg">No card yet for the names or terms in this selection. Cards cover people, gods, places, works and the main technical terms.</p>');
    }, function (e) {
      console.warn("[qx]", "cards", e && e.message ? e.message : e);
      if (mine !== generation) return;
      qxCxShow(title, '<p class="cx-msg">The cards could not be loaded.</p>');
    });
  }

  // --- the button in the selection toolbar --------------------------------------------------------------------------

  function entryOf(node) {
    var el = node && (node.nodeType === 1 ? node : node.parentElement);
    el = el && el.closest("[data-entry-idx]");
    return el ? +el.getAttribute("data-entry-idx") : -1;
  }

  function readSelection() {
    var sel = window.getSelection && getSelection();
    var area = document.getElementById("reader-content");
    if (!sel || sel.isCollapsed || !sel.rangeCount || !area) return null;
    var range = sel.getRangeAt(0);
    if (!area.contains(range.startContainer)) return null;
    var start = entryOf(range.startContainer), end = entryOf(range.endContainer);
    if (start < 0) return null;
    var text = String(sel).replace(/\b\d{1,3}[a-e]\b/g, " ").slice(0, MAX_SELECTION);
    return { start: start, end: end < 0 ? start : end, text: text };
  }

  var ICON = '<svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true" focusable="false"><path fill="none" ' +
    'stroke="currentColor" stroke-width="1.8" stroke-linejoin="round" d="M4 5.5C6.5 4.5 9.5 4.5 12 6c2.5-1.5 5.5-1.5 ' +
    '8-.5V19c-2.5-1-5.5-1-8 .5-2.5-1.5-5.5-1.5-8-.5zM12 6v13.5"/></svg>';

  function offerButton(tool) {
    if (tool.querySelector(".qx-cx-btn") || !eligible(work())) return;
    var sel = readSelection();
    if (!sel) return;
    var b = document.createElement("button");
    b.type = "button";
    b.className = "qx-cx-btn";
    b.title = "Explain: who or what this is";
    b.setAttribute("aria-label", "Explain this passage");
    b.innerHTML = ICON + '<span class="cx-lb">Explain</span>';
    b.addEventListener("mousedown", function (e) { e.preventDefault(); });
    b.addEventListener("click", function () {
      tool.remove();
      lookup(sel);
    });
    tool.appendChild(b);
    if (tool.scrollWidth > tool.clientWidth + 1) tool.classList.add("qx-cx-tight");
  }

  function watchToolbar() {
    if (typeof MutationObserver !== "function" || !document.body) return;
    new MutationObserver(function (records) {
      records.forEach(function (r) {
        r.addedNodes.forEach(function (n) {
          if (n.nodeType === 1 && n.id === "qx-seltool") __qxGuard(function () { offerButton(n); });
        });
      });
    }).observe(document.body, { childList: true });
  }

  // --- closing and prefetching --------------------------------------------------------------------------------------

  window.addEventListener("keydown", function (e) {
    if (!isOpen()) return;
    if (e.key === "Escape") {
      e.stopImmediatePropagation();
      e.preventDefault();
      close();
      return;
    }
    var p = document.getElementById("qx-cx");
    if (!SCROLL_KEYS[e.key] || !p.contains(document.activeElement) || e.ctrlKey || e.metaKey || e.altKey) return;
    if (document.activeElement && document.activeElement.tagName === "BUTTON" && (e.key === " ")) return;
    e.stopImmediatePropagation();
    e.preventDefault();
    var body = p.querySelector(".cx-body");
    var page = body.clientHeight * 0.9, line = 48;
    var by = { PageUp: -page, PageDown: page, " ": e.shiftKey ? -page : page, ArrowUp: -line, k: -line, ArrowDown: line, j: line };
    if (e.key === "Home") body.scrollTop = 0;
    else if (e.key === "End") body.scrollTop = body.scrollHeight;
    else if (by[e.key]) body.scrollTop += by[e.key];
  }, true);

  function prefetch() {
    var w = work();
    if (!eligible(w) || store[CARDS] || pending[CARDS]) return;
    var go = function () {
      load(CARDS).then(function () { if (!index) index = buildIndex(store[CARDS]); }, function () { /* next route change tries again */ });
    };
    if (typeof requestIdleCallback === "function") requestIdleCallback(go, { timeout: 4000 });
    else setTimeout(go, 1500);
  }

  // The panel belongs to the work it was opened on: a closed reader or another work closes it.
  function closeIfMoved() {
    var w = work();
    var view = document.getElementById("reader-view");
    if (isOpen() && lookedUp && (!view || !view.classList.contains("open") || !w || w.key !== lookedUp)) close();
  }

  function onRoute() {
    setTimeout(closeIfMoved, 320);
    setTimeout(prefetch, 1200);
  }
  window.addEventListener("hashchange", onRoute);
  window.addEventListener("popstate", onRoute);
  // Opening a work from the library pushes its route without a hashchange; the reader's change notice covers it.
  if (typeof qxOnReader === "function") qxOnReader(closeIfMoved);
  setTimeout(prefetch, 2500);
  __qxOnBoot("reference/explain", watchToolbar);
})();
