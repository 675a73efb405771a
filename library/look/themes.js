// SPDX-License-Identifier: GPL-3.0-or-later
/* Theme switching: cycleTheme for the top bar's theme button (the "t" key lives with the shortcuts). */
(function () {
  if (!__qxOnce("__qxThemes")) return;

  var BASE = ["light", "sepia", "dark"];

  function storedTheme() { return __qxStore.get("tolvar_theme", "light"); }

  window.cycleTheme = function () {
    try {
      var list = window.qxThemeNames || BASE;
      var at = list.indexOf(storedTheme());
      var next = list[(at < 0 ? 0 : at + 1) % list.length];
      if (typeof window.qxSetTheme === "function") window.qxSetTheme(next);
      else if (window.Tolvar && typeof Tolvar.applyTheme === "function") Tolvar.applyTheme(next);
      else {
        document.documentElement.setAttribute("data-theme", next);
        __qxStore.set("tolvar_theme", next);
      }
    } catch (e) {
      console.warn("[qx]", e);
    }
  };

  function wireButton() {
    var btn = document.getElementById("lib-theme-btn");
    if (!btn || btn.__qxThemeWired) return;
    btn.__qxThemeWired = true;
    btn.setAttribute("aria-label", "Switch theme");
    btn.title = "Switch theme (Light · Sepia · Dark · Slate · Midnight)";
    if (!btn.getAttribute("onclick")) btn.addEventListener("click", function () { window.cycleTheme(); });
  }
  __qxOnBoot("look/themes", wireButton);
})();
