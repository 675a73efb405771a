// SPDX-License-Identifier: GPL-3.0-or-later
/* Font size of the reading text: a ladder of 0.1 rem steps around 1.05 rem, kept in
   "dovrel_fontsize" and applied once at start, before any work opens. */
var ZOOM_MIN = 0.8;
var ZOOM_MAX = 1.8;
var ZOOM_STEP = 0.1;
var ZOOM_DEFAULT = 1.05;
var ZOOM_KEY = "dovrel_fontsize";

(function () {
  window.getZoom = function () {
    var raw = __qxStore.get(ZOOM_KEY, null);
    var z = raw === null || String(raw).trim() === "" ? NaN : Number(raw);
    return isFinite(z) && z >= ZOOM_MIN && z <= ZOOM_MAX ? z : ZOOM_DEFAULT;
  };

  window.applyZoom = function (z) {
    // The words at the top of the view stay there while the text grows or shrinks.
    qxKeepPlace(function () { document.documentElement.style.setProperty("--reader-font-size", z + "rem"); });
    __qxStore.set(ZOOM_KEY, String(z));
  };

  window.zoomStep = function (n) {
    // Halves round upward (-2.5 gives -2); the small epsilon absorbs binary fractions like 2.4999999.
    var k = Math.floor((getZoom() - ZOOM_DEFAULT) / ZOOM_STEP + 0.5 + 1e-9) + n;
    var z = Math.round((ZOOM_DEFAULT + k * ZOOM_STEP) * 100) / 100;
    applyZoom(Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z)));
  };

  window.zoomIn = function () { zoomStep(1); };
  window.zoomOut = function () { zoomStep(-1); };

  applyZoom(getZoom());
})();
