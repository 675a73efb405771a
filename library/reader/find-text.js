/* Find in text: every occurrence of the query in the work's paragraphs, headers and notes is
   marked, a match that runs across italics or a note reference counting once; ↑ ↓ and Enter
   move through them cyclically, the current one held at 40 % of the view. */
var textMatches = [];
var currentMatchIdx = -1;

(function () {
  var SEARCHED = ".speech-text, .narrative-text, .footnote-item, .section-header-text";

  function $(id) { return document.getElementById(id); }
  function message(text) { var m = $("st-result-msg"); if (m) m.textContent = text; }

  function pattern(query) {
    var escaped = query.replace(/[.*+?^${}()|[\]\\\/-]/g, "\\$&").replace(/\s+/g, "\\s+");
    if (window.__qxSearchCore) escaped = __qxSearchCore.quotePattern(escaped);
    return new RegExp(escaped, "gi");
  }

  function textNodes(el) {
    var nodes = [];
    var walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT, {
      acceptNode: function (n) {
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

  // Marks the matches of one element; returns the first mark of each, in document order.
  function markElement(el, re) {
    var nodes = textNodes(el);
    if (!nodes.length) return [];
    var starts = [], joined = "";
    nodes.forEach(function (n) { starts.push(joined.length); joined += n.data; });
    var found = [], m;
    re.lastIndex = 0;
    while ((m = re.exec(joined))) {
      if (!m[0].length) { re.lastIndex++; continue; }
      found.push([m.index, m.index + m[0].length]);
    }
    var firsts = [];
    for (var k = found.length - 1; k >= 0; k--) {
      var ms = found[k][0], me = found[k][1], marks = [];
      for (var i = nodes.length - 1; i >= 0; i--) {
        var ns = starts[i], ne = ns + nodes[i].data.length;
        if (ne <= ms || ns >= me) continue;
        marks.unshift(wrapPiece(nodes[i], Math.max(ms, ns) - ns, Math.min(me, ne) - ns));
      }
      if (marks.length) {
        marks[0].__qxParts = marks;
        firsts.unshift(marks[0]);
      }
    }
    return firsts;
  }

  window.clearTextMatches = function () {
    var parents = [];
    document.querySelectorAll("mark.text-match").forEach(function (mark) {
      var parent = mark.parentNode;
      if (!parent) return;
      while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
      parent.removeChild(mark);
      if (parents.indexOf(parent) < 0) parents.push(parent);
    });
    parents.forEach(function (p) { p.normalize(); });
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
    var first = textMatches[currentMatchIdx];
    if (!first) return;
    document.querySelectorAll("mark.text-match.current").forEach(function (m) { m.classList.remove("current"); });
    (first.__qxParts || [first]).forEach(function (m) { m.classList.add("current"); });
    var col = $("reader-content");
    var idx = currentMatchIdx;
    var place = function () {
      if (textMatches[currentMatchIdx] !== first || currentMatchIdx !== idx) return;
      if (col) __qxJumpTo(first, col, Math.round(col.clientHeight * 0.4));
      else first.scrollIntoView({ block: "center" });
    };
    place();
    [120, 300, 600].forEach(function (ms) { setTimeout(place, ms); });
    message(currentMatchIdx + 1 + " of " + textMatches.length);
  }

  window.performTextSearch = function () {
    clearTextMatches();
    var input = $("stephanus-input");
    var q = input ? input.value.trim() : "";
    if (!q) { message("Enter text to find"); updateNavButtons(); return; }
    if (q.length < 2) { message("Type at least 2 characters"); updateNavButtons(); return; }
    var col = $("reader-content");
    var re = pattern(q);
    var found = [];
    if (col) col.querySelectorAll(SEARCHED).forEach(function (el) { found.push.apply(found, markElement(el, re)); });
    textMatches = found;
    if (!found.length) { message("Not found"); updateNavButtons(); return; }
    currentMatchIdx = 0;
    showCurrent();
    updateNavButtons();
  };

  window.navMatch = function (step) {
    if (!textMatches.length) return;
    var n = textMatches.length;
    currentMatchIdx = ((currentMatchIdx + step) % n + n) % n;
    showCurrent();
  };

  /* Landing from elsewhere (a full-text result): find `query` as the find bar does, then make its
     `nth` match (from 0) current: the nth inside `within` when given, else of the whole work.
     Returns false, leaving the first match current, when there is no such match. */
  window.qxFindLand = function (query, nth, within) {
    var input = $("stephanus-input");
    if (input) input.value = query;
    performTextSearch();
    var pool = within ? textMatches.filter(function (m) { return within.contains(m); }) : textMatches;
    var target = pool[nth];
    if (!target) return false;
    currentMatchIdx = textMatches.indexOf(target);
    showCurrent();
    return true;
  };
})();
