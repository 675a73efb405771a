// SPDX-License-Identifier: GPL-3.0-or-later
/* Single-work shortcut: an author chip whose author has one work (counting other
   versions of it as the same work) goes straight to the reader route. */
(function () {
  if (!__qxOnce("__qxSingleWork")) return;

  var cache = null;

  // Other translations and source-language texts of one work share its stem.
  function stem(key) { return String(key).replace(/-(b|c|e|gr|[a-h])$/, ""); }

  function buildCache() {
    cache = {};
    try {
      var el = document.getElementById("tolvar-manifest");
      var text = el ? el.textContent.trim() : "";
      var books = text ? (JSON.parse(text).books || []) : [];
      books.forEach(function (b) {
        var m = b && b.meta;
        if (!m || !m.key || !m.author || m.hidden) return;
        (cache[m.author] = cache[m.author] || []).push(m.key);
      });
    } catch (e) {
      console.warn("[qx]", e);
      cache = {};
    }
  }

  function singleWorkOf(author) {
    if (!cache) buildCache();
    var keys = cache[author];
    if (!keys || !keys.length) return null;
    var s = stem(keys[0]);
    return keys.every(function (k) { return stem(k) === s; }) ? keys[0] : null;
  }
  __qxHomeUtil.singleWorkOf = singleWorkOf;

  function handle(e) {
    if (e.type === "keydown" && e.key !== "Enter" && e.key !== " ") return;
    var chip = e.target && e.target.closest && e.target.closest(".qx-author-chip[data-author-group]");
    if (!chip) return;
    var key = singleWorkOf(chip.getAttribute("data-author-group"));
    if (!key) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    location.hash = "#/read/" + encodeURIComponent(key);
  }
  window.addEventListener("click", handle, true);
  window.addEventListener("keydown", handle, true);
})();
