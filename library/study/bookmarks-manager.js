// SPDX-License-Identifier: GPL-3.0-or-later
/* Bookmarks manager: the home list of every bookmark (two orders, a note per bookmark, removal, a Markdown
   export with the highlights and notes), and the reader's "Bookmarks in this book" button with its count badge
   and the drop-down of the open work's bookmarks. */
(function () {
  if (!__qxOnce("__qxBm2")) return;

  var SORT_KEY = "qx-bm-sort";
  var LIST_ICON = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="none" stroke="currentColor" ' +
    'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M5 3.5h8v11l-4-3-4 3z"/>' +
    '<path d="M16 6h4M16 10h4M9 18.5h11"/></svg>';

  function $(id) { return document.getElementById(id); }
  var plural = __qxU.plural;

  var el = __qxU.el;

  function button(cls, text, label) {
    var b = el("button", cls, text);
    b.type = "button";
    if (label) { b.title = label; b.setAttribute("aria-label", label); }
    return b;
  }

  function allRows(store) {
    var rows = [];
    Object.keys(store).forEach(function (key) {
      qxBookmarksOf(key, store).forEach(function (bm) { rows.push({ key: key, bm: bm }); });
    });
    return rows;
  }

  // Numeric-aware order of places ("9" before "10"); bookmarks without a place come first.
  function byPlace(a, b) {
    var x = a.st || "", y = b.st || "";
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
    return x.localeCompare(y, undefined, { numeric: true });
  }

  function removeBookmark(key, id) {
    var store = getBookmarks();
    var list = qxBookmarksOf(key, store);
    var kept = list.filter(function (b) { return b.id !== id; });
    if (kept.length === list.length) return false;
    if (kept.length) store[key] = kept; else delete store[key];
    saveBookmarks(store);
    return true;
  }

  function afterChange() {
    if (typeof renderBookmarksRow === "function") renderBookmarksRow();
    if (typeof updateBookmarkIcon === "function") __qxGuard(updateBookmarkIcon);
  }

  /* ---- Home list ---- */

  function sortOrder() { return __qxStore.get(SORT_KEY, "recent") === "work" ? "work" : "recent"; }

  function addTools(section) {
    if (section.querySelector(".qx-bm2-tools")) return;
    var tools = el("div", "qx-bm2-tools");
    [["Recent", "recent"], ["By work", "work"]].forEach(function (pair) {
      var chip = button("bm2-chip", pair[0]);
      chip.setAttribute("data-sort", pair[1]);
      chip.addEventListener("click", function () {
        __qxStore.set(SORT_KEY, pair[1]);
        drawHomeList();
      });
      tools.appendChild(chip);
    });
    var exp = button("bm2-chip", "Export ⤓");
    exp.title = "Download all bookmarks and notes as Markdown";
    exp.addEventListener("click", exportMarkdown);
    tools.appendChild(exp);
    var header = section.querySelector(".section-header") || section.querySelector(".section-title");
    if (header && header.classList.contains("section-header")) header.appendChild(tools);
    else if (header) header.after(tools);
    else section.insertBefore(tools, section.firstChild);
  }

  function entry(row) {
    var bm = row.bm;
    var item = el("div", "bm2-item");
    item.setAttribute("data-key", row.key);
    item.setAttribute("data-id", bm.id || "");
    var open = button("bm2-open");
    var dot = el("span", "bm2-dot");
    dot.style.background = bm.color || "#555";
    open.append(dot, el("span", "bm2-title", bm.title || row.key), el("span", "bm2-place", bm.st ? "· " + bm.st : "Saved position"));
    if (bm.snippet) open.appendChild(el("span", "bm2-snip", bm.snippet));
    if (bm.note) open.appendChild(el("span", "bm2-note", bm.note));
    item.append(open, button("bm2-edit", "✎", bm.note ? "Edit note" : "Add a note"), button("bm2-x", "×", "Remove bookmark"));
    return item;
  }

  function drawHomeList() {
    var section = $("bookmarks-section"), panel = $("bookmarks-panel");
    if (!section || !panel) return;
    addTools(section);
    var order = sortOrder();
    section.querySelectorAll(".qx-bm2-tools [data-sort]").forEach(function (chip) {
      var on = chip.getAttribute("data-sort") === order;
      chip.classList.toggle("on", on);
      chip.setAttribute("aria-pressed", on ? "true" : "false");
    });
    var rows = allRows(getBookmarks());
    panel.textContent = "";
    if (!rows.length) { section.style.display = "none"; return; }
    section.hidden = false;
    section.style.display = "";
    var sub = $("bookmarks-sub");
    if (sub) sub.textContent = plural(rows.length, "bookmark");
    panel.classList.toggle("bm2-vert", order === "work");
    if (order === "recent") {
      rows.sort(function (a, b) { return (b.bm.ts || 0) - (a.bm.ts || 0); });
      rows.forEach(function (row) { panel.appendChild(entry(row)); });
      return;
    }
    var groups = {};
    rows.forEach(function (row) {
      var name = row.bm.title || row.key;
      (groups[name] = groups[name] || []).push(row);
    });
    Object.keys(groups).sort(function (a, b) { return a < b ? -1 : a > b ? 1 : 0; }).forEach(function (name) {
      var list = groups[name];
      var head = el("div", "bm2-group");
      var dot = el("span", "bm2-dot");
      dot.style.background = list[0].bm.color || "#555";
      head.append(dot, el("span", "bm2-title", name), document.createTextNode(" · " + list.length));
      panel.appendChild(head);
      list.sort(function (a, b) { return byPlace(a.bm, b.bm); }).forEach(function (row) { panel.appendChild(entry(row)); });
    });
  }

  function openEditor(item) {
    if (item.querySelector(".bm2-editor")) return;
    var key = item.getAttribute("data-key"), id = item.getAttribute("data-id");
    var bm = qxBookmarksOf(key).filter(function (b) { return b.id === id; })[0];
    if (!bm) return;
    var note = item.querySelector(".bm2-note");
    if (note) note.hidden = true;
    var editor = el("div", "bm2-editor");
    var area = el("textarea");
    area.placeholder = "Your note…";
    area.setAttribute("aria-label", "Note on this bookmark");
    area.value = bm.note || "";
    var save = button("bm2-save", "Save"), cancel = button("bm2-cancel", "Cancel");
    save.addEventListener("click", function () {
      var store = getBookmarks();
      var target = qxBookmarksOf(key, store).filter(function (b) { return b.id === id; })[0];
      if (target) {
        var text = area.value.trim();
        if (text) target.note = text; else delete target.note;
        if (!Array.isArray(store[key])) store[key] = [target];
        saveBookmarks(store);
      }
      afterChange();
    });
    cancel.addEventListener("click", drawHomeList);
    editor.append(area, save, cancel);
    item.appendChild(editor);
    setTimeout(function () { area.focus(); }, 30);
  }

  function onHomeClick(e) {
    var item = e.target.closest && e.target.closest(".bm2-item");
    if (!item || e.target.closest(".bm2-editor")) return;
    e.preventDefault();
    e.stopPropagation();
    var key = item.getAttribute("data-key"), id = item.getAttribute("data-id");
    if (e.target.closest(".bm2-x")) {
      if (removeBookmark(key, id)) afterChange();
    } else if (e.target.closest(".bm2-edit")) {
      openEditor(item);
    } else if (!item.querySelector(".bm2-editor") && typeof openBookmark === "function") {
      openBookmark(key, id);
    }
  }

  /* ---- Markdown export of the home list ---- */

  function workTitle(key) {
    var work = typeof qxResolveDialogue === "function" ? __qxGuard(function () { return qxResolveDialogue(key); }) : null;
    return (work && work.en) || key;
  }

  function quoteLines(note) {
    var text = note ? __qxMarkdown.paragraphs(note, "  > ", "  >") : "";
    return text ? ["  > " + text] : [];
  }

  function markdown() {
    var md = __qxMarkdown;
    var groups = {}, nBm = 0, nAnn = 0;
    function group(name) { return (groups[name] = groups[name] || { bms: [], anns: [] }); }
    allRows(getBookmarks()).forEach(function (row) {
      group(row.bm.title || workTitle(row.key)).bms.push(row.bm);
      nBm++;
    });
    __qxStudyUtil.annMaps().forEach(function (work) {
      Object.keys(work.map).forEach(function (idx) {
        var rec = work.map[idx];
        if (!rec || typeof rec !== "object") return;
        var ranged = Array.isArray(rec.ranges) && rec.ranges.length > 0;
        if (!ranged && !rec.note) return;
        group(workTitle(work.key)).anns.push({ st: rec.st || "", snip: rec.snip || "", note: rec.note || "", ranged: ranged });
        nAnn++;
      });
    });
    if (!nBm && !nAnn) return null;
    var out = ["# Calimere Fennick — Bookmarks, Highlights & Notes", "",
      "_Exported " + __qxStudyUtil.fileDate() + " · " + plural(nBm, "bookmark") + " · " + plural(nAnn, "annotated passage") + "_", ""];
    Object.keys(groups).sort(function (a, b) { return a < b ? -1 : a > b ? 1 : 0; }).forEach(function (name) {
      var g = groups[name];
      out.push("## " + md.inline(name), "");
      if (g.bms.length) {
        out.push("### Bookmarks", "");
        g.bms.sort(byPlace).forEach(function (bm) {
          var st = md.lines(bm.st || "", "  "), snippet = md.lines(bm.snippet || "", "  ");
          out.push("- " + (st ? "**" + st + "**" : "*saved position*") + (snippet ? " — " + snippet : ""));
          out.push.apply(out, quoteLines(bm.note));
        });
        out.push("");
      }
      if (g.anns.length) {
        out.push("### Highlights & notes", "");
        g.anns.sort(byPlace).forEach(function (a) {
          var st = md.lines(a.st, "  "), snip = md.lines(a.snip, "  ");
          snip = snip ? " — “" + snip + (a.snip.length >= 70 ? "…" : "") + "”" : "";
          out.push("- " + (st ? "**" + st + "**" : "*passage*") + snip + (a.ranged ? "" : " *(note)*"));
          out.push.apply(out, quoteLines(a.note));
        });
        out.push("");
      }
    });
    return out.join("\n");
  }

  function exportMarkdown() {
    var text = markdown();
    if (!text) { __tolvar_toast("Nothing to export yet"); return; }
    var name = "tolvar-annotations-" + __qxStudyUtil.fileDate() + ".md";
    if (!__qxStudyUtil.saveFile(name, text, "text/markdown")) __tolvar_toast("Export failed", true);
  }

  /* ---- Reader button and drop-down ---- */

  var pop = null;
  var openedNow = false; // set while the click that opened the drop-down is still being dispatched

  function currentList() {
    var key = __qxU.curKey();
    return key && window.currentDialogue ? qxBookmarksOf(key) : [];
  }

  function insertButton() {
    if ($("qx-bm2-list-btn")) return $("qx-bm2-list-btn");
    var group = document.querySelector(".reader-topbar-actions");
    if (!group) return null;
    var btn = button("icon-btn", null, "Bookmarks in this book");
    btn.id = "qx-bm2-list-btn";
    btn.hidden = true;
    btn.setAttribute("aria-expanded", "false");
    btn.setAttribute("aria-controls", "qx-bm2-pop");
    btn.innerHTML = LIST_ICON + '<span class="bm2-count" aria-hidden="true"></span>';
    var mark = $("bookmark-btn");
    if (mark && mark.parentNode === group) group.insertBefore(btn, mark); else group.insertBefore(btn, group.firstChild);
    btn.addEventListener("click", function () {
      if (isOpen()) closePop(); else openPop();
    });
    return btn;
  }

  function refreshBadge() {
    var btn = insertButton();
    if (!btn) return;
    var n = currentList().length;
    btn.hidden = n === 0;
    btn.querySelector(".bm2-count").setAttribute("data-n", n > 9 ? "9+" : String(n));
    if (!n) closePop();
  }

  function isOpen() { return !!(pop && !pop.hidden); }

  function buildPop() {
    if (pop) return pop;
    var bar = document.querySelector(".reader-topbar");
    if (!bar) return null;
    if (getComputedStyle(bar).position === "static") bar.style.position = "relative";
    pop = el("div");
    pop.id = "qx-bm2-pop";
    pop.hidden = true;
    pop.setAttribute("role", "dialog");
    pop.setAttribute("aria-labelledby", "qx-bm2-pop-h");
    pop.addEventListener("click", onPopClick);
    bar.appendChild(pop);
    return pop;
  }

  function drawPop() {
    if (!pop) return;
    var list = currentList().slice().sort(byPlace);
    pop.textContent = "";
    var head = el("div", "bm2-pop-h", "Bookmarks · " + list.length);
    head.id = "qx-bm2-pop-h";
    pop.appendChild(head);
    if (!list.length) pop.appendChild(el("p", "bm2-pop-none", "No bookmarks in this book yet."));
    var ul = el("ul", "bm2-pop-list");
    list.forEach(function (bm) {
      var li = el("li", "bm2-row");
      li.setAttribute("data-id", bm.id || "");
      var go = button("bm2-go");
      go.append(el("span", "bm2-place", bm.st || "saved position"));
      if (bm.snippet) go.appendChild(el("span", "bm2-snip", bm.snippet));
      if (bm.note) go.appendChild(el("span", "bm2-note", bm.note));
      li.append(go, button("bm2-x", "×", "Remove"));
      ul.appendChild(li);
    });
    pop.appendChild(ul);
  }

  function openPop() {
    if (!buildPop()) return;
    drawPop();
    pop.hidden = false;
    openedNow = true;
    setTimeout(function () { openedNow = false; }, 0);
    var btn = $("qx-bm2-list-btn");
    if (btn) btn.setAttribute("aria-expanded", "true");
    var first = pop.querySelector(".bm2-go");
    if (first) first.focus({ preventScroll: true });
  }

  function closePop(returnFocus) {
    if (!isOpen()) return;
    pop.hidden = true;
    var btn = $("qx-bm2-list-btn");
    if (btn) btn.setAttribute("aria-expanded", "false");
    // Focus goes back to the button, or to the tools sheet's "More" button where the bar keeps it.
    var back = btn && btn.offsetParent ? btn : $("qx-more-btn");
    if (returnFocus && back && back.offsetParent) back.focus({ preventScroll: true });
  }

  function tint(block) {
    block.classList.add("bm2-flash");
    setTimeout(function () { block.classList.add("bm2-flash-out"); }, 20);
    setTimeout(function () { block.classList.remove("bm2-flash", "bm2-flash-out"); }, 1400);
  }

  // A passage bookmark goes to its passage; otherwise to its reference, else to its stored offset.
  function goTo(bm) {
    var col = $("reader-content");
    if (!col) return;
    var target = typeof bm.ei === "number" ? __qxJumpToEntry(bm.ei, 70) : null;
    if (!target && bm.st) target = col.querySelector('[data-st="' + CSS.escape(bm.st) + '"]');
    if (target) {
      __qxJumpTo(target, col, 70);
      var block = target.closest(".narrative-block, .dialogue-block, .maxim-block, .section-header-block") || target;
      tint(block);
    } else if (typeof bm.scrollTop === "number") {
      col.scrollTo({ top: bm.scrollTop, behavior: "smooth" });
    }
  }

  function onPopClick(e) {
    var row = e.target.closest(".bm2-row");
    if (!row) return;
    var key = __qxU.curKey(), id = row.getAttribute("data-id");
    if (e.target.closest(".bm2-x")) {
      if (!removeBookmark(key, id)) return;
      afterChange();
      var next = pop.querySelector(".bm2-go");
      if (next) next.focus({ preventScroll: true });
      return;
    }
    var bm = currentList().filter(function (b) { return b.id === id; })[0];
    closePop(true);
    if (bm) goTo(bm);
  }

  document.addEventListener("click", function (e) {
    if (!isOpen() || openedNow) return;
    // A row redrawn by its own click is no longer in the document, yet the click was inside.
    if (!e.target.isConnected || pop.contains(e.target) || e.target.closest("#qx-bm2-list-btn")) return;
    closePop();
  });
  document.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && isOpen()) {
      e.stopPropagation();
      closePop(true);
    }
  }, true);

  /* ---- Hooks ---- */

  // Every writer of the store redraws the home list; the badge and an open drop-down follow it.
  window.renderBookmarksRow = function () {
    __qxGuard(drawHomeList);
    __qxGuard(refreshBadge);
    if (isOpen()) __qxGuard(drawPop);
  };
  window.renderBookmarksPanel = function () { renderBookmarksRow(); };

  __qxWrap("openReader", function (kept, guard) {
    return function () {
      var result = kept.apply(this, arguments);
      guard(function () { closePop(); refreshBadge(); });
      setTimeout(function () { guard(refreshBadge); }, 350);
      return result;
    };
  }, "bm2");

  __qxWrap("toggleBookmark", function (kept, guard) {
    return function () {
      var result = kept.apply(this, arguments);
      setTimeout(function () { guard(function () { refreshBadge(); if (isOpen()) drawPop(); }); }, 60);
      return result;
    };
  }, "bm2");

  __qxGuard(insertButton);
  var homePanel = $("bookmarks-panel");
  if (homePanel) homePanel.addEventListener("click", onHomeClick, true);
  __qxOnBoot("study/bookmarks-manager", function () {
    setTimeout(function () { renderBookmarksRow(); }, 400);
  });
})();
