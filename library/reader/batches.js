// SPDX-License-Identifier: GPL-3.0-or-later
/* Inserting a work's blocks in batches: first a window around the entry the reader opens at, so the text shows at
   once even in the largest works, then the rest in short idle slices, and at once when something needs blocks that
   are not there yet (find, a jump, a bookmark). Once inserted, a block and its text stay as they are until the next
   work is rendered; modules that decorate blocks hear of every batch through qxOnBlocks. */
(function () {
  var BEFORE = 40; // entries inserted above the opening entry
  var AFTER = 160; // and from it on
  // A chunk of the column is laid out whole as it comes near the view, within one frame: it ends after about
  // CHUNK_CHARS characters of text (a few screens), or after CHUNK entries of little text.
  var CHUNK = 48;
  var CHUNK_CHARS = 6000;
  var SLICE_MS = 8; // work per idle slice, so typing and scrolling stay smooth
  // Longer works lay out only the chunks near the view (reader.css); laying out a whole column of thousands of
  // paragraphs costs seconds at every open and zoom step. Shorter ones are laid out whole, offsets exact.
  var LONG = 400;
  var job = null; // the work being filled in: {content, text, starts, n, lo, hi, perLine, first, last, timer}
  var listeners = [];
  var startsOf = new WeakMap(); // entries list -> the entry each chunk starts at, and the count of entries
  var build = __qxReaderUtil; // the markup of entries, chunks, the title page and the notes (build.js)

  // qxOnBlocks(callback): callback(from, to) runs after the blocks of entries from..to-1 are inserted, for the
  // first window and for every later batch, in insertion order (a batch may lie before or after earlier ones).
  window.qxOnBlocks = function (callback) {
    if (typeof callback === "function") listeners.push(callback);
  };

  function notify(from, to) {
    listeners.forEach(function (cb) { __qxGuard(function () { cb(from, to); }); });
  }

  // Characters on one line of the column, for the sizes blocks hold before they are laid out.
  function perLineOf(content) {
    var style = getComputedStyle(content);
    var font = parseFloat(style.fontSize) || 17;
    var width = content.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
    return Math.max(20, Math.floor(width / (font * 0.47)));
  }

  // Where chunks start. A chunk boundary never parts two pieces of a paragraph that the reader joins, and falls where
  // the margins of the blocks on either side come out as in one column although a laid-out-apart chunk keeps its
  // margins to itself: after a plain paragraph (no margin), or after a block of lines (a dated journal entry, a
  // letter) before a paragraph, lines or a header, which give up the shared part of their top margin
  // (qx-after-lines). A chunk also ends before an entry that would make it far longer than the rest, so that no
  // chunk costs much more than a frame to lay out as it comes near the view; only a long run with no such place
  // takes any place that parts no paragraph.
  function boundaryBefore(prev, next, noSpeakerLabels) {
    var before = build.entryKind(prev, noSpeakerLabels), after = build.entryKind(next, noSpeakerLabels);
    if (before === "paragraph") return true;
    return before === "lines" && /^(paragraph|lines|picture|header)$/.test(after);
  }

  function chunkStarts(text) {
    var entries = text.entries || [];
    if (startsOf.has(entries)) return startsOf.get(entries);
    var R = window.__qxFlowRules;
    var cont = R && typeof R.continuations === "function" ? R.continuations(entries, text.noSpeakerLabels, text.keepParagraphs) : [];
    var size = function (i) { return String((entries[i] && entries[i].t) || "").length; };
    var starts = [0];
    var last = 0, chars = 0;
    for (var i = 1; i < entries.length; i++) {
      chars += size(i - 1);
      var full = i - last >= CHUNK || chars >= CHUNK_CHARS || chars + size(i) > 2 * CHUNK_CHARS;
      if (!full || cont[i]) continue;
      if (boundaryBefore(entries[i - 1], entries[i], text.noSpeakerLabels) || i - last >= 4 * CHUNK) {
        starts.push(i);
        last = i;
        chars = 0;
      }
    }
    starts.push(entries.length);
    startsOf.set(entries, starts);
    return starts;
  }

  // The start of the chunk holding entry ei, and the end of the chunk holding entry ei (its last entry + 1).
  function chunkIndex(starts, ei) { return __qxU.spanAt(starts, ei); }
  function startOf(starts, ei) { return starts[chunkIndex(starts, ei)]; }
  function endOf(starts, ei) { return starts[chunkIndex(starts, ei) + 1]; }

  function chunksHtml(from, to) {
    var html = "";
    var starts = job.starts;
    for (var c = chunkIndex(starts, from); starts[c] < to; c++) html += build.chunkHtml(job.text, starts[c], starts[c + 1], job.perLine);
    return html;
  }

  function chunk(from) { return job.content.querySelector(':scope > .qx-chunk[data-from="' + from + '"]'); }

  function stop() {
    if (job && job.timer) clearTimeout(job.timer);
    job = null;
  }

  function live() {
    if (job && !job.first.isConnected) stop();
    return !!job;
  }

  function append(to) {
    to = Math.min(job.n, to);
    if (to <= job.hi) return;
    to = endOf(job.starts, to - 1);
    var from = job.hi;
    job.last.insertAdjacentHTML("afterend", chunksHtml(from, to));
    job.hi = to;
    job.last = chunk(startOf(job.starts, to - 1)) || job.last;
    if (to === job.n) job.content.insertAdjacentHTML("beforeend", build.notesHtml(job.text));
    notify(from, to);
  }

  // Blocks inserted above the view push it down; the block at the top is put back where it stood.
  function prepend(from) {
    from = Math.max(0, from);
    if (from >= job.lo) return;
    from = startOf(job.starts, from);
    var to = job.lo;
    var content = job.content;
    var anchor = typeof qxBlockAtLine === "function" ? qxBlockAtLine(0) : null;
    var before = anchor ? anchor.getBoundingClientRect().top : 0;
    job.first.insertAdjacentHTML("beforebegin", chunksHtml(from, to));
    job.lo = from;
    job.first = chunk(from) || job.first;
    if (anchor) {
      var shift = anchor.getBoundingClientRect().top - before;
      if (Math.abs(shift) > 0.5) content.scrollTop += shift;
    }
    notify(from, to);
  }

  function slice() {
    job.timer = null;
    if (!live()) return;
    var t0 = performance.now();
    while (performance.now() - t0 < SLICE_MS && (job.hi < job.n || job.lo > 0)) {
      if (job.hi < job.n) append(job.hi + 1);
      else prepend(job.lo - 1);
    }
    if (job.hi < job.n || job.lo > 0) schedule();
    else job = null;
  }

  function schedule() {
    if (job.timer) return;
    job.timer = setTimeout(slice, 16);
  }

  // Renders a work into the reading area: the title page and the chunks around entry `at`; the rest follows.
  function renderBlocks(content, text, at) {
    stop();
    var n = (text.entries || []).length;
    var starts = chunkStarts(text);
    at = Math.min(Math.max(0, at || 0), Math.max(0, n - 1));
    var perLine = perLineOf(content);
    content.classList.toggle("qx-long", n > LONG);
    if (!n) {
      content.innerHTML = build.titlePageHtml(text) + build.notesHtml(text);
      return;
    }
    var lo = startOf(starts, Math.max(0, at - BEFORE)), hi = endOf(starts, Math.min(n - 1, at + AFTER - 1));
    job = { content: content, text: text, starts: starts, n: n, lo: lo, hi: hi, perLine: perLine, timer: null };
    content.innerHTML = build.titlePageHtml(text) + chunksHtml(lo, hi) + (hi === n ? build.notesHtml(text) : "");
    job.first = chunk(lo);
    job.last = chunk(startOf(starts, hi - 1));
    notify(lo, hi);
    if (lo > 0 || hi < n) schedule();
    else job = null;
  }

  // Makes sure entry ei has its block, with a screenful or more around it.
  window.__qxEnsureEntry = function (ei) {
    if (!live()) return;
    if (ei >= job.hi) append(ei + 1 + BEFORE);
    if (ei < job.lo) prepend(ei - BEFORE);
  };

  // Inserts every block still missing, for those who read the whole text at once.
  window.__qxEnsureAll = function () {
    if (!live()) return;
    append(job.n);
    prepend(0);
    stop();
  };

  /* ---- Finding blocks in the column: every block stands in a chunk, the chunks one under the other. ---- */

  function chunksOf(col) { return col.querySelectorAll(":scope > .qx-chunk"); }
  function shown(el) { return !el.classList.contains("qx-void"); }

  // The block of entry ei, or null when it is not in the column (yet).
  function blockOf(col, ei) {
    return col ? col.querySelector(':scope > .qx-chunk > [data-entry-idx="' + Number(ei) + '"]') : null;
  }

  // Whether any block of the work is in the column.
  function hasBlocks(col) { return !!(col && col.querySelector(":scope > .qx-chunk > [data-entry-idx]")); }

  // The block after (before) el in the column's order, across chunks; null at the end (start).
  function nextBlock(el) {
    if (el.nextElementSibling) return el.nextElementSibling;
    for (var c = el.parentNode.nextElementSibling; c && c.classList.contains("qx-chunk"); c = c.nextElementSibling) {
      if (c.firstElementChild) return c.firstElementChild;
    }
    return null;
  }
  function prevBlock(el) {
    if (el.previousElementSibling) return el.previousElementSibling;
    for (var c = el.parentNode.previousElementSibling; c && c.classList.contains("qx-chunk"); c = c.previousElementSibling) {
      if (c.lastElementChild) return c.lastElementChild;
    }
    return null;
  }

  // Halving over items ordered top to bottom: the index of the first for which test(item) holds, when test is
  // false for a run of items and true for all after it. With `skipHidden`, hidden blocks (no box, so no place)
  // are passed over: the answer is then an index such that the first shown block from it on passes the test.
  function firstPassing(list, test, skipHidden) {
    var lo = 0, hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      var at = mid;
      while (skipHidden && at < hi && !shown(list[at])) at++;
      if (at === hi) { hi = mid; continue; }
      if (test(list[at])) hi = mid; else lo = at + 1;
    }
    return lo;
  }

  // The first shown block whose bottom edge lies below the viewport line y (px), else the last shown block.
  // Chunks are searched first, by their own boxes, so the blocks of chunks away from the view are not laid out.
  function firstBlockBelow(col, y) {
    var chunks = chunksOf(col);
    var below = function (el) { return el.getBoundingClientRect().bottom > y; };
    for (var c = firstPassing(chunks, below, false); c < chunks.length; c++) {
      var els = chunks[c].children;
      for (var i = firstPassing(els, below, true); i < els.length; i++) if (shown(els[i])) return els[i];
    }
    return lastShown(chunks, chunks.length - 1);
  }

  // The last shown block whose top edge lies at or above the viewport line y (px), or null.
  function lastBlockAbove(col, y) {
    var chunks = chunksOf(col);
    var below = function (el) { return el.getBoundingClientRect().top > y; };
    var c = firstPassing(chunks, below, false) - 1;
    if (c < 0) return null;
    var els = chunks[c].children;
    for (var i = firstPassing(els, below, true) - 1; i >= 0; i--) if (shown(els[i])) return els[i];
    return lastShown(chunks, c - 1);
  }

  function lastShown(chunks, c) {
    for (; c >= 0; c--) {
      var els = chunks[c].children;
      for (var i = els.length - 1; i >= 0; i--) if (shown(els[i])) return els[i];
    }
    return null;
  }

  // The blocks in the reading column, for the reader's other modules.
  window.__qxBlocks = {
    render: renderBlocks,
    of: blockOf,
    has: hasBlocks,
    next: nextBlock,
    prev: prevBlock,
    firstBelow: firstBlockBelow,
    lastAbove: lastBlockAbove
  };
})();
