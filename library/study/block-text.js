// SPDX-License-Identifier: GPL-3.0-or-later
/* Passage blocks and their text, the ground that highlights stand on. A block's number is its position among the
   work's passage entries (every entry but a header), taken from the entries themselves, so it does not depend on
   which blocks are rendered; offsets count the block's own text nodes, leaving out the reference label and every
   control a module adds, so they do not depend on styling, joining or the marks already drawn. */
(function () {
  if (!__qxOnce("__qxBlockText")) return;

  var PASSAGE = ".narrative-block, .dialogue-block, .maxim-block";
  // Text inside these never counts: reference labels, controls and boxes added to a block, and foreign-text boxes.
  var SKIP = ".narrative-st, .qx-mark-btn, .qx-note, .block-copy-btn, .block-greek, .qx-steph, .qx-th";
  var numbering = Object.create(null); // work key -> {entries, toBlock: Int32Array, toEntry: []}

  function isPassage(el) { return !!(el && el.nodeType === 1 && el.matches(PASSAGE)); }

  function numberingOf(key) {
    var text = key && window.TEXTS ? TEXTS[key] : null;
    var entries = text && Array.isArray(text.entries) ? text.entries : null;
    if (!entries || !entries.length) return null;
    var n = numbering[key];
    if (n && n.entries === entries) return n;
    var toBlock = new Int32Array(entries.length);
    var toEntry = [];
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i];
      if (e && e.sp === "HDR") { toBlock[i] = -1; continue; }
      toBlock[i] = toEntry.length;
      toEntry.push(i);
    }
    numbering[key] = n = { entries: entries, toBlock: toBlock, toEntry: toEntry };
    return n;
  }

  // The block number of a rendered passage block of work `key`, or -1.
  function numberOf(block, key) {
    var entry = +block.getAttribute("data-entry-idx");
    var n = numberingOf(key);
    if (!n || !(entry >= 0) || entry >= n.toBlock.length) return -1;
    return n.toBlock[entry];
  }

  function entryOf(blockNo, key) {
    var n = numberingOf(key);
    return n && blockNo >= 0 && blockNo < n.toEntry.length ? n.toEntry[blockNo] : -1;
  }

  function elementFor(blockNo, key, root) {
    var entry = entryOf(blockNo, key);
    if (entry < 0) return null;
    var el = (root || document.getElementById("reader-content") || document).querySelector('[data-entry-idx="' + entry + '"]');
    return isPassage(el) ? el : null;
  }

  // Text nodes that count, in document order. A nested element that stands for another entry is not this block's.
  function textNodes(block) {
    var walker = document.createTreeWalker(block, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        if (node.nodeType === 3) return node.data.length ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
        if (node.matches(SKIP) || (node.hasAttribute("data-entry-idx") && node !== block)) return NodeFilter.FILTER_REJECT;
        return NodeFilter.FILTER_SKIP;
      }
    });
    var out = [];
    for (var n = walker.nextNode(); n; n = walker.nextNode()) out.push(n);
    return out;
  }

  function text(block) {
    return textNodes(block).map(function (n) { return n.data; }).join("");
  }

  // Offset in the block text of a DOM position; `fallback` when the position cannot be placed.
  function offsetOf(block, container, offset, fallback) {
    try {
      var nodes = textNodes(block);
      var before = 0;
      for (var i = 0; i < nodes.length; i++) {
        if (nodes[i] === container) return before + Math.min(offset, nodes[i].data.length);
        before += nodes[i].data.length;
      }
      var point = document.createRange();
      point.setStart(container, offset);
      var count = 0;
      for (var j = 0; j < nodes.length; j++) {
        var n = nodes[j];
        if (point.comparePoint(n, n.data.length) <= 0) { count += n.data.length; continue; }
        if (point.comparePoint(n, 0) < 0) count += splitPoint(n, point); // the position lies inside this node
        break;
      }
      return count;
    } catch (e) {
      return fallback;
    }
  }

  // Binary search for the characters of `node` that lie before `point`.
  function splitPoint(node, point) {
    var lo = 0, hi = node.data.length;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (point.comparePoint(node, mid) <= 0) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  // Wraps [start, end) of the block text in highlight spans, one per text node it crosses. Returns false, changing
  // nothing, when the range lies beyond the block's text (the text changed since the mark was made).
  function wrap(block, start, end, colour) {
    var nodes = textNodes(block);
    var total = 0;
    nodes.forEach(function (n) { total += n.data.length; });
    if (!(start >= 0 && end > start && end <= total)) return false;
    var pos = 0;
    nodes.forEach(function (node) {
      var len = node.data.length, from = pos, to = pos + len;
      pos = to;
      if (to <= start || from >= end) return;
      var target = node;
      var a = Math.max(start, from) - from, b = Math.min(end, to) - from;
      if (b < len) target.splitText(b);
      if (a > 0) target = target.splitText(a);
      var span = document.createElement("span");
      span.className = "qx-rh qx-rh-" + colour;
      span.setAttribute("data-rs", start);
      span.setAttribute("data-re", end);
      span.setAttribute("data-rc", colour);
      target.parentNode.insertBefore(span, target);
      span.appendChild(target);
    });
    return true;
  }

  function unwrapAll(block) {
    var spans = block.querySelectorAll(".qx-rh");
    if (!spans.length) return;
    var parents = [];
    spans.forEach(function (span) {
      var parent = span.parentNode;
      while (span.firstChild) parent.insertBefore(span.firstChild, span);
      parent.removeChild(span);
      if (parents.indexOf(parent) < 0) parents.push(parent);
    });
    parents.forEach(function (p) { p.normalize(); });
  }

  // The passage as it reads: its text element's words, one line per line of the source.
  function readingText(block) {
    var el = block.querySelector(".speech-text, .narrative-text, .maxim-english") || block;
    return __qxPassageText.lines(el, SKIP);
  }

  // Block-text offsets at which a line break (<br>) stands.
  function breaks(block) {
    var walker = document.createTreeWalker(block, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        if (node.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
        if (node.matches(SKIP) || (node.hasAttribute("data-entry-idx") && node !== block)) return NodeFilter.FILTER_REJECT;
        return node.nodeName === "BR" ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
      }
    });
    var out = [], at = 0;
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === 3) at += n.data.length; else out.push(at);
    }
    return out;
  }

  // The block text from `start` to `end` with its lines: a <br> inside the span becomes "\n".
  function lineSlice(block, start, end) {
    var all = text(block), out = "", from = start;
    breaks(block).forEach(function (b) {
      if (b <= from || b >= end) return;
      out += all.slice(from, b) + "\n";
      from = b;
    });
    return __qxPassageText.tidy(out + all.slice(from, end));
  }

  // The block's reference label; a block whose label is not repeated on screen (its predecessor shows the same one)
  // still has it in its entry.
  function reference(block, key) {
    var els = block.querySelectorAll("[data-st]");
    for (var i = 0; i < els.length; i++) {
      if (!els[i].classList.contains("qx-steph")) return els[i].getAttribute("data-st") || "";
    }
    var n = numberingOf(key);
    var e = n ? n.entries[+block.getAttribute("data-entry-idx")] : null;
    var st = e && typeof e.st === "string" ? e.st : "";
    return st === "?" || st === "—" ? "" : st;
  }

  // An entry's markup as plain text, on one line.
  function plain(html) {
    scratch.innerHTML = String(html || "").replace(/<br\s*\/?>/gi, " ");
    var t = __qxPassageText.oneLine(scratch.content.textContent);
    scratch.innerHTML = "";
    return t;
  }

  // A journal entry's dateline: a first line wholly in italics that names a year ("Clark, May 15, 1804").
  var DATELINE = /^\s*<i>([^<]*\b1[5-9]\d\d\b[^<]*)<\/i>\s*<br\s*\/?>/i;

  // The nearest place above entry `entry` that a reader can find by eye: the entry's own dateline or the last one
  // before it, or the last heading before it (a paper, chapter, letter or month), whichever is nearer; a heading is
  // named up to its first colon ("Federalist No. 10"). "" when there is none.
  function heading(key, entry) {
    var n = numberingOf(key);
    if (!n || !(entry >= 0)) return "";
    for (var i = Math.min(entry, n.entries.length - 1); i >= 0; i--) {
      var e = n.entries[i] || {};
      if (e.sp === "HDR") return plain(e.t).split(": ")[0];
      var date = DATELINE.exec(e.t || "");
      if (date) return plain(date[1]);
    }
    return "";
  }

  // Length of a passage's text from its entry, without rendering it (for checking imported offsets): null when the
  // work is not loaded, -1 when it has no such passage.
  var scratch = document.createElement("template");
  function lengthOf(key, blockNo) {
    var n = numberingOf(key);
    if (!n) return null;
    if (!(blockNo >= 0 && blockNo < n.toEntry.length)) return -1;
    scratch.innerHTML = (n.entries[n.toEntry[blockNo]] || {}).t || "";
    var length = scratch.content.textContent.length;
    scratch.innerHTML = "";
    return length;
  }

  window.__qxBlockText = {
    PASSAGE: PASSAGE,
    isPassage: isPassage,
    numberOf: numberOf,
    entryOf: entryOf,
    elementFor: elementFor,
    textNodes: textNodes,
    text: text,
    offsetOf: offsetOf,
    wrap: wrap,
    unwrapAll: unwrapAll,
    readingText: readingText,
    lineSlice: lineSlice,
    reference: reference,
    heading: heading,
    // The place of a passage block: its reference label, else the nearest heading; `heading` is set for the latter.
    placeOf: function (block, key) {
      var st = reference(block, key);
      return { st: st, heading: st ? "" : heading(key, +block.getAttribute("data-entry-idx")) };
    },
    lengthOf: lengthOf
  };
})();
