// SPDX-License-Identifier: GPL-3.0-or-later
/* Reading progress: one record per work in "dovrel_progress", saved 800 ms after scrolling
   pauses (which also moves the route's anchor), and the most recently read work. */
(function () {
  var KEY = "dovrel_progress";
  var scrollSaveTimer = null; // the one pending save

  function area() { return document.getElementById("reader-content"); }

  // A stored progress record as the reader uses it; undefined for a wrong one, which stays stored but unseen.
  function progressRecord(value) {
    var ok = value && typeof value === "object" && typeof value.scrollTop === "number" && isFinite(value.scrollTop);
    return ok ? value : undefined;
  }

  window.getProgress = function () { return __qxStore.getMap(KEY, progressRecord); };

  window.saveProgress = function (store) { return __qxStore.setMap(KEY, store, progressRecord); };

  // The reference in force at the block crossing the line 60 px below the reading area's top. Read from the
  // entries, so blocks far above the view need no layout.
  window.nearestStephanusAt = function () {
    var el = typeof qxBlockAtLine === "function" ? qxBlockAtLine(60) : null;
    return el ? __qxReaderUtil.labelAt(Number(el.getAttribute("data-entry-idx"))) : null;
  };

  // The entry-based place (ei, eo) beside the offset, when the reading area shows this work; the offset stays for
  // older readers of the store.
  function withPlace(rec, key) {
    var work = window.currentDialogue;
    var place = work && work.key === key && typeof qxReadingPlace === "function" ? qxReadingPlace() : null;
    if (place) { rec.ei = place.ei; rec.eo = place.eo; }
    return rec;
  }

  // The offset this page last recorded for each work: a reader that has not moved since records nothing, so a tab
  // left open on a work never writes its old place over the newer one another tab recorded.
  var recorded = Object.create(null);

  window.recordProgress = function (key, scrollTop) {
    if (!key || scrollTop === null || scrollTop === undefined) return;
    var store = getProgress();
    var has = Object.prototype.hasOwnProperty.call(store, key);
    if (scrollTop < 40 && !has) return;
    if (has && key in recorded && Math.abs(recorded[key] - scrollTop) < 1) return;
    var pct = null;
    try {
      var col = area();
      var range = col.scrollHeight - col.clientHeight;
      if (range > 200) pct = Math.min(100, Math.max(0, Math.round(100 * scrollTop / range)));
    } catch (e) { pct = null; }
    var st = null;
    try { st = nearestStephanusAt(scrollTop); } catch (e) { st = null; }
    store[key] = withPlace({ scrollTop: scrollTop, st: st, ts: Date.now(), pct: pct }, key);
    recorded[key] = scrollTop;
    saveProgress(store);
  };

  // A work opens at its stored place: that counts as recorded by this page, until the reader moves from it.
  // (The reader is defined after this file: the wrapper joins it at the start.)
  __qxOnBoot("reader/progress", function () {
    __qxWrap("openReader", function (kept, guard) {
      return function (work) {
        guard(function () {
          var rec = work && work.key ? getProgress()[work.key] : null;
          if (rec) recorded[work.key] = rec.scrollTop;
        });
        return kept.apply(this, arguments);
      };
    }, "progress");
  });

  window.getLastRead = function () {
    var store = getProgress();
    var best = null, bestKey = null;
    Object.keys(store).forEach(function (k) {
      var rec = store[k];
      if (!rec || typeof rec !== "object") return;
      if (!best || (rec.ts || 0) > (best.ts || 0)) { best = rec; bestKey = k; }
    });
    return best ? Object.assign({}, best, { key: bestKey }) : null;
  };

  window.onReaderScroll = function () {
    var work = window.currentDialogue;
    if (!work || !work.key) return;
    if (window.searchMode === "sections" && typeof updateCurrentSectionChip === "function") updateCurrentSectionChip();
    clearTimeout(scrollSaveTimer);
    scrollSaveTimer = setTimeout(function () {
      scrollSaveTimer = null;
      var col = area();
      var cur = window.currentDialogue;
      if (!col || !cur || !cur.key) return;
      recordProgress(cur.key, col.scrollTop);
      qxUpdateUrl(true);
    }, 800);
  };

  window.cancelProgressSave = function () {
    clearTimeout(scrollSaveTimer);
    scrollSaveTimer = null;
  };

  // Leaving or reloading the page inside the 800 ms pause still keeps the exact place.
  window.addEventListener("pagehide", function () {
    var col = area();
    var work = window.currentDialogue;
    if (col && work && work.key && scrollSaveTimer) {
      clearTimeout(scrollSaveTimer);
      scrollSaveTimer = null;
      recordProgress(work.key, col.scrollTop);
    }
  });
})();
