// SPDX-License-Identifier: GPL-3.0-or-later
// Small shared helpers: the current work's key and HTML escaping (window.__qxU), and the shared state records.
(function () {
  // The work record last passed to openReader; kept after the reader closes.
  if (!('__qxCurrent' in window)) window.__qxCurrent = null;
  if (!Array.isArray(window.__qxBootHooks)) window.__qxBootHooks = [];
  window.__qxBooted = false;

  function keyOf(work) {
    if (!work) return null;
    return work.key || work.en || null;
  }

  var ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

  window.__qxU = {
    curKey: function () {
      return keyOf(window.__qxCurrent) || keyOf(window.currentDialogue) || null;
    },
    esc: function (value) {
      if (value === null || value === undefined) return '';
      return String(value).replace(/[&<>"]/g, function (c) { return ENTITIES[c]; });
    },
    // An element with a class and, when given, its text (never markup).
    el: function (tag, cls, text) {
      var e = document.createElement(tag);
      if (cls) e.className = cls;
      if (text !== undefined && text !== null) e.textContent = text;
      return e;
    },
    // In ascending span starts (the last value ends the last span), the span holding pos: the last start at or
    // before it.
    spanAt: function (starts, pos) {
      var lo = 0, hi = starts.length - 2;
      while (lo < hi) {
        var mid = (lo + hi + 1) >> 1;
        if (starts[mid] <= pos) lo = mid; else hi = mid - 1;
      }
      return lo;
    },
    // "1 note", "2 notes": a count and its noun, singular for one only.
    plural: function (n, noun) { return n + ' ' + noun + (n === 1 ? '' : 's'); }
  };
})();
