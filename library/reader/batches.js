/* Inserting a work's blocks in batches: first a window around the entry the reader opens at, so the text shows at
   once even in the largest works, then the rest in short idle slices, and at once when something needs blocks that
   are not there yet (find, a jump, a bookmark). Once inserted, a block and its text stay as they are until the next
   work is rendered; modules that decorate blocks hear of every batch through qxOnBlocks. */
(function () {
  var BEFORE = 40; // entries inserted above the opening entry
  var AFTER = 160; // and from it on
  var STEP = 60; // entries per idle insertion
  var SLICE_MS = 8; // work per idle slice, so typing and scrolling stay smooth
  // Longer works lay out only the blocks near the view (reader.css); laying out a whole column of thousands of
  // paragraphs costs seconds at every open and zoom step. Shorter ones are laid out whole, offsets exact.
  var LONG = 400;
  var job = null; // the work being filled in: {content, text, n, lo, hi, perLine, first, last, timer}
  var listeners = [];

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

  function block(ei) { return job.content.querySelector(':scope > [data-entry-idx="' + ei + '"]'); }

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
    var from = job.hi;
    job.last.insertAdjacentHTML("afterend", buildReader(job.text, from, to, job.perLine));
    job.hi = to;
    job.last = block(to - 1) || job.last;
    if (to === job.n) job.content.insertAdjacentHTML("beforeend", __qxNotesHtml(job.text));
    notify(from, to);
  }

  // Blocks inserted above the view push it down; the block at the top is put back where it stood.
  function prepend(from) {
    from = Math.max(0, from);
    if (from >= job.lo) return;
    var to = job.lo;
    var content = job.content;
    var anchor = typeof qxBlockAtLine === "function" ? qxBlockAtLine(0) : null;
    var before = anchor ? anchor.getBoundingClientRect().top : 0;
    job.first.insertAdjacentHTML("beforebegin", buildReader(job.text, from, to, job.perLine));
    job.lo = from;
    job.first = block(from) || job.first;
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
      if (job.hi < job.n) append(job.hi + STEP);
      else prepend(job.lo - STEP);
    }
    if (job.hi < job.n || job.lo > 0) schedule();
    else job = null;
  }

  function schedule() {
    if (job.timer) return;
    job.timer = setTimeout(slice, 16);
  }

  // Renders a work into the reading area: the title page and the blocks around entry `at`; the rest follows.
  window.__qxRenderBlocks = function (content, text, at) {
    stop();
    var n = (text.entries || []).length;
    at = Math.min(Math.max(0, at || 0), Math.max(0, n - 1));
    var lo = Math.max(0, at - BEFORE), hi = Math.min(n, at + AFTER);
    var perLine = perLineOf(content);
    content.classList.toggle("qx-long", n > LONG);
    content.innerHTML = __qxTitlePageHtml(text) + buildReader(text, lo, hi, perLine) + (hi === n ? __qxNotesHtml(text) : "");
    var title = content.firstElementChild;
    if (!title || lo === hi) return;
    job = { content: content, text: text, n: n, lo: lo, hi: hi, perLine: perLine, timer: null };
    job.first = title.nextElementSibling;
    job.last = block(hi - 1);
    notify(lo, hi);
    if (lo > 0 || hi < n) schedule();
    else job = null;
  };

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
})();
