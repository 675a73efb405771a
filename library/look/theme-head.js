// SPDX-License-Identifier: GPL-3.0-or-later
/* Early theme: applies the stored theme, line spacing and margin before the first paint,
   and publishes the theme list and qxSetTheme. */
(function () {
  var root = document.documentElement;
  var THEMES = ["light", "sepia", "dark", "slate", "midnight"];
  var VARIANTS = { slate: 1, midnight: 1 };

  function applyThemeAttributes(name) {
    root.setAttribute("data-theme", VARIANTS[name] ? "dark" : name);
    if (VARIANTS[name]) root.setAttribute("data-variant", name);
    else root.removeAttribute("data-variant");
  }

  window.qxThemeNames = THEMES.slice();
  // The reader's line spacings (Compact, Normal, Relaxed) and margins (Wide, Normal, Narrow), which the reader
  // settings offer.
  window.__qxReadingSteps = { spacings: ["1.45", "1.7", "2.05"], margins: ["34px", "22px", "12px"] };

  window.qxSetTheme = function (name) {
    if (THEMES.indexOf(name) < 0) name = "light";
    applyThemeAttributes(name);
    __qxStore.set("tolvar_theme", name);
  };

  try {
    // An unlisted value lands here unchanged; the reader settings re-apply it through
    // qxSetTheme at start, which turns it into "light".
    var stored = __qxStore.get("tolvar_theme", "light");
    applyThemeAttributes(stored);
    root.setAttribute("data-hide-gr", "on");
    // Only the offered values: a stray stored value ("9") would make the text unreadable.
    var spacing = __qxStore.get("tolvar_linespacing");
    if (__qxReadingSteps.spacings.indexOf(spacing) >= 0) root.style.setProperty("--reader-line-height", spacing);
    var margin = __qxStore.get("tolvar_margin");
    if (__qxReadingSteps.margins.indexOf(margin) >= 0) root.style.setProperty("--reader-pad", margin);
  } catch (e) {
    console.warn("[qx] early theme", e);
    root.setAttribute("data-theme", "light");
    root.setAttribute("data-hide-gr", "on");
  }
})();
