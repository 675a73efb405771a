// SPDX-License-Identifier: GPL-3.0-or-later
/* The library under the reader: while a work is open the page itself stands still (reader.css), so only the
   reading area scrolls; a wheel turned over the window's margins beside the column turns the text, as over a
   page; and on closing, the library is back at the offset it was left at. */
(function () {
  var left = null; // the library's scroll offset when the reader opened over it

  function $(id) { return document.getElementById(id); }
  function readerOpen() { var v = $("reader-view"); return !!(v && v.classList.contains("open")); }

  __qxWrap("openReader", function (kept) {
    return function () {
      if (!readerOpen()) left = window.scrollY;
      return kept.apply(this, arguments);
    };
  }, "library-under");

  __qxWrap("closeReader", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(function () {
        if (left === null) return;
        var y = left;
        left = null;
        // Once more after the page scrolls again and has its width back (its scroll bar returns).
        window.scrollTo(0, y);
        requestAnimationFrame(function () { if (!readerOpen()) window.scrollTo(0, y); });
      });
      return r;
    };
  }, "library-under");

  // Beside the column the pointer is over the page itself (the library under the reader takes no pointer).
  function overMargin(target) {
    return target === document.body || target === document.documentElement ||
      !!(target && target.closest && target.closest("#library-view"));
  }

  function onWheel(e) {
    var col = $("reader-content");
    if (e.defaultPrevented || e.ctrlKey || !col || !readerOpen() || !overMargin(e.target)) return;
    e.preventDefault();
    var unit = e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? col.clientHeight : 1;
    col.scrollTop += e.deltaY * unit;
  }

  window.addEventListener("wheel", onWheel, { passive: false });
})();
