// SPDX-License-Identifier: GPL-3.0-or-later
/* The source-language blocks a reader left open, per work ("dovrel_greek_open"), and
   re-opening them after a work is rendered. */
(function () {
  var KEY = "dovrel_greek_open";

  window.getGreekOpen = function () {
    var store = __qxStore.getJSON(KEY, {});
    return store && typeof store === "object" && !Array.isArray(store) ? store : {};
  };

  window.saveGreekOpen = function (store) { __qxStore.set(KEY, store); };

  window.setGreekOpen = function (key, index, open) {
    if (!key) return;
    var store = getGreekOpen();
    var list = Array.isArray(store[key]) ? store[key].filter(function (i) { return i !== index; }) : [];
    if (open) list.push(index);
    if (list.length) store[key] = list; else delete store[key];
    saveGreekOpen(store);
  };

  window.applyGreekOpenState = function (key) {
    var content = document.getElementById("reader-content");
    var list = key ? getGreekOpen()[key] : null;
    if (!content || !Array.isArray(list)) return;
    list.forEach(function (i) {
      var block = content.querySelector('.gr-block[data-gr-idx="' + Number(i) + '"]');
      if (block) block.classList.add("open");
    });
  };
})();
