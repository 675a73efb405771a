// SPDX-License-Identifier: GPL-3.0-or-later
/* The notebook: the "Saved" view behind the top bar's "Saved" tab, gathering bookmarks, highlights and notes
   with search, filters, two orders, labels, notes on bookmarks, jumps back into the text and a Markdown export
   of what is shown. Items come from __qxNbCore, built afresh from storage on every redraw. */
(function () {
  if (!__qxOnce("__qxNotebook")) return;

  var nb = window.__qxNb = window.__qxNb || {};
  var core = window.__qxNbCore;
  var root = document.documentElement;
  var FILTERS = [["all", "All"], ["bm", "Bookmarks"], ["hl", "Highlights"], ["note", "Notes"]];
  var SORTS = [["recent", "Recent"], ["work", "By work"], ["author", "By author"]];
  var CHEVRON = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" ' +
    'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M15 5l-7 7 7 7"/></svg>';
  var PASSAGE = ".dialogue-block, .narrative-block, .maxim-block";

  var view = null, tab = null;
  var query = "", label = null;
  var shown = []; // the items passing the filter, as last drawn: what the export writes
  var lastItems = null, stopDrawing = null; // the items of the last redraw; what stops its drawing

  function $(id) { return document.getElementById(id); }
  var plural = __qxU.plural;

  var el = __qxU.el;

  function button(cls, text, ariaLabel) {
    var b = el("button", cls, text);
    b.type = "button";
    if (ariaLabel) b.setAttribute("aria-label", ariaLabel);
    return b;
  }

  /* ---- Settings ---- */

  function pick(key, pairs) {
    var v = __qxStore.get(key, pairs[0][0]);
    return pairs.some(function (p) { return p[0] === v; }) ? v : pairs[0][0];
  }
  function filterNow() { return pick("qx-nb-f", FILTERS); }
  function sortNow() { return pick("qx-nb-sort", SORTS); }
  function closedGroups() {
    var v = __qxStore.getJSON("qx-nb-closed", {});
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  }

  /* ---- Items ---- */

  function resolve(key) {
    return typeof qxResolveDialogue === "function" ? __qxGuard(function () { return qxResolveDialogue(key); }) : null;
  }

  function workInfo(key) {
    var rec = resolve(key);
    if (!rec) return { title: key, author: "", color: null };
    var author = typeof getAuthor === "function" ? __qxGuard(function () { return getAuthor(rec); }) : rec.author;
    return { title: rec.en || rec.title || key, author: author || "", color: rec.color || null };
  }

  // Items saved before places were kept get theirs from the work's headings, when its text is loaded.
  function withPlace(it) {
    if (it.st || it.at) return it;
    var BT = __qxBlockText;
    var entry = it.type === "bm" ? it.ei : BT.entryOf(it.position, it.key);
    if (entry !== null && entry >= 0) it.at = BT.heading(it.key, entry) || null;
    return it;
  }

  function allItems() {
    var maps = __qxStudyUtil.annMaps();
    return core.buildItems(getBookmarks(), maps, workInfo).map(withPlace);
  }

  /* ---- Cards ---- */

  function placeLabel(it) {
    if (it.st || it.at) return it.st || it.at;
    if (it.type === "bm" && it.ei === null && !it.text) return it.scrollTop < 600 ? "The opening" : "Saved place";
    return "";
  }

  function kindLabel(it) {
    if (it.type === "bm") return "Bookmark";
    if (it.type === "note") return it.hasHl ? "Highlight · note" : "Note";
    return "Highlight";
  }

  function cutQuote(text) { return text.length > 260 ? text.slice(0, 258) + "…" : text; }

  function cardBody(it) {
    var body = el("span", "qx-nb-body");
    if (it.quotes.length) {
      it.quotes.slice(0, 3).forEach(function (q, i) {
        if (i) body.appendChild(document.createTextNode(" … "));
        var mark = el("span", "qx-nb-quote", cutQuote(q.text));
        mark.style.setProperty("--qx-nb-tint", core.tint(q.colour));
        body.appendChild(mark);
      });
    } else if (it.text) {
      var text = el("span", it.hasHl ? "qx-nb-quote" : "qx-nb-text", it.text);
      if (it.hasHl) text.style.setProperty("--qx-nb-tint", core.tint(it.c));
      body.appendChild(text);
    }
    return body;
  }

  function card(it, withWork) {
    var c = el("article", "qx-nb-card qx-nb-t-" + it.type);
    c.setAttribute("data-key", it.key);
    c.setAttribute("data-id", it.id);
    c.style.setProperty("--qx-nb-work", it.color);
    var open = button("qx-nb-open");
    if (withWork) {
      var work = el("span", "qx-nb-work");
      work.append(el("span", "qx-nb-title", it.title));
      if (it.author) work.append(el("span", "qx-nb-author", it.author));
      open.appendChild(work);
    }
    var meta = el("span", "qx-nb-meta");
    meta.appendChild(el("span", "qx-nb-kind", kindLabel(it)));
    var place = [placeLabel(it), core.relTime(it.ts, Date.now())].filter(Boolean).join(" · ");
    if (place) meta.appendChild(el("span", "qx-nb-place", place));
    it.labels.forEach(function (l) {
      var chip = el("span", "qx-nb-lab", l);
      chip.style.setProperty("--qx-nb-lab", core.labelColour(l));
      meta.appendChild(chip);
    });
    open.appendChild(meta);
    var body = cardBody(it);
    if (body.childNodes.length) open.appendChild(body);
    if (it.note) open.appendChild(el("span", "qx-nb-note", it.note));
    c.appendChild(open);
    if (it.type === "bm") {
      var acts = el("div", "qx-nb-acts");
      acts.append(button("qx-nb-edit", "✎", "Note and labels"), button("qx-nb-x", "×", "Remove bookmark"));
      c.appendChild(acts);
    }
    return c;
  }

  /* ---- Drawing ---- */

  function drawChips(counts) {
    var f = filterNow();
    view.querySelectorAll(".qx-nb-f").forEach(function (chip) {
      var key = chip.getAttribute("data-f");
      chip.querySelector(".qx-nb-n").textContent = String(counts[key]);
      chip.classList.toggle("on", key === f);
      chip.setAttribute("aria-pressed", key === f ? "true" : "false");
    });
  }

  function drawLabels(items) {
    var list = core.labels(items);
    if (label && !list.some(function (l) { return l.label === label; })) label = null;
    var row = view.querySelector(".qx-nb-labels");
    var box = row.querySelector(".qx-nb-labels-list");
    box.textContent = "";
    row.hidden = !list.length;
    list.forEach(function (l) {
      var chip = button("qx-nb-chip qx-nb-labchip" + (l.label === label ? " on" : ""));
      chip.setAttribute("data-label", l.label);
      chip.setAttribute("aria-pressed", l.label === label ? "true" : "false");
      chip.style.setProperty("--qx-nb-lab", l.colour);
      chip.append(el("span", "qx-nb-labname", l.label), el("span", "qx-nb-n", String(l.count)));
      box.appendChild(chip);
    });
  }

  function drawGroup(list, group, sort, closed) {
    var details = el("details", "qx-nb-group");
    details.setAttribute("data-group", group.id);
    details.open = !closed[group.id];
    var summary = el("summary", "qx-nb-sum");
    if (sort === "work") {
      var square = el("span", "qx-nb-square");
      square.style.background = group.color;
      summary.append(square, el("span", "qx-nb-sum-t", group.name));
      if (group.author) summary.appendChild(el("span", "qx-nb-sum-a", group.author));
    } else {
      summary.appendChild(el("span", "qx-nb-sum-t", group.name));
    }
    summary.appendChild(el("span", "qx-nb-sum-n", String(group.items.length)));
    details.appendChild(summary);
    var grid = el("div", "qx-nb-grid");
    details.appendChild(grid);
    // Drawing a group open fires "toggle" too: only a change of the stored state is written, and only that group's.
    details.addEventListener("toggle", function () {
      var now = closedGroups();
      if (!now[group.id] === details.open) return;
      if (details.open) delete now[group.id]; else now[group.id] = 1;
      __qxStore.set("qx-nb-closed", JSON.stringify(now));
    });
    list.appendChild(details);
    return grid;
  }

  function drawEmpty(box, anyItems) {
    box.textContent = "";
    if (anyItems) {
      box.append(el("h2", "qx-nb-empty-h", "Nothing matches"), el("p", null, "Try another word, or show everything."));
      return;
    }
    var p = el("p");
    p.append("In a text, tap a paragraph’s ✎ and choose ", el("strong", null, "Bookmark"), ", select a few words and tap ",
      el("strong", null, "Bookmark"), ", or use the ribbon button at the top of the reader. Highlights and notes you make appear here too.");
    box.append(el("h2", "qx-nb-empty-h", "Nothing saved yet"), p);
  }

  // `typing`: the search changed, nothing in storage did, so the items drawn last are filtered again.
  function redraw(typing) {
    if (!view) return;
    if (stopDrawing) stopDrawing();
    stopDrawing = null;
    var items = typing && lastItems ? lastItems : allItems();
    lastItems = items;
    var counts = core.counts(items);
    view.querySelector(".qx-nb-count").textContent = items.length ? plural(items.length, "item") : "";
    drawChips(counts);
    drawLabels(items);
    var sort = sortNow();
    view.querySelector(".qx-nb-sort").value = sort;
    shown = core.filter(items, { f: filterNow(), label: label, q: query });
    var list = view.querySelector(".qx-nb-list");
    list.textContent = "";
    var empty = view.querySelector(".qx-nb-empty");
    empty.hidden = shown.length > 0;
    if (!shown.length) { drawEmpty(empty, items.length > 0); return; }
    var groups = core.arrange(shown, sort), steps = [];
    if (sort === "recent") {
      var grid = el("div", "qx-nb-grid");
      list.appendChild(grid);
      steps = groups[0].items.map(function (it) { return function () { grid.appendChild(card(it, true)); }; });
    } else {
      var closed = closedGroups();
      groups.forEach(function (g) {
        var grid;
        steps.push(function () { grid = drawGroup(list, g, sort, closed); });
        g.items.forEach(function (it) { steps.push(function () { grid.appendChild(card(it, sort !== "work")); }); });
      });
    }
    stopDrawing = __qxStudyUtil.drawProgressively(list, steps);
  }

  function isOpen() { return !!(view && view.classList.contains("open")); }
  nb.redrawIfOpen = function () { if (isOpen()) redraw(); };

  /* ---- Opening an item ---- */

  function passageFor(col, it) {
    if (it.type === "bm") return nb.findPassage(col, it);
    return col.querySelector('[data-qx-idx="' + it.position + '"]') || col.querySelectorAll(PASSAGE)[it.position] || null;
  }

  function pointOut(col, passage) {
    __qxJumpTo(passage, col, 40);
    passage.classList.add("qx-nb-flash");
    setTimeout(function () { passage.classList.remove("qx-nb-flash"); }, 2600);
    nb.ribbonsSoon();
  }

  function showing(key) {
    var current = window.currentDialogue;
    return !!(current && (current.key || current.en) === key);
  }

  function openItem(it) {
    var work = resolve(it.key);
    if (!work) return;
    close();
    var readerView = $("reader-view");
    if (!(readerView && readerView.classList.contains("open") && showing(it.key))) openReader(work, it.type === "bm" ? it.scrollTop : 0);
    var tries = 0;
    var timer = setInterval(function () {
      var col = $("reader-content");
      var passage = col && showing(it.key) ? passageFor(col, it) : null;
      var ready = passage && col.scrollHeight - col.clientHeight >= 4;
      if (ready) {
        clearInterval(timer);
        pointOut(col, passage);
      } else if (++tries >= 40) {
        clearInterval(timer);
        if (col && it.type === "bm" && showing(it.key)) col.scrollTop = it.scrollTop;
      }
    }, 120);
  }

  function itemOf(cardEl) {
    var key = cardEl.getAttribute("data-key"), id = cardEl.getAttribute("data-id");
    return shown.filter(function (it) { return it.key === key && it.id === id; })[0] || null;
  }

  /* ---- Export ---- */

  function exportShown() {
    var text = core.markdown(shown, __qxStudyUtil.fileDate());
    var name = "calimere-fennick-saved-" + __qxStudyUtil.fileDate() + ".md";
    var file = null;
    try { file = new File([text], name, { type: "text/markdown" }); } catch (e) { file = null; }
    if (file && navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file], title: "Saved passages" }).catch(function () { /* a refused share is no fault */ });
      return;
    }
    __qxStudyUtil.saveFile(name, text, "text/markdown");
  }

  /* ---- Events ---- */

  function onClick(e) {
    var t = e.target;
    if (t.closest(".qx-nb-back")) { close(); return; }
    var chip = t.closest(".qx-nb-f");
    if (chip) { __qxStore.set("qx-nb-f", chip.getAttribute("data-f")); redraw(); return; }
    var lab = t.closest(".qx-nb-labchip");
    if (lab) {
      var name = lab.getAttribute("data-label");
      label = label === name ? null : name;
      redraw();
      var again = view.querySelector('.qx-nb-labchip[data-label="' + CSS.escape(name) + '"]');
      if (again) again.focus();
      return;
    }
    if (t.closest(".qx-nb-export")) { exportShown(); return; }
    var cardEl = t.closest(".qx-nb-card");
    if (!cardEl) return;
    var it = itemOf(cardEl);
    if (!it) return;
    if (t.closest(".qx-nb-x")) nb.removeBookmark(it.key, it.id);
    else if (t.closest(".qx-nb-edit")) nb.editBookmark(it.key, it.id);
    else openItem(it);
  }

  function build() {
    view = el("div", "qx-page");
    view.id = "qx-nb";
    view.setAttribute("role", "dialog");
    view.setAttribute("aria-modal", "true");
    view.setAttribute("aria-labelledby", "qx-nb-h");
    view.tabIndex = -1;
    var inner = el("div", "qx-page-in qx-nb-in");
    var head = el("header", "qx-page-head qx-nb-head");
    var back = button("qx-page-back qx-nb-back", null, "Back to the library");
    back.innerHTML = CHEVRON + "<span>Library</span>";
    var h = el("h1", null, "Saved");
    h.id = "qx-nb-h";
    head.append(back, h, el("span", "qx-nb-count"));

    var tools = el("div", "qx-nb-tools");
    var search = el("input", "qx-nb-q");
    search.type = "search";
    search.placeholder = "Search your bookmarks, highlights and notes";
    search.setAttribute("aria-label", "Search saved passages");
    search.autocomplete = "off";
    search.addEventListener("input", function () { query = search.value; redraw(true); });
    var filters = el("div", "qx-nb-filters");
    filters.setAttribute("role", "group");
    filters.setAttribute("aria-label", "Show");
    FILTERS.forEach(function (pair) {
      var chip = button("qx-nb-chip qx-nb-f");
      chip.setAttribute("data-f", pair[0]);
      chip.append(el("span", null, pair[1]), el("span", "qx-nb-n"));
      filters.appendChild(chip);
    });
    var sort = el("select", "qx-nb-sort");
    sort.setAttribute("aria-label", "Order");
    SORTS.forEach(function (pair) {
      var o = el("option", null, pair[1]);
      o.value = pair[0];
      sort.appendChild(o);
    });
    sort.addEventListener("change", function () { __qxStore.set("qx-nb-sort", sort.value); redraw(); });
    tools.append(search, filters, sort, button("qx-nb-export", "Export ↓"));

    var labels = el("div", "qx-nb-labels");
    labels.hidden = true;
    labels.append(el("span", "qx-nb-labels-h", "Labels"), el("div", "qx-nb-labels-list"));
    var empty = el("div", "qx-nb-empty");
    empty.hidden = true;
    inner.append(head, tools, labels, el("div", "qx-nb-list"), empty);
    view.appendChild(inner);
    view.addEventListener("click", onClick);
    document.body.appendChild(view);
  }

  function markCurrent(t, on) {
    if (!t) return;
    t.classList.toggle("cur", on);
    if (on) t.setAttribute("aria-current", "page"); else t.removeAttribute("aria-current");
  }

  function tabRow() { return document.querySelector("#qx-tb2 .qx-tb2-tabs .qx-tb2-in"); }

  window.qxOpenSaved = function (filter) {
    if (!view) return;
    var cont = $("qx-cont");
    if (cont && cont.classList.contains("open")) {
      var contBack = cont.querySelector(".qx-cont-back");
      if (contBack) contBack.click();
    }
    if (FILTERS.some(function (p) { return p[0] === filter; })) __qxStore.set("qx-nb-f", filter);
    redraw();
    view.classList.add("open");
    root.classList.add("qx-nb-open");
    view.scrollTop = 0;
    var row = tabRow();
    if (row) row.querySelectorAll(".qx-tb2-tab").forEach(function (t) { markCurrent(t, t === tab); });
    view.focus({ preventScroll: true });
  };

  function close() {
    if (!isOpen()) return;
    view.classList.remove("open");
    root.classList.remove("qx-nb-open");
    markCurrent(tab, false);
    var cont = $("qx-cont");
    if (!(cont && cont.classList.contains("open"))) {
      var row = tabRow();
      markCurrent(row && row.querySelector(".qx-tb2-tab"), true);
    }
  }

  function install() {
    var row = tabRow();
    if (!row) return false;
    build();
    tab = el("a", "qx-tb2-tab", "Saved");
    tab.id = "qx-nb-tab";
    tab.href = "#";
    var after = $("qx-cont-tab") || row.querySelector(".qx-tb2-tab");
    if (after && after.parentNode === row) after.after(tab); else row.appendChild(tab);
    tab.addEventListener("click", function (e) { e.preventDefault(); qxOpenSaved(); });
    row.addEventListener("click", function (e) {
      var other = e.target.closest(".qx-tb2-tab");
      if (other && other !== tab) close();
    });
    root.classList.add("qx-nb-on");
    return true;
  }

  document.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && isOpen() && !(nb.editorOpen && nb.editorOpen())) close();
  }, true);
  window.addEventListener("hashchange", function () {
    if (/^#\/read\//.test(location.hash)) close();
  });

  // Another tab's highlights, notes and view settings show here at once (bookmarks are redrawn with the ribbons).
  __qxStore.onChange(function (key) {
    if (key === null || key.indexOf("qx_ann:") === 0 || key.indexOf("qx-nb-") === 0) nb.redrawIfOpen();
  });

  __qxOnBoot("study/notebook", function () { __qxRetry(install, 250, 80); });
})();
