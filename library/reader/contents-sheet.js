// SPDX-License-Identifier: GPL-3.0-or-later
/* The contents sheet behind the top bar's contents button: the work's sections (or its few references, or its
   books), the current one following the scroll, and a grid of its references. Built from the work's entries on
   every opening, so a section far from the page's rendered part is listed and reached like any other. */
(function () {
  if (!__qxOnce("__qxContentsSheet")) return;
  var ICON = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M5 7h14M5 12h14M5 17h10"/></svg>';
  var NOT_REFS = { "": 1, "?": 1, HDR: 1, "—": 1, "-": 1 };
  var items = [];
  var frame = 0;

  function $(id) { return document.getElementById(id); }
  function area() { return $("reader-content"); }
  function isOpen() { var s = $("qx-mtoc"); return !!(s && s.classList.contains("open")); }

  function hdrLabel(text) { return text.replace(/\s+/g, " ").trim().replace(/^[^A-Za-z0-9]+/, ""); }

  // The contents items of a work: {idx, label, kind, marker}.
  function itemsOf(text) {
    var data = __qxContents(text);
    if (data.headers.length >= 2) {
      return data.headers.map(function (h) { return { idx: h.idx, label: hdrLabel(h.label), kind: "hdr" }; });
    }
    var markers = data.markers.filter(function (m) { return !m.header; });
    if (markers.length > 80 && markers[0].value.indexOf(".") >= 0) {
      var seen = {}, groups = [];
      markers.forEach(function (m) {
        var part = m.value.split(".")[0];
        if (seen[part]) return;
        seen[part] = true;
        groups.push({ idx: m.idx, label: "Book " + part, kind: "group", marker: true });
      });
      return groups;
    }
    if (markers.length >= 4) return [];
    return markers.map(function (m) { return { idx: m.idx, label: m.value.trim(), kind: "st", marker: true }; });
  }

  function referenceValues(text) {
    var seen = {}, out = [];
    __qxContents(text).markers.forEach(function (m) {
      if (NOT_REFS[m.value] || seen[m.value]) return;
      seen[m.value] = true;
      out.push(m);
    });
    return out;
  }

  function gridHeading(text, values) {
    var pageLike = values.some(function (m) { return /^\d+[a-e]\d*$/.test(m.value); });
    if (!pageLike) return "Sections";
    var ref = text.reference || {};
    return ref.label ? ref.label + " pages" : "Stephanus pages";
  }

  function build() {
    var sheet = $("qx-mtoc");
    if (sheet) return sheet;
    var backdrop = document.createElement("div");
    backdrop.id = "qx-mtoc-backdrop";
    backdrop.addEventListener("click", qxContentsClose);
    sheet = document.createElement("div");
    sheet.id = "qx-mtoc";
    sheet.setAttribute("role", "dialog");
    sheet.setAttribute("aria-modal", "true");
    sheet.setAttribute("aria-label", "Contents");
    sheet.innerHTML = '<div class="mtoc-grip" aria-hidden="true"></div><div class="mtoc-head"><h2 class="mtoc-title">Contents</h2>' +
      '<button type="button" class="mtoc-x" aria-label="Close">×</button></div><div id="qx-mtoc-body"></div>';
    sheet.querySelector(".mtoc-x").addEventListener("click", qxContentsClose);
    sheet.addEventListener("click", onSheetClick);
    sheet.addEventListener("keydown", trapTab);
    document.body.appendChild(backdrop);
    document.body.appendChild(sheet);
    return sheet;
  }

  function fill(body, text) {
    body.textContent = "";
    body.removeAttribute("data-stgrid-key");
    items = text ? itemsOf(text).filter(function (it) { return it.label; }) : [];
    var col = area();
    items.forEach(function (it, i) {
      var b = document.createElement("button");
      b.type = "button";
      b.className = "mtoc-item " + (it.kind === "hdr" ? "hdr" : "sub");
      b.setAttribute("data-t", String(i));
      b.textContent = it.label;
      body.appendChild(b);
      var block = __qxBlocks.of(col, it.idx);
      var target = block && ((it.marker && block.querySelector("[data-st]")) || block);
      if (target) target.setAttribute("data-qx-mtoc", String(i));
    });
    var values = text ? referenceValues(text) : [];
    if (!items.length) {
      var empty = document.createElement("div");
      empty.className = "mtoc-empty";
      empty.textContent = "No sections in this text";
      if (__qxContents(text || {}).markers.filter(function (m) { return !m.header; }).length >= 4) empty.hidden = true;
      body.appendChild(empty);
    }
    if (!text) return;
    body.setAttribute("data-stgrid-key", __qxU.curKey() || "");
    if (values.length < 4 || values.length > 1600) return;
    var h = document.createElement("div");
    h.className = "qx-stgrid-h";
    h.textContent = gridHeading(text, values);
    var grid = document.createElement("div");
    grid.className = "qx-stgrid";
    values.forEach(function (m) {
      var b = document.createElement("button");
      b.type = "button";
      b.setAttribute("data-hst", m.value);
      b.setAttribute("data-idx", String(m.idx));
      b.textContent = m.value;
      grid.appendChild(b);
    });
    body.appendChild(h);
    body.appendChild(grid);
  }

  function markCurrent() {
    frame = 0;
    var body = $("qx-mtoc-body");
    if (!isOpen() || !body || !items.length) return;
    var at = __qxReaderUtil.entryAtLine(24);
    var active = 0;
    for (var i = 0; i < items.length && items[i].idx <= at; i++) active = i;
    var buttons = body.querySelectorAll(".mtoc-item");
    buttons.forEach(function (b, n) { b.classList.toggle("active", n === active); });
    var b = buttons[active];
    if (b && (b.offsetTop < body.scrollTop || b.offsetTop + b.offsetHeight > body.scrollTop + body.clientHeight)) {
      body.scrollTop = b.offsetTop - body.clientHeight / 2;
    }
  }
  function markSoon() { if (!frame) frame = requestAnimationFrame(markCurrent); }

  // The listening subsystem follows the reader to a chosen target; it is not part of this build.
  function follow(el) {
    if (el && typeof window.qxAudioFollowTo === "function") __qxGuard(function () { qxAudioFollowTo(el); });
  }

  function onSheetClick(e) {
    var it = e.target.closest && e.target.closest(".mtoc-item");
    if (it) {
      var item = items[Number(it.getAttribute("data-t"))];
      if (item) follow(__qxJumpToEntry(item.idx, 14, item.marker));
      qxContentsClose();
      return;
    }
    var ref = e.target.closest && e.target.closest(".qx-stgrid button[data-hst]");
    if (ref) {
      var marker = __qxJumpToEntry(Number(ref.getAttribute("data-idx")), 14, true);
      if (marker) {
        marker.classList.add("st-highlight");
        setTimeout(function () { marker.classList.remove("st-highlight"); }, 1600);
        follow(marker);
      }
      qxContentsClose();
    }
  }

  // The sheet is modal: Tab and Shift+Tab go round its own buttons.
  function trapTab(e) {
    if (e.key !== "Tab") return;
    var list = $("qx-mtoc").querySelectorAll("button");
    if (!list.length) return;
    var first = list[0], last = list[list.length - 1];
    if (e.shiftKey && document.activeElement === first) { e.preventDefault(); last.focus(); }
    else if (!e.shiftKey && document.activeElement === last) { e.preventDefault(); first.focus(); }
  }

  function open() {
    __qxReaderBar.closeOthers("contents");
    var sheet = build();
    fill($("qx-mtoc-body"), __qxReaderUtil.currentText());
    $("qx-mtoc-backdrop").classList.add("open");
    sheet.classList.add("open");
    var btn = $("qx-mtoc-btn");
    if (btn) btn.setAttribute("aria-expanded", "true");
    markCurrent();
    var focus = sheet.querySelector(".mtoc-item.active") || sheet.querySelector(".mtoc-x");
    if (focus) focus.focus({ preventScroll: true });
  }

  window.qxContentsClose = function () {
    var sheet = $("qx-mtoc"), backdrop = $("qx-mtoc-backdrop");
    if (!sheet || !sheet.classList.contains("open")) return;
    sheet.classList.remove("open");
    if (backdrop) backdrop.classList.remove("open");
    var btn = $("qx-mtoc-btn");
    if (btn) {
      btn.setAttribute("aria-expanded", "false");
      if (sheet.contains(document.activeElement) && btn.offsetParent) btn.focus({ preventScroll: true });
    }
  };

  function ensureButton() {
    __qxReaderBar.button({
      id: "qx-mtoc-btn", className: "mtoc-btn", title: "Contents", label: "Contents", popup: "dialog", icon: ICON,
      onClick: function () { if (isOpen()) qxContentsClose(); else open(); }
    }, function (group, btn) { group.insertBefore(btn, group.firstChild); });
  }
  __qxReaderBar.popover("contents", qxContentsClose);

  function start() {
    ensureButton();
    setTimeout(ensureButton, 1000);
    var col = area();
    if (col) col.addEventListener("scroll", function () { if (isOpen()) markSoon(); }, { passive: true });
  }
  __qxOnBoot("reader/contents-sheet", start);
})();
