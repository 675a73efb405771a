// SPDX-License-Identifier: GPL-3.0-or-later
/* Volume links: works that are volumes of one title by one author (the manifest's titles without their
   ", Volume II", ", Part I" or "(Books I–IV)") end with the volume's number and links to its neighbours. */
(function () {
  if (!__qxOnce("__qxVolumes")) return;
  var table = null;
  var timer = 0;

  function stripTitle(title) {
    return String(title || "")
      .replace(/\s*\((?:books?\s+)?[ivxlcdm\d]+\s*[–—-]\s*[ivxlcdm\d]+\)\s*$/i, "")
      .replace(/,?\s+part\s+[ivxlcdm]+\s*$/i, "")
      .replace(/,?\s+volume\s+[ivxlcdm]+\s*$/i, "")
      .trim();
  }

  // key -> {idx, total, prev, next}; prev and next are {key, title} or null.
  __qxReaderUtil.volumeTable = function () {
    if (table) return table;
    table = {};
    var books = [];
    try {
      var block = document.getElementById("tolvar-manifest");
      var data = JSON.parse((block && block.textContent) || "{}");
      books = Array.isArray(data.books) ? data.books : [];
    } catch (e) {
      console.warn("[qx]", e);
    }
    var sets = {}, order = [];
    books.forEach(function (b) {
      var m = b && b.meta;
      if (!m || !m.key || m.hidden) return;
      var setKey = (m.author || "") + "\u241F" + stripTitle(m.en);
      if (!sets[setKey]) { sets[setKey] = []; order.push(setKey); }
      sets[setKey].push({ key: m.key, title: m.en || m.key });
    });
    order.forEach(function (k) {
      var set = sets[k];
      if (set.length < 2) return;
      set.forEach(function (v, i) {
        table[v.key] = { idx: i, total: set.length, prev: set[i - 1] || null, next: set[i + 1] || null };
      });
    });
    return table;
  };

  function slot(cls, label, vol) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "vn-btn " + cls;
    var l = document.createElement("span");
    l.className = "vn-label";
    l.textContent = label;
    var t = document.createElement("span");
    t.className = "vn-title";
    t.textContent = vol ? vol.title : "";
    b.appendChild(l);
    b.appendChild(t);
    if (vol) {
      b.setAttribute("data-go", vol.key);
    } else {
      b.classList.add("vn-none");
      b.disabled = true;
      b.setAttribute("aria-hidden", "true");
      b.tabIndex = -1;
    }
    return b;
  }

  function render() {
    var col = document.getElementById("reader-content");
    var key = __qxU.curKey();
    if (!col || !key) return;
    var nav = document.getElementById("qx-volnav");
    var vol = __qxReaderUtil.volumeTable()[key];
    var rendered = __qxBlocks.has(col);
    if (!vol || !rendered) {
      if (nav) nav.parentNode.removeChild(nav);
      return;
    }
    if (nav && nav.getAttribute("data-key") === key && nav.parentNode === col) {
      // Blocks that arrive after it leave it at the end all the same.
      if (col.lastElementChild !== nav) col.appendChild(nav);
      return;
    }
    if (nav) nav.parentNode.removeChild(nav);
    nav = document.createElement("nav");
    nav.id = "qx-volnav";
    nav.setAttribute("data-key", key);
    nav.setAttribute("aria-label", "Volumes");
    var count = document.createElement("div");
    count.className = "vn-count";
    count.textContent = "Volume " + (vol.idx + 1) + " of " + vol.total;
    var row = document.createElement("div");
    row.className = "vn-row";
    row.appendChild(slot("vn-prev", "← Previous", vol.prev));
    row.appendChild(slot("vn-next", "Next →", vol.next));
    nav.appendChild(count);
    nav.appendChild(row);
    col.appendChild(nav);
  }

  document.addEventListener("click", function (e) {
    var b = e.target.closest && e.target.closest("#qx-volnav .vn-btn[data-go]");
    if (!b) return;
    __qxGuard(function () {
      var work = qxResolveDialogue(b.getAttribute("data-go"));
      if (!work) return;
      openReader(work);
      if (typeof qxPlaceStart === "function") qxPlaceStart();
    });
  });

  function watch() {
    var col = document.getElementById("reader-content");
    if (!col || typeof MutationObserver !== "function") return;
    new MutationObserver(function () {
      clearTimeout(timer);
      timer = setTimeout(function () { __qxGuard(render); }, 90);
    }).observe(col, { childList: true });
  }
  __qxOnBoot("reader/volumes", watch);
})();
