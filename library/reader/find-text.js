// SPDX-License-Identifier: GPL-3.0-or-later
/* Find in text: the query is looked up in the work's entries and notes as data, so the first match shows at once
   and the rest are counted in short background slices ("1 of 500+", then the exact count). Matches are marked in
   a block when they are shown or scrolled into view; a match that runs across italics or a note reference is one
   match of several marks. ↑ ↓ and Enter move through them cyclically, the current one held at 40 % of the view. */
var textMatches = []; // one {unit, k} per match, in document order: the k-th match of entry `unit` (notes follow)
var currentMatchIdx = -1;

(function () {
  var SEARCHED = ".speech-text, .narrative-text, .footnote-item, .section-header-text";
  var SLICE_MS = 8;
  var plainCache = new WeakMap(); // text record -> the searchable text of every entry, then of every note
  var run = null; // the find in progress: {re, units, next, timer}
  var marked = []; // elements holding marks
  var frame = 0;

  function $(id) { return document.getElementById(id); }
  function message(text) { var m = $("st-result-msg"); if (m) m.textContent = text; }
  function area() { return $("reader-content"); }

  // The query's matches in a text, [start, end] each: folded as every search folds (case, accents, ligatures,
  // primes, apostrophe forms), any run of blanks as one.
  function matcher(query) {
    return function (text) { return __qxSearchCore.findAll(text, query); };
  }

  var ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0" };
  // An entry's text as it reads: a line break (verse) is a space between the words on either side.
  function plain(html) {
    return String(html || "").replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "").replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, function (all, name) {
      if (name.charAt(0) === "#") {
        var code = name.charAt(1).toLowerCase() === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
        return isFinite(code) ? String.fromCodePoint(code) : all;
      }
      return Object.prototype.hasOwnProperty.call(ENTITIES, name.toLowerCase()) ? ENTITIES[name.toLowerCase()] : all;
    });
  }

  // The searchable units of a work, {length, at(u)}: every entry, then every note. A unit's plain text is made
  // when a find first reaches it and kept, so the first match of the largest work needs only the entries before it.
  function unitsOf(text) {
    if (!plainCache.has(text)) {
      var entries = text.entries || [], notes = text.footnotes || [];
      var made = [];
      plainCache.set(text, {
        length: entries.length + notes.length,
        at: function (u) {
          if (made[u] === undefined) {
            var fn = notes[u - entries.length];
            made[u] = u < entries.length ? plain(entries[u] && entries[u].t) : plain(fn.n) + plain(fn.t);
          }
          return made[u];
        }
      });
    }
    return plainCache.get(text);
  }

  function currentText() {
    var work = window.currentDialogue || window.__qxCurrent;
    return work && window.TEXTS ? TEXTS[work.key] : null;
  }

  // Scans units until `enough()` holds or the time is up; returns true when every unit has been scanned.
  function scan(enough, until) {
    var units = run.units;
    while (run.next < units.length) {
      var u = run.next++;
      var s = units.at(u);
      if (!s) continue;
      var found = run.find(s).length;
      if (found) run.hits[u] = true;
      for (var k = 0; k < found; k++) textMatches.push({ unit: u, k: k });
      if (enough() || performance.now() > until) break;
    }
    return run.next >= units.length;
  }

  function countLine() {
    if (currentMatchIdx < 0) return;
    message(currentMatchIdx + 1 + " of " + textMatches.length + (run && run.timer ? "+" : ""));
  }

  function countOn() {
    run.timer = setTimeout(function () {
      if (!run) return;
      var done = scan(function () { return false; }, performance.now() + SLICE_MS);
      if (done) run.timer = null;
      else countOn();
      countLine();
      updateNavButtons();
    }, 0);
  }

  /* ---- marks ---- */

  // The text nodes of an element in order, and its line breaks, which read as a space.
  function textNodes(el) {
    var nodes = [];
    var walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
      acceptNode: function (n) {
        if (n.nodeType === 1) return n.tagName === "BR" ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
        var p = n.parentElement;
        return p && p !== el && p.closest(".qx-steph") && el.contains(p.closest(".qx-steph"))
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
      }
    });
    for (var n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    return nodes;
  }

  function wrapPiece(node, a, b) {
    var piece = a > 0 ? node.splitText(a) : node;
    if (b - a < piece.data.length) piece.splitText(b - a);
    var mark = document.createElement("mark");
    mark.className = "text-match";
    piece.parentNode.insertBefore(mark, piece);
    mark.appendChild(piece);
    return mark;
  }

  // Marks the matches of one searched element; returns the first mark of each, in document order. The text is
  // joined across its nodes, and the matches are wrapped from the last backwards so earlier offsets stay valid.
  function markElement(el, find) {
    var nodes = textNodes(el);
    if (!nodes.length) return [];
    var starts = [], joined = "";
    var textOf = function (n) { return n.nodeType === 3 ? n.data : " "; };
    nodes.forEach(function (n) { starts.push(joined.length); joined += textOf(n); });
    var found = find(joined);
    var firsts = [];
    for (var k = found.length - 1; k >= 0; k--) {
      var ms = found[k][0], me = found[k][1], marks = [];
      for (var i = nodes.length - 1; i >= 0; i--) {
        var ns = starts[i], ne = ns + textOf(nodes[i]).length;
        if (ne <= ms || ns >= me || nodes[i].nodeType !== 3) continue;
        marks.unshift(wrapPiece(nodes[i], Math.max(ms, ns) - ns, Math.min(me, ne) - ns));
      }
      if (marks.length) {
        marks[0].__qxParts = marks;
        firsts.unshift(marks[0]);
      }
    }
    return firsts;
  }

  // The element of a unit (an entry's block, or a note), inserting the block when it is not there yet.
  function unitElement(u) {
    var col = area();
    var text = currentText();
    if (!col || !text) return null;
    var n = (text.entries || []).length;
    if (u >= n) return col.querySelectorAll(".footnote-item")[u - n] || null;
    if (typeof __qxEnsureEntry === "function") __qxEnsureEntry(u);
    return __qxBlocks.of(col, u);
  }

  // The first marks of a unit's matches, marking it on first need.
  function marksOf(el) {
    if (!el) return [];
    if (!el.__qxMarks) {
      var firsts = [];
      var parts = el.matches(SEARCHED) ? [el] : el.querySelectorAll(SEARCHED);
      for (var i = 0; i < parts.length; i++) firsts.push.apply(firsts, markElement(parts[i], run.find));
      el.__qxMarks = firsts;
      marked.push(el);
    }
    return el.__qxMarks;
  }

  // Marks the matches of the blocks on screen; runs after a jump and while the reader scrolls.
  function markInView() {
    frame = 0;
    var col = area();
    if (!run || !col || typeof qxBlockAtLine !== "function") return;
    var el = qxBlockAtLine(0);
    var bottom = col.getBoundingClientRect().bottom;
    var units = run.units;
    for (; el; el = __qxBlocks.next(el)) {
      if (el.getBoundingClientRect().top > bottom) break;
      var u = Number(el.getAttribute("data-entry-idx"));
      if (!el.__qxMarks && u < units.length && (u < run.next ? run.hits[u] : run.find(units.at(u)).length)) marksOf(el);
    }
  }

  function onScroll() {
    if (run && !frame) frame = requestAnimationFrame(markInView);
  }

  window.clearTextMatches = function () {
    if (run && run.timer) clearTimeout(run.timer);
    run = null;
    marked.forEach(function (el) {
      var parents = [];
      el.querySelectorAll("mark.text-match").forEach(function (mark) {
        var parent = mark.parentNode;
        while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
        parent.removeChild(mark);
        if (parents.indexOf(parent) < 0) parents.push(parent);
      });
      parents.forEach(function (p) { p.normalize(); });
      el.__qxMarks = null;
    });
    marked = [];
    textMatches = [];
    currentMatchIdx = -1;
  };

  window.updateNavButtons = function () {
    var on = searchMode === "text" && textMatches.length > 0;
    var prev = $("prev-match-btn"), next = $("next-match-btn");
    if (prev) prev.hidden = !on;
    if (next) next.hidden = !on;
  };

  function showCurrent() {
    var match = textMatches[currentMatchIdx];
    if (!match) return;
    var marks = marksOf(unitElement(match.unit));
    var first = marks[Math.min(match.k, marks.length - 1)];
    document.querySelectorAll("mark.text-match.current").forEach(function (m) { m.classList.remove("current"); });
    countLine();
    if (!first) return;
    (first.__qxParts || [first]).forEach(function (m) { m.classList.add("current"); });
    var col = area();
    if (col) __qxJumpTo(first, col, Math.round(col.clientHeight * 0.4));
    else first.scrollIntoView({ block: "center" });
    markInView();
  }

  // Starts a find for `query`; true when it found a match (the first becomes current).
  function find(query) {
    clearTextMatches();
    var text = currentText();
    if (!text || !area()) return false;
    run = { find: matcher(query), units: unitsOf(text), next: 0, hits: {}, timer: null };
    var started = performance.now();
    var done = scan(function () { return textMatches.length > 0; }, Infinity);
    // A short work is counted whole at once, so its count never shows the "+" of a count still running.
    if (!done && textMatches.length) done = scan(function () { return false; }, started + SLICE_MS);
    if (!textMatches.length) {
      run = null;
      return false;
    }
    currentMatchIdx = 0;
    if (!done) countOn();
    showCurrent();
    return true;
  }

  window.performTextSearch = function () {
    var input = $("stephanus-input");
    var q = input ? input.value.trim() : "";
    clearTextMatches();
    if (!q) { message("Enter text to find"); updateNavButtons(); return; }
    if (q.length < 2) { message("Type at least 2 characters"); updateNavButtons(); return; }
    if (!find(q)) message("Not found");
    updateNavButtons();
  };

  window.navMatch = function (step) {
    if (!textMatches.length) return;
    var n = textMatches.length;
    currentMatchIdx = ((currentMatchIdx + step) % n + n) % n;
    showCurrent();
  };

  // qxFindLand(query, n, within): opens the find bar on `query` in the open work and shows its match n (from 0):
  // the nth inside entry `within` (its index, or its block) when given, else the nth of the work, in document
  // order; counts on at once as far as needed; true when that match exists. For landing a hit of the
  // full-text search on exactly the words that were clicked.
  window.qxFindLand = function (query, n, within) {
    var bar = $("stephanus-search-bar");
    if (bar && bar.style.display !== "flex") toggleStephanusSearch();
    setSearchMode("text");
    var input = $("stephanus-input");
    if (input) input.value = String(query || "");
    performTextSearch();
    n = Math.max(0, Math.floor(Number(n) || 0));
    if (!run || !textMatches.length) return false;
    var unit = within == null ? null
      : typeof within === "number" ? within : Number(within.getAttribute && within.getAttribute("data-entry-idx"));
    if (unit != null && !(unit >= 0)) unit = null;
    // Matches come in document order, so it is enough to look at the last one found.
    var reached = unit == null ? function () { return textMatches.length > n; } : function () {
      var last = textMatches[textMatches.length - 1];
      return !!last && (last.unit > unit || (last.unit === unit && last.k >= n));
    };
    if (!reached()) scan(reached, Infinity);
    var at = -1;
    if (unit == null) at = n < textMatches.length ? n : -1;
    else {
      for (var i = textMatches.length - 1; i >= 0 && textMatches[i].unit >= unit; i--) {
        if (textMatches[i].unit === unit && textMatches[i].k === n) { at = i; break; }
      }
    }
    if (at < 0) return false;
    currentMatchIdx = at;
    showCurrent();
    return true;
  };

  function watch() {
    var col = area();
    if (col) col.addEventListener("scroll", onScroll, { passive: true });
  }
  __qxOnBoot("reader/find-text", watch);
})();
