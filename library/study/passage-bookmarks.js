// SPDX-License-Identifier: GPL-3.0-or-later
/* Passage bookmarks: the reader's bookmark command marks the passage at the top of the view (the position
   command stays as the fallback), bookmarked passages carry a ribbon, and the passage menu and the selection
   toolbar of the highlights gain a bookmark action. Shares with the notebook (window.__qxNb) the store writer,
   the passage lookup and the toast with its Undo. */
(function () {
  if (!__qxOnce("__qxNbPassages")) return;

  var nb = window.__qxNb = window.__qxNb || {};
  var PASSAGE = ".dialogue-block, .narrative-block, .maxim-block";
  // Parts of a passage that are not its words.
  var NOT_TEXT = "button, .qx-mark-btn, .qx-note, .qx-steph, .narrative-st, .stephanus-marker, .header-st, .qx-th, " +
    ".fn-ref, sup, .block-greek, .speaker-label, .qx-bm-rib, .block-copy-btn";

  function $(id) { return document.getElementById(id); }
  function content() { return $("reader-content"); }
  function keyOf(work) { return (work && (work.key || work.en)) || null; }
  function clean(s) { return String(s || "").replace(/\s+/g, " ").trim(); }

  function readerWork() {
    var view = $("reader-view");
    return view && view.classList.contains("open") ? window.currentDialogue || null : null;
  }

  function entryIndex(passage) { return parseInt(passage.getAttribute("data-entry-idx"), 10); }

  /* ---- Toast with Undo ---- */

  var toastTimer = null, pendingUndo = null;

  function hideToast() {
    var t = $("qx-nb-toast");
    if (t) t.classList.remove("show");
    pendingUndo = null;
  }

  // `undo` adds an Undo button; `failed` shows a refused write, in the error colours, long enough to read.
  nb.toast = function (message, undo, failed) {
    var t = $("qx-nb-toast");
    if (!t) {
      t = document.createElement("div");
      t.id = "qx-nb-toast";
      t.setAttribute("role", "status");
      t.innerHTML = '<span class="qx-nb-toast-msg"></span><button type="button" class="qx-nb-undo">Undo</button>';
      t.querySelector(".qx-nb-undo").addEventListener("click", function () {
        var fn = pendingUndo;
        hideToast();
        if (fn) __qxGuard(fn);
      });
      document.body.appendChild(t);
    }
    t.querySelector(".qx-nb-toast-msg").textContent = message;
    t.querySelector(".qx-nb-undo").hidden = !undo;
    t.classList.toggle("err", !!failed);
    pendingUndo = undo || null;
    t.classList.add("show");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(hideToast, failed ? 7000 : undo ? 5000 : 2200);
  };

  /* ---- Writing the store ---- */

  // Writes the store and redraws what shows it; false when storage refused the write.
  nb.writeBookmarks = function (store) {
    var saved = saveBookmarks(store) !== false;
    if (typeof renderBookmarksRow === "function") __qxGuard(renderBookmarksRow);
    if (typeof updateBookmarkIcon === "function") __qxGuard(updateBookmarkIcon);
    if (nb.redrawIfOpen) __qxGuard(nb.redrawIfOpen);
    return saved;
  };

  // The toast after a change to the store: `message` with its Undo when it was stored, else what was not.
  nb.told = function (saved, message, undo, what) {
    if (saved) nb.toast(message, undo);
    else nb.toast(__qxStore.notSaved(what), null, true);
  };

  function withoutBookmark(key, id) {
    var store = getBookmarks();
    var list = qxBookmarksOf(key, store);
    var at = -1;
    list.forEach(function (b, i) { if (at < 0 && b.id === id) at = i; });
    if (at < 0) return null;
    var removed = list.splice(at, 1)[0];
    if (list.length) store[key] = list; else delete store[key];
    return { bookmark: removed, saved: nb.writeBookmarks(store) };
  }

  function appendBookmark(key, bm) {
    var store = getBookmarks();
    var list = qxBookmarksOf(key, store);
    list.push(bm);
    store[key] = list;
    return nb.writeBookmarks(store);
  }

  nb.removeBookmark = function (key, id) {
    var out = withoutBookmark(key, id);
    if (out) nb.told(out.saved, "Bookmark removed", function () { appendBookmark(key, out.bookmark); }, "Bookmark removal");
  };

  /* ---- Passages ---- */

  // The passage of a bookmark: by its entry index, else the passage holding its reference marker.
  nb.findPassage = function (col, bm) {
    var p = null;
    if (typeof bm.ei === "number") p = col.querySelector('[data-entry-idx="' + bm.ei + '"]');
    if (!p && bm.st) {
      var marker = col.querySelector('[data-st="' + CSS.escape(bm.st) + '"]');
      p = marker && marker.closest(PASSAGE);
    }
    return p && col.contains(p) && p.matches(PASSAGE) ? p : null;
  };

  function passageAtTop(col) {
    var list = Array.prototype.filter.call(col.querySelectorAll(PASSAGE), function (p) {
      return p.hasAttribute("data-entry-idx") && !p.classList.contains("qx-void");
    });
    var limit = col.getBoundingClientRect().top + 30;
    // Passages stand one under another, so their bottom edges grow in document order.
    var lo = 0, hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (list[mid].getBoundingClientRect().bottom > limit) hi = mid; else lo = mid + 1;
    }
    return list[lo] || null;
  }

  function lastReference(el) {
    if (el.hasAttribute("data-st")) return el.getAttribute("data-st");
    var inner = el.querySelectorAll("[data-st]");
    return inner.length ? inner[inner.length - 1].getAttribute("data-st") : null;
  }

  // The passage's own reference, else the last one before it in the reader content.
  function referenceFor(col, passage) {
    var own = passage.hasAttribute("data-st") ? passage : passage.querySelector("[data-st]");
    if (own) return own.getAttribute("data-st");
    for (var node = passage; node && node !== col; node = node.parentElement) {
      for (var prev = node.previousElementSibling; prev; prev = prev.previousElementSibling) {
        var st = lastReference(prev);
        if (st) return st;
      }
    }
    return null;
  }

  // The passage's words with their lines.
  function passageText(passage) {
    return __qxPassageText.lines(passage, NOT_TEXT);
  }

  function resolved(key) {
    return typeof qxResolveDialogue === "function" ? __qxGuard(function () { return qxResolveDialogue(key); }) : null;
  }

  nb.addBookmark = function (work, passage) {
    var col = content();
    var key = keyOf(work), ei = entryIndex(passage);
    if (!col || !key || isNaN(ei)) return;
    if (qxBookmarksOf(key).some(function (b) { return b.ei === ei; })) { nb.toast("Already bookmarked"); return; }
    var st = referenceFor(col, passage);
    var text = passageText(passage), line = clean(text);
    var at = st ? "" : __qxBlockText.heading(key, ei);
    var rec = resolved(key) || {};
    var now = Date.now();
    var bm = {
      id: "p" + ei + "_" + now,
      title: work.en || rec.en || rec.title || key,
      color: work.color || rec.color || "#8a6d3b",
      scrollTop: Math.max(0, __qxRelTop(passage, col) - 46),
      st: st,
      ei: ei,
      text: text.slice(0, 240),
      snippet: line.length > 80 ? line.slice(0, 80) + "…" : line,
      ts: now
    };
    if (at) bm.at = at;
    nb.told(appendBookmark(key, bm), st ? "Bookmarked at " + st : "Bookmarked", function () { withoutBookmark(key, bm.id); }, "Bookmark");
  };

  function bookmarkOn(key, passage) {
    var ei = entryIndex(passage);
    return qxBookmarksOf(key).filter(function (b) { return b.ei === ei; })[0] || null;
  }

  function togglePassage(work, passage) {
    var key = keyOf(work);
    var existing = bookmarkOn(key, passage);
    if (existing) nb.removeBookmark(key, existing.id); else nb.addBookmark(work, passage);
  }

  __qxWrap("toggleBookmark", function (fallback) {
    return function () {
      var work = readerWork(), col = content();
      var passage = work && col ? passageAtTop(col) : null;
      if (!passage) return fallback.apply(this, arguments);
      togglePassage(work, passage);
    };
  }, "notebook");

  /* ---- Ribbons ---- */

  function drawRibbons() {
    var col = content();
    if (!col) return;
    col.querySelectorAll(".qx-bm-rib").forEach(function (r) { r.remove(); });
    col.querySelectorAll(".qx-bm-on").forEach(function (p) { p.classList.remove("qx-bm-on"); });
    var work = readerWork();
    if (!work) return;
    var key = keyOf(work);
    qxBookmarksOf(key).forEach(function (bm) {
      var p = nb.findPassage(col, bm);
      if (!p || p.classList.contains("qx-bm-on")) return;
      p.classList.add("qx-bm-on");
      var rib = document.createElement("button");
      rib.type = "button";
      rib.className = "qx-bm-rib";
      rib.title = "Bookmarked — tap to remove";
      rib.setAttribute("aria-label", "Bookmarked. Tap to remove the bookmark");
      rib.addEventListener("click", function (e) {
        e.stopPropagation();
        nb.removeBookmark(key, bm.id);
      });
      p.insertBefore(rib, p.firstChild);
    });
  }

  var ribbonTimer = null;
  nb.ribbonsSoon = function () {
    clearTimeout(ribbonTimer);
    ribbonTimer = setTimeout(function () { __qxGuard(drawRibbons); }, 60);
  };
  nb.drawRibbons = drawRibbons;

  // Another tab changed the bookmarks: every view of them here is redrawn from the store.
  __qxStore.onChange(function (key) {
    if (key !== null && key !== "dovrel_bookmarks") return;
    if (typeof renderBookmarksRow === "function") __qxGuard(renderBookmarksRow);
    if (typeof updateBookmarkIcon === "function") __qxGuard(updateBookmarkIcon);
    if (nb.redrawIfOpen) __qxGuard(nb.redrawIfOpen);
    nb.ribbonsSoon();
  });

  // The reader redraws its icon after every render and every writer of the store calls it: the ribbons follow.
  __qxWrap("updateBookmarkIcon", function (kept, guard) {
    return function () {
      var result = kept.apply(this, arguments);
      guard(nb.ribbonsSoon);
      return result;
    };
  }, "notebook");

  /* ---- The bookmark action in the passage menu and the selection toolbar ---- */

  var menuPassage = null; // the passage whose mark button or highlight was pressed last

  function rememberMenuPassage(e) {
    var t = e.target && e.target.closest ? e.target.closest(".qx-mark-btn, .qx-rh") : null;
    var p = t && t.closest(PASSAGE);
    if (p) menuPassage = p;
  }

  function addMenuAction(pop) {
    if (!pop.isConnected || pop.querySelector(".qx-nb-bm-act")) return;
    var work = readerWork(), col = content();
    var passage = menuPassage;
    if (!work || !col || !passage || !col.contains(passage) || !passage.hasAttribute("data-entry-idx")) return;
    var row = pop.querySelector(".qx-actrow");
    if (!row) {
      row = document.createElement("div");
      row.className = "qx-actrow";
      pop.appendChild(row);
    }
    var b = document.createElement("button");
    b.type = "button";
    b.className = "qx-nb-bm-act";
    b.textContent = bookmarkOn(keyOf(work), passage) ? "✕ Remove bookmark" : "🔖 Bookmark";
    b.addEventListener("click", function (e) {
      e.stopPropagation();
      togglePassage(work, passage);
      __qxStudyUtil.closeMenus();
    });
    row.insertBefore(b, row.firstChild);
  }

  function selectionPassage() {
    var sel = window.getSelection ? window.getSelection() : null;
    if (!sel || !sel.rangeCount) return null;
    var node = sel.getRangeAt(0).startContainer;
    var el = node.nodeType === 1 ? node : node.parentElement;
    var p = el && el.closest(PASSAGE);
    var col = content();
    return p && col && col.contains(p) && p.hasAttribute("data-entry-idx") ? p : null;
  }

  function addToolbarAction(bar) {
    if (!bar || !bar.isConnected || bar.querySelector(".qx-nb-bm-sel")) return;
    var work = readerWork(), passage = selectionPassage();
    if (!work || !passage) return;
    var b = document.createElement("button");
    b.type = "button";
    b.className = "qx-nb-bm-sel";
    b.textContent = "Bookmark";
    b.addEventListener("mousedown", function (e) { e.preventDefault(); }); // pressing keeps the selection
    b.addEventListener("click", function (e) {
      e.stopPropagation();
      nb.addBookmark(work, passage);
      var sel = window.getSelection();
      if (sel) sel.removeAllRanges();
      __qxStudyUtil.closeToolbar();
    });
    // Explain stays the toolbar's last button.
    var explain = bar.querySelector(".qx-cx-btn");
    if (explain) bar.insertBefore(b, explain);
    else bar.appendChild(b);
  }

  function onMutations(records) {
    var col = content();
    var contentChanged = false;
    records.forEach(function (r) {
      if (r.target === col) contentChanged = true;
      r.addedNodes.forEach(function (n) {
        if (n.nodeType !== 1) return;
        if (n.classList.contains("qx-pop")) setTimeout(function () { __qxGuard(function () { addMenuAction(n); }); }, 0);
        else if (n.classList.contains("qx-seltool")) setTimeout(function () { __qxGuard(function () { addToolbarAction(n); }); }, 0);
      });
    });
    if (contentChanged && readerWork() && qxBookmarksOf(keyOf(readerWork())).length) nb.ribbonsSoon();
  }

  function watch() {
    if (!window.MutationObserver || !document.body) return;
    new MutationObserver(function (records) { __qxGuard(function () { onMutations(records); }); })
      .observe(document.body, { childList: true, subtree: true });
    var view = $("reader-view");
    if (view) {
      new MutationObserver(nb.ribbonsSoon).observe(view, { attributes: true, attributeFilter: ["class"] });
    }
  }

  document.addEventListener("pointerdown", rememberMenuPassage, true);
  document.addEventListener("click", rememberMenuPassage, true);
  document.addEventListener("selectionchange", function () {
    if (!document.querySelector(".qx-seltool")) return;
    setTimeout(function () { __qxGuard(function () { addToolbarAction(document.querySelector(".qx-seltool")); }); }, 30);
  });

  watch();
})();
