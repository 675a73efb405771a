// SPDX-License-Identifier: GPL-3.0-or-later
/* The start screen is decided here, in the head, before the body exists: html gets qx-intro unless the address
   already names something to show (a text, an entry, a search), the user prefers reduced motion, or the scene is
   switched off. Any error leaves the start screen off. qx-lib3d-wait keeps the hall picture from flashing up
   before a scene that is about to be drawn. */
(function () {
  var SKIPPED_BY_HASH = ["read", "reader", "article", "dict", "dialog", "work", "book", "entry", "course", "encyclopedia/"];
  var root = document.documentElement;
  try {
    var calm = !!(window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches);
    var readable = __qxStore.readable();
    var off = readable && __qxStore.get("tolvar_lib3d", "on") === "off";
    if (calm || off) return;
    root.classList.add("qx-lib3d-wait");
    if (!readable) return;
    var hash = location.hash.toLowerCase();
    if (SKIPPED_BY_HASH.some(function (word) { return hash.indexOf(word) >= 0; })) return;
    if (location.hash === "#encyclopedia" || /[?&]q=/.test(location.search)) return;
    root.classList.add("qx-intro");
  } catch (e) {
    root.classList.remove("qx-intro");
  }
})();
