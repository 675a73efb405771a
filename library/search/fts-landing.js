// SPDX-License-Identifier: GPL-3.0-or-later
/* Opening a full-text result on exactly the words that were clicked: the result's entry and the words
   its snippet opens on are carried into the reader, whose find bar makes that occurrence current.
   Landing waits for the work to be rendered however long that takes; leaving the work, or its failing to load, ends
   the wait. */
(function () {
  'use strict';
  if (!__qxOnce('__qxFtsLanding')) return;
  var core = window.__qxSearchCore;
  var latest = 0;

  function $(id) { return document.getElementById(id); }

  // The words to hand to the find bar (as the text has them: "piñon" for pinon, "freedom" for free*)
  // and which of their matches inside the entry is the hit. Null when the entry is not there.
  function target(r, query, wholeWords) {
    var text = (window.TEXTS || {})[r.transKey];
    var entry = text && text.entries && text.entries[r.entry];
    if (!entry || typeof entry.t !== 'string') return null;
    var stripped = core.stripEntry(entry.t);
    var hit = core.landingHit(stripped, core.parseQuery(query), wholeWords);
    if (!hit) return null;
    // The find bar matches as core.findAll does, so counting its matches before the hit gives the hit's number.
    var words = stripped.slice(hit.start, hit.end);
    var nth = core.findAll(stripped, words).filter(function (r) { return r[0] < hit.start; }).length;
    return { words: words, nth: nth };
  }

  function readerOn(work) {
    var view = $('reader-view');
    var cur = window.currentDialogue;
    return !!(view && view.classList.contains('open') && cur && cur.key === work.key);
  }

  function showBar() {
    var bar = $('stephanus-search-bar');
    if (!bar) return false;
    if (bar.style.display !== 'flex') bar.style.display = 'flex';
    var toggle = $('search-toggle-btn');
    if (toggle) toggle.classList.add('active');
    return true;
  }

  function jumpToReference(ref) {
    if (typeof setSearchMode === 'function') setSearchMode('stephanus');
    var input = $('stephanus-input');
    if (input) input.value = ref;
    if (typeof jumpToStephanus === 'function') jumpToStephanus();
  }

  function landIn(r, query, wholeWords, block) {
    if (!showBar()) return;
    if (r.lang === 'grc' && r.ref) { jumpToReference(r.ref); return; }
    if (typeof setSearchMode === 'function') setSearchMode('text');
    var aim = target(r, query, wholeWords);
    var found = false;
    if (aim && typeof qxFindLand === 'function') found = qxFindLand(aim.words, aim.nth, r.entry != null ? Number(r.entry) : block);
    else {
      var input = $('stephanus-input');
      if (input) input.value = query;
      if (typeof performTextSearch === 'function') performTextSearch();
      found = !!(window.textMatches && textMatches.length);
    }
    if (!found && r.ref) jumpToReference(r.ref);
  }

  /* Called right after the reader was asked to open `work` for result `r` of `query`. */
  window.__qxFtsLand = function (r, work, query, wholeWords) {
    var mine = ++latest;
    var input = $('stephanus-input');
    if (input) input.value = query; // until the words themselves are known
    // However long the work takes to render; a later landing, leaving the work or its load failing ends the wait.
    var failed = false;
    loadBook(work.key).catch(function () { failed = true; });
    __qxRetry(function () {
      if (failed || mine !== latest || !readerOn(work)) return true;
      var block = r.entry != null ? document.querySelector('#reader-content [data-entry-idx="' + r.entry + '"]') : null;
      if (!block && !document.querySelector('#reader-content .speech-text, #reader-content .narrative-text')) return false;
      try { landIn(r, query, wholeWords, block); } catch (e) { console.warn('[qx] full-text landing', e); }
      return true;
    }, 50, Infinity);
  };
})();
