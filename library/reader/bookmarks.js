// SPDX-License-Identifier: GPL-3.0-or-later
/* Bookmarks: the "dovrel_bookmarks" store (lists per work; old single records are converted
   on reading), the top-bar toggle with its icon, and opening a work at a bookmark. */
(function () {
  var KEY = "dovrel_bookmarks";

  function area() { return document.getElementById("reader-content"); }
  function idFor(st, scrollTop, ts) { return (st ? st : "p" + Math.round(scrollTop || 0)) + "_" + ts; }

  // A record that holds a position; anything else under a work (a number, an empty object) is not a bookmark.
  function isBookmark(value) {
    if (!value || typeof value !== "object" || Array.isArray(value)) return false;
    return (typeof value.scrollTop === "number" && isFinite(value.scrollTop)) ||
      (typeof value.st === "string" && value.st !== "") || (typeof value.id === "string" && value.id !== "");
  }

  // A work's stored value as a list of bookmarks (an old single record becomes a list of one, with an id);
  // undefined when it is not a bookmark or a list of them: such a value stays stored but unseen, never converted.
  function bookmarkList(value) {
    if (Array.isArray(value)) return value.every(isBookmark) ? value : undefined;
    if (!isBookmark(value)) return undefined;
    if (!value.id) value.id = (value.st ? value.st : "p" + (value.scrollTop || 0)) + "_" + (value.ts || 0);
    return [value];
  }

  window.getBookmarks = function () {
    var converted = false;
    var store = __qxStore.getMap(KEY, function (value) {
      var list = bookmarkList(value);
      if (list && list !== value) converted = true;
      return list;
    });
    if (converted) __qxStore.setMap(KEY, store, bookmarkList); // when refused, the next read converts again
    return store;
  };

  // False when storage refused the write (the store keeps it in memory for the page).
  window.saveBookmarks = function (store) { return __qxStore.setMap(KEY, store, bookmarkList); };

  // A work's bookmarks, from `store` (a getBookmarks result, read afresh when not given). Its view has already
  // made every value a list of bookmarks, so this is the store's own list, which the caller may change and save
  // with the store; an empty new one when the work has none.
  window.qxBookmarksOf = function (key, store) {
    var list = (store || getBookmarks())[key];
    return Array.isArray(list) ? list : [];
  };

  // The block of the passage being read: one whose reference marker stands in the first 60 px of the view (the
  // last such), else the block at the top.
  function passageBlock(col) {
    var top = col.getBoundingClientRect().top;
    var at = qxBlockAtLine(0), found = null;
    for (var el = at; el; el = __qxBlocks.next(el)) {
      if (el.getBoundingClientRect().top > top + 60) break;
      if (el.querySelector("[data-st]")) found = el;
    }
    return found || at;
  }

  // The words of the passage being read, without its reference tag.
  function snippetFor(col) {
    try {
      var block = passageBlock(col);
      var body = block && block.querySelector(".narrative-text, .speech-text, .section-header-text");
      var text = body ? __qxPassageText.oneLine(__qxPassageText.lines(body)) : "";
      return text.length > 80 ? text.slice(0, 80) + "…" : text;
    } catch (e) {
      return "";
    }
  }

  function refreshRows() {
    if (typeof renderBookmarksRow === "function") __qxGuard(function () { renderBookmarksRow(); });
  }

  window.toggleBookmark = function () {
    var work = window.currentDialogue;
    var col = area();
    // Only a rendered work has places; the loading and error views have none.
    var place = work && col && typeof qxReadingPlace === "function" ? qxReadingPlace() : null;
    if (!place) return;
    var id = work.key || work.en;
    var s = col.scrollTop;
    var st = nearestStephanusAt();

    var store = getBookmarks();
    var list = qxBookmarksOf(id, store);
    var at = -1;
    for (var i = 0; i < list.length && at < 0; i++) {
      if (Math.abs((Number(list[i].scrollTop) || 0) - s) < 40) at = i;
    }
    if (at >= 0) {
      list.splice(at, 1);
      if (list.length) store[id] = list; else delete store[id];
      var removed = saveBookmarks(store);
      updateBookmarkIcon();
      refreshRows();
      showToast(removed ? "Bookmark removed" : __qxStore.notSaved("Bookmark removal"), !removed);
      return;
    }
    var ts = Date.now();
    list.push({
      id: idFor(st, s, ts),
      title: work.en,
      color: work.color || "#555",
      scrollTop: s,
      st: st,
      snippet: snippetFor(col),
      ts: ts,
      ei: place.ei,
      eo: place.eo
    });
    store[id] = list;
    var saved = saveBookmarks(store);
    updateBookmarkIcon();
    refreshRows();
    showToast(saved ? (st ? "Bookmarked at " + st : "Position bookmarked") : __qxStore.notSaved("Bookmark"), !saved);
  };

  window.updateBookmarkIcon = function () {
    var btn = document.getElementById("bookmark-btn");
    var work = window.currentDialogue;
    if (!btn || !work) return;
    var n = qxBookmarksOf(work.key || work.en).length;
    btn.classList.toggle("active", n > 0);
    btn.title = n > 0 ? n + (n === 1 ? " bookmark" : " bookmarks") + " — tap to add at this spot" : "Bookmark this position";
    var icon = document.getElementById("bookmark-icon");
    if (icon) icon.textContent = n > 0 ? "★" : "☆";
  };

  window.renderBookmarksPanel = function () { refreshRows(); };

  window.openBookmark = function (key, id) {
    var list = qxBookmarksOf(key);
    if (!list.length) return;
    var bm = null;
    for (var i = 0; id && i < list.length; i++) if (list[i].id === id) { bm = list[i]; break; }
    bm = bm || list[0];
    var work = qxResolveDialogue(key);
    if (!work) return;
    // A bookmark with its entry opens on the same words; an older one at its offset.
    if (typeof bm.ei === "number") qxOpenAt(work, { ei: bm.ei, eo: Number(bm.eo) || 0, scrollTop: bm.scrollTop || 0 });
    else openReader(work, bm.scrollTop || 0);
  };
})();
