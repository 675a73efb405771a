// SPDX-License-Identifier: GPL-3.0-or-later
/* The reading faces are files of the tree, read when first drawn with; once the home is on screen they are
   fetched and decoded in idle time, so the first work opened draws its text in its own face at once. */
(function () {
  if (!__qxOnce("__qxReadingFaces")) return;
  if (!document.fonts || typeof document.fonts.load !== "function") return;
  var FACES = ['400 1em "Literata"', 'italic 400 1em "Literata"', '600 1em "Literata"'];

  function warm() {
    FACES.forEach(function (face) {
      document.fonts.load(face).catch(function (e) { console.warn("[qx]", "reading face not loaded", face, e); });
    });
  }

  function afterHome() {
    if (typeof requestIdleCallback === "function") requestIdleCallback(warm, { timeout: 1500 });
    else setTimeout(warm, 300);
  }

  __qxOnBoot("look/reading-faces", afterHome);
})();
