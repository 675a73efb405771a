// SPDX-License-Identifier: GPL-3.0-or-later
/* Loading a work's book file on intent, before the reader asks for it: a pointer resting on a work's card, chip or
   search result, a press or keyboard focus on one, the detail sheet opening, and the work to continue once the home
   is idle. The loader fetches each book once and keeps it, so the open that follows renders at once. */
(function () {
  if (!__qxOnce("__qxBookPreload")) return;
  var HOVER_MS = 120; // a pointer passing over the grid on its way elsewhere loads nothing

  function wanted(key) {
    var text = key && window.TEXTS ? TEXTS[key] : null;
    return !!text && !(Array.isArray(text.entries) && text.entries.length) && typeof loadBook === "function";
  }

  function preload(key) {
    if (wanted(key)) loadBook(key).catch(function () { /* the reader reports it when the work is opened */ });
  }

  // The work an element stands for: a card or result with data-key, a single-work author's chip, a route link.
  function keyOf(target) {
    var el = target && target.closest ? target : null;
    if (!el) return null;
    var keyed = el.closest(".card[data-key], .qx-fav-card[data-key], .ft-result[data-key], .detail-cover[data-key]");
    if (keyed) return keyed.getAttribute("data-key");
    var chip = el.closest(".qx-author-chip[data-author-group]");
    if (chip) return __qxHomeUtil.singleWorkOf(chip.getAttribute("data-author-group"));
    var link = el.closest('a[href^="#/read/"]');
    if (link) {
      try { return decodeURIComponent(link.getAttribute("href").slice(7).split("/")[0]); } catch (e) { return null; }
    }
    return null;
  }

  var hoverTimer = null;
  document.addEventListener("pointerover", function (e) {
    if (e.pointerType !== "mouse") return;
    clearTimeout(hoverTimer);
    var key = keyOf(e.target);
    if (wanted(key)) hoverTimer = setTimeout(function () { preload(key); }, HOVER_MS);
  }, { passive: true });
  ["pointerdown", "focusin"].forEach(function (type) {
    document.addEventListener(type, function (e) { preload(keyOf(e.target)); }, { passive: true, capture: true });
  });

  __qxWrap("openDetail", function (kept, guard) {
    return function (work) {
      var result = kept.apply(this, arguments);
      guard(function () { if (work && work.key) preload(work.key); });
      return result;
    };
  }, "__qxPreloadDetail");

  // The most recently read work, once the home has been idle a moment.
  function continueWork() {
    var last = typeof getLastRead === "function" ? getLastRead() : null;
    if (last && !window.currentDialogue) preload(last.key);
  }
  window.addEventListener("load", function () {
    if (typeof requestIdleCallback === "function") requestIdleCallback(continueWork, { timeout: 4000 });
    else setTimeout(continueWork, 1000);
  });
})();
