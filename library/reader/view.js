// SPDX-License-Identifier: GPL-3.0-or-later
/* The reader view: opening a work over the library (loading, error and placeholder views,
   rendering, restoring the position, history) and closing it again. */
var currentDialogue = null;
// Set to make the next open replace the history entry instead of adding one (Retry, a version switch).
var __qxReplaceNext = false;

(function () {
  var openCount = 0; // each open gets a number, so a load that finishes late knows it was overtaken

  function $(id) { return document.getElementById(id); }
  function esc(v) { return __qxU.esc(v); }
  // Steps owned by other modules: skipped when absent, and a fault in one does not stop the reader.
  function callWith(name, args) {
    var fn = window[name];
    if (typeof fn === "function") return __qxGuard(function () { return fn.apply(window, args); });
    return undefined;
  }
  function call(name) { return callWith(name, []); }

  function showModeButtons(showSections, showReference) {
    var s = $("mode-sections"), r = $("mode-stephanus");
    if (s) s.hidden = !showSections;
    if (r) r.hidden = !showReference;
  }

  function storedRecord(key) {
    var rec = typeof getProgress === "function" ? getProgress()[key] : null;
    return rec && typeof rec === "object" ? rec : null;
  }

  function hasPlace(rec) { return rec && typeof rec.ei === "number" && isFinite(rec.ei); }

  function applyOffset(work, content, top) {
    content.scrollTop = top;
    if (top > 0 && Math.abs(content.scrollTop - top) > 2) {
      // Web fonts can still be settling; one more try once the frame is laid out.
      requestAnimationFrame(function () { if (currentDialogue === work) content.scrollTop = top; });
    }
  }

  function applyRecord(work, content, rec) {
    if (hasPlace(rec) && qxPlaceAt(rec.ei, rec.eo)) return;
    ensureAll();
    var top = rec && typeof rec.scrollTop === "number" && isFinite(rec.scrollTop) ? rec.scrollTop : 0;
    applyOffset(work, content, top);
  }

  // A reload (F5) shows the place the page was left at, even when the address's anchor is a little behind it.
  var reloading = (function () {
    try {
      var nav = performance.getEntriesByType("navigation")[0];
      return !!nav && nav.type === "reload";
    } catch (e) { return false; }
  })();

  function ensureAll() { if (typeof __qxEnsureAll === "function") __qxEnsureAll(); }

  // Where a rendered work opens: a place asked for (bookmarks: how.place), an offset asked for, the route's anchor
  // (qxPendingAnchor, taken here), the stored place; the stored place also wins over an anchor that names the same block or after a
  // reload, since it keeps the exact line the anchor only names the block of. Returns the entry to render first
  // (null: an offset with no entry, which needs every block) and the step that puts the view there once it is rendered.
  function openingPlace(work, content, scrollTop, fromRoute, how) {
    var asked = how.place;
    var anchor = fromRoute ? qxPendingAnchor : null;
    if (fromRoute) qxPendingAnchor = null;
    var wasReload = reloading;
    reloading = false;
    if (asked) {
      return { at: asked.ei, apply: function () {
        if (!qxPlaceAt(asked.ei, asked.eo) && scrollTop != null) { ensureAll(); applyOffset(work, content, scrollTop); }
      } };
    }
    if (scrollTop != null) return { at: null, apply: function () { applyOffset(work, content, scrollTop); } };
    var rec = storedRecord(work.key);
    var byRecord = { at: hasPlace(rec) ? rec.ei : null, apply: function () { applyRecord(work, content, rec); } };
    if (anchor) {
      var named = __qxReaderUtil.anchorEntry(anchor);
      if (hasPlace(rec) && named && !named.hit && (wasReload || named.ei === rec.ei)) return byRecord;
      return { at: named ? named.ei : 0, apply: function () { qxScrollToAnchorSoon(anchor); } };
    }
    return rec ? byRecord : { at: 0, apply: function () {} };
  }

  function render(work, text, scrollTop, fromRoute, how) {
    var content = $("reader-content");
    if (!content) return;
    var place = openingPlace(work, content, scrollTop, fromRoute, how);
    __qxBlocks.render(content, text, place.at);
    if (place.at === null) ensureAll();
    callWith("buildSectionChips", [text]);
    callWith("applyGreekOpenState", [work.key]);
    var r = $("mode-stephanus");
    if (r) r.hidden = !(typeof hasStephanusMarkers === "function" && hasStephanusMarkers(text));

    place.apply();

    content.removeEventListener("scroll", onReaderScroll);
    content.addEventListener("scroll", onReaderScroll, { passive: true });

    __qxGuard(function () { __qxReaderUtil.resetFindBar(text); });
    call("clearTextMatches");
    call("updateBookmarkIcon");
  }

  function showError(work, err, scrollTop, how) {
    var content = $("reader-content");
    if (!content) return;
    var message = err && err.message ? err.message : String(err);
    content.innerHTML = '<div class="book-error"><p>Could not load ' + esc(work.en) + ".<br>" +
      '<span class="book-error-msg">' + esc(message) + "</span><br>" +
      '<button type="button" class="book-retry">Retry</button></p></div>';
    content.querySelector(".book-retry").addEventListener("click", function () { retry(work, scrollTop, how); });
  }

  // Retry stands in for the failed open: it replaces the history entry (__qxReplaceNext, as a version switch asks),
  // keeps the address's anchor and the place the failed open asked for.
  function retry(work, scrollTop, how) {
    var r = qxParseHash();
    var onRoute = !!(r && work && qxResolveDialogue(r.key) === work);
    if (onRoute) qxPendingAnchor = r.anchor;
    else __qxReplaceNext = true;
    openReader(work, scrollTop, onRoute, { place: how.place });
  }

  function pushHistory(work, fromRoute) {
    var route = qxBuildHash(work.key);
    var state = { reader: true, key: work.key };
    try {
      if (fromRoute) {
        history.replaceState(state, "", location.hash || route);
      } else if (__qxReplaceNext) {
        __qxReplaceNext = false;
        history.replaceState(state, "", route);
      } else {
        history.pushState(state, "", route);
      }
    } catch (e) {
      if (!fromRoute) {
        try { location.hash = route; } catch (e2) { /* no way left to record the route */ }
      }
    }
  }

  // Focus goes back where it was before the reader opened (the card or button that opened it), else to the library.
  var focusBefore = null;
  function rememberFocus(view) {
    var active = document.activeElement;
    if (active && active !== document.body && !(view && view.contains(active))) focusBefore = active;
  }
  function returnFocus(lib) {
    var back = focusBefore;
    focusBefore = null;
    if (back && back.isConnected && lib && lib.contains(back) && back.getClientRects().length) {
      back.focus({ preventScroll: true });
      return;
    }
    var first = lib && lib.querySelector("input, button, [href], [tabindex='0']");
    if (first) first.focus({ preventScroll: true });
  }

  // how (optional): {place: {ei, eo}} to open at that place.
  window.openReader = function (work, scrollTop, fromRoute, how) {
    how = how || {};
    window.__qxCurrent = work;
    currentDialogue = work;
    var mine = ++openCount;
    // The book file is asked for before the view changes: restyling the page for the reader takes a while.
    if (work) __qxBooks.ask(work.key);
    var title = (work && work.en) || "";
    var titleEl = $("reader-topbar-title");
    if (titleEl) titleEl.textContent = title;

    var lib = $("library-view"), view = $("reader-view");
    rememberFocus(view);
    if (lib) {
      lib.classList.add("slide-out");
      lib.inert = true; // the library behind the reader leaves the tab order
    }
    if (view) view.classList.add("open");
    var bar = $("stephanus-search-bar");
    if (bar) bar.style.display = "none";
    var toggle = $("search-toggle-btn");
    if (toggle) toggle.classList.remove("active");

    var content = $("reader-content");
    if (content) {
      // The reading area takes the keys at once: Page Down, the arrows and Space scroll the text.
      if (!content.hasAttribute("tabindex")) content.setAttribute("tabindex", "0");
      content.focus({ preventScroll: true });
    }
    var key = work && work.key;
    var text = key && window.TEXTS ? TEXTS[key] : null;
    if (!text) {
      if (content) {
        content.innerHTML = '<div class="reader-placeholder"><div class="reader-placeholder-icon" aria-hidden="true">📜</div>' +
          "<h2>" + esc(title) + "</h2><p>Translation coming soon</p></div>";
      }
      showModeButtons(false, false);
      return;
    }

    if (text.entries && text.entries.length) {
      render(work, text, scrollTop, fromRoute, how);
    } else {
      if (content) {
        content.innerHTML = '<div class="book-loading"><div class="book-spinner" aria-hidden="true"></div>' +
          "<p>Loading " + esc(text.title || title) + "…</p></div>";
      }
      loadBook(key).then(function () {
        if (mine === openCount && currentDialogue === work) render(work, text, scrollTop, fromRoute, how);
      }, function (err) {
        if (mine === openCount && currentDialogue === work) showError(work, err, scrollTop, how);
      });
    }
    pushHistory(work, fromRoute);
  };

  window.closeReader = function () {
    call("hideFootnotePopup");
    if (location.hash.indexOf(QX_HASH_PREFIX) === 0) {
      try { history.replaceState(null, "", location.pathname + location.search); } catch (e) { /* the route stays */ }
    }
    var content = $("reader-content");
    var work = currentDialogue;
    if (work && work.key && content) {
      callWith("recordProgress", [work.key, content.scrollTop]);
      content.removeEventListener("scroll", onReaderScroll);
      cancelProgressSave();
    }
    var lib = $("library-view"), view = $("reader-view");
    if (view) view.classList.remove("open");
    if (lib) {
      lib.classList.remove("slide-out");
      lib.inert = false;
    }
    currentDialogue = null;
    returnFocus(lib);
    openCount++;
    call("renderContinueReading");
    call("renderBookmarksPanel");
  };
})();
