// SPDX-License-Identifier: GPL-3.0-or-later
/* The contents sidebar beside the reading column on wide windows (shown while the find bar is open): the work's
   headings, else its references, at most 220 of them, with the current one following the scroll. Built from the
   work's entries, so every section is listed and reachable even before its block is on the page. */
(function () {
  if (!__qxOnce("__qxTocSidebar")) return;
  var MAX = 220;
  var built = null; // {key, entries, items: [{idx, marker}]}
  var frame = 0;
  var timer = 0;

  function $(id) { return document.getElementById(id); }

  // Targets as entries: headings when there are two or more, else the reference markers; every d-th when many.
  function targetsOf(text) {
    var data = __qxContents(text);
    var list = data.headers.length >= 2
      ? data.headers.map(function (h) { return { idx: h.idx, label: h.label, kind: "hdr" }; })
      : data.markers.map(function (m) { return { idx: m.idx, label: m.value.trim(), kind: "st", marker: !m.header }; });
    if (list.length > MAX) {
      var d = Math.ceil(list.length / MAX);
      list = list.filter(function (t, i) { return i % d === 0; });
    }
    return list;
  }

  function build() {
    var body = $("qx-toc-body");
    if (!body) return;
    var text = __qxReaderUtil.currentText();
    if (built && text && built.key === __qxU.curKey() && built.entries === text.entries) { tag(); current(); return; }
    body.textContent = "";
    built = text ? { key: __qxU.curKey(), entries: text.entries, items: [] } : null;
    body.setAttribute("data-key", built ? built.key : "");
    var targets = text ? targetsOf(text) : [];
    targets.forEach(function (t, i) {
      if (!t.label) return;
      var b = document.createElement("button");
      b.type = "button";
      b.className = "qx-toc-item " + t.kind;
      b.setAttribute("data-target", String(i));
      b.textContent = t.label;
      body.appendChild(b);
      built.items.push({ idx: t.idx, marker: !!t.marker, button: b, target: i });
    });
    if (!built || !built.items.length) {
      var empty = document.createElement("div");
      empty.className = "qx-toc-empty";
      empty.textContent = "No sections";
      body.appendChild(empty);
    }
    tag();
    current();
  }

  // Listed targets on the page carry their index in the list.
  function tag() {
    if (!built) return;
    built.items.forEach(function (it) {
      var col = $("reader-content");
      var block = __qxBlocks.of(col, it.idx);
      var el = block && ((it.marker && block.querySelector("[data-st]")) || block);
      if (el && el.getAttribute("data-qx-toc") !== String(it.target)) el.setAttribute("data-qx-toc", String(it.target));
    });
  }

  function current() {
    frame = 0;
    var body = $("qx-toc-body");
    if (!built || !built.items.length || !body || !body.offsetParent) return;
    var at = __qxReaderUtil.entryAtLine(24);
    var active = built.items[0];
    for (var i = 0; i < built.items.length && built.items[i].idx <= at; i++) active = built.items[i];
    built.items.forEach(function (it) { it.button.classList.toggle("active", it === active); });
    var b = active.button;
    if (b.offsetTop < body.scrollTop || b.offsetTop + b.offsetHeight > body.scrollTop + body.clientHeight) {
      body.scrollTop = b.offsetTop - body.clientHeight / 2 + b.offsetHeight / 2;
    }
  }
  function soon() { if (!frame) frame = requestAnimationFrame(current); }

  function install() {
    if ($("qx-toc")) return;
    var aside = document.createElement("aside");
    aside.id = "qx-toc";
    aside.setAttribute("aria-label", "Table of contents");
    var h = document.createElement("h2");
    h.className = "qx-toc-h";
    h.textContent = "Contents";
    var body = document.createElement("div");
    body.id = "qx-toc-body";
    aside.appendChild(h);
    aside.appendChild(body);
    document.body.appendChild(aside);
    body.addEventListener("click", function (e) {
      var b = e.target.closest && e.target.closest(".qx-toc-item");
      if (!b || !built) return;
      var it = built.items[Array.prototype.indexOf.call(body.querySelectorAll(".qx-toc-item"), b)];
      if (it) __qxJumpToEntry(it.idx, 14, it.marker);
    });
    var col = $("reader-content");
    if (col) {
      col.addEventListener("scroll", soon, { passive: true });
      try {
        new MutationObserver(function () {
          clearTimeout(timer);
          timer = setTimeout(function () { __qxGuard(build); }, 60);
        }).observe(col, { childList: true });
      } catch (e) {
        console.warn("[qx]", e);
      }
      if (col.children.length) build();
    }
    // The sidebar appears when the find bar opens: bring its current item into view then.
    try {
      new MutationObserver(soon).observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    } catch (e) {
      console.warn("[qx]", e);
    }
    build();
  }

  __qxOnBoot("look/contents-sidebar", install);
})();
