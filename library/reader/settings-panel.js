// SPDX-License-Identifier: GPL-3.0-or-later
/* Reader settings: the panel behind the reader's sun button (theme, line spacing, margins),
   the Tolvar.apply* operations, the work kind on the reading area, and the count line's version. */
(function () {
  if (!__qxOnce("__qxReaderSettings")) return;

  var root = document.documentElement;
  var Tolvar = (window.Tolvar = window.Tolvar || {});

  var SPACINGS = __qxReadingSteps.spacings;
  var MARGIN_VALUES = __qxReadingSteps.margins;
  var SPACING = [["Compact", SPACINGS[0]], ["Normal", SPACINGS[1]], ["Relaxed", SPACINGS[2]]];
  var MARGINS = [["Wide", MARGIN_VALUES[0]], ["Normal", MARGIN_VALUES[1]], ["Narrow", MARGIN_VALUES[2]]];
  var SUN = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"><circle cx="12" cy="12" r="3.6"/><path d="M12 3v2.2M12 18.8V21M3 12h2.2M18.8 12H21M5.6 5.6l1.6 1.6M16.8 16.8l1.6 1.6M5.6 18.4l1.6-1.6M16.8 7.2l1.6-1.6"/></svg>';

  function themeNames() { return window.qxThemeNames || ["light", "sepia", "dark", "slate", "midnight"]; }
  function label(name) { return name.charAt(0).toUpperCase() + name.slice(1); }
  function pop() { return document.getElementById("reading-settings-pop"); }

  function group(title, id, attr, choices) {
    return '<div class="rs-group"><div class="rs-label" id="' + id + '-l">' + title + "</div>" +
      '<div class="rs-seg" id="' + id + '" role="group" aria-labelledby="' + id + '-l">' +
      choices.map(function (c) {
        return '<button type="button" ' + attr + '="' + __qxU.esc(c[1]) + '">' + __qxU.esc(c[0]) + "</button>";
      }).join("") + "</div></div>";
  }

  function refresh() {
    var panel = pop();
    if (!panel) return;
    var theme = __qxStore.get("tolvar_theme", "light");
    var spacing = root.style.getPropertyValue("--reader-line-height").trim() || "1.7";
    var margin = root.style.getPropertyValue("--reader-pad").trim() || "22px";
    function mark(attr, value) {
      panel.querySelectorAll("[" + attr + "]").forEach(function (b) {
        var on = b.getAttribute(attr) === value;
        b.classList.toggle("active", on);
        b.setAttribute("aria-pressed", on ? "true" : "false");
      });
    }
    mark("data-theme-val", theme);
    mark("data-spacing-val", spacing);
    mark("data-margin-val", margin);
  }

  Tolvar.applyTheme = function (name) {
    if (typeof window.qxSetTheme === "function") qxSetTheme(name);
    refresh();
  };
  // Spacing and margins reflow the text: the words at the top of the view stay there.
  function keepPlace(change) {
    if (typeof window.qxKeepPlace === "function") qxKeepPlace(change);
    else change();
  }

  Tolvar.applySpacing = function (value) {
    keepPlace(function () { root.style.setProperty("--reader-line-height", value); });
    __qxStore.set("tolvar_linespacing", String(value));
    refresh();
  };
  Tolvar.applyMargin = function (value) {
    keepPlace(function () { root.style.setProperty("--reader-pad", value); });
    __qxStore.set("tolvar_margin", String(value));
    refresh();
  };
  Tolvar.applyGreekToggle = function (value) {
    var state = value === "show" ? "off" : "on";
    root.setAttribute("data-hide-gr", state);
    __qxStore.set("tolvar_hide_gr", state);
    if (typeof window.syncGreekAllBtn === "function") __qxGuard(syncGreekAllBtn);
    refresh();
  };

  function buildPanel() {
    if (pop()) return pop();
    var reader = document.getElementById("reader-view");
    if (!reader) return null;
    var panel = document.createElement("div");
    panel.id = "reading-settings-pop";
    panel.className = "reading-settings-pop";
    panel.setAttribute("role", "group");
    panel.setAttribute("aria-label", "Reading settings");
    panel.innerHTML =
      group("Theme", "rs-theme", "data-theme-val", themeNames().map(function (n) { return [label(n), n]; })) +
      group("Line spacing", "rs-spacing", "data-spacing-val", SPACING) +
      group("Margins", "rs-margin", "data-margin-val", MARGINS);
    panel.addEventListener("click", function (e) {
      var b = e.target.closest("button");
      if (!b) return;
      if (b.hasAttribute("data-theme-val")) Tolvar.applyTheme(b.getAttribute("data-theme-val"));
      else if (b.hasAttribute("data-spacing-val")) Tolvar.applySpacing(b.getAttribute("data-spacing-val"));
      else if (b.hasAttribute("data-margin-val")) Tolvar.applyMargin(b.getAttribute("data-margin-val"));
    });
    // Right after the top bar, so the keyboard reaches it before the text and its note references.
    var bar = reader.querySelector(".reader-topbar");
    reader.insertBefore(panel, bar ? bar.nextSibling : reader.firstChild);
    return panel;
  }

  function insertButton() {
    __qxReaderBar.button({
      id: "reading-settings-btn", title: "Reading settings (theme, spacing, margins)", label: "Reading settings",
      controls: "reading-settings-pop", icon: SUN, onClick: togglePanel
    }, function (group, btn) { group.insertBefore(btn, group.firstChild); });
  }

  function togglePanel(e, btn) {
    var panel = buildPanel();
    if (!panel) return;
    var open = !panel.classList.contains("open");
    if (open) __qxReaderBar.closeOthers("settings");
    panel.classList.toggle("open", open);
    btn.setAttribute("aria-expanded", open ? "true" : "false");
    refresh();
    // Opened from the keyboard (a click without a pointer), the panel takes the focus on its current choice.
    if (open && e.detail === 0) {
      var choice = panel.querySelector("button.active") || panel.querySelector("button");
      if (choice) choice.focus();
    }
  }

  function closePanel() {
    var panel = pop();
    if (!panel || !panel.classList.contains("open")) return;
    panel.classList.remove("open");
    var btn = document.getElementById("reading-settings-btn");
    if (btn) btn.setAttribute("aria-expanded", "false");
  }
  window.__qxCloseReadingSettings = closePanel;
  __qxReaderBar.popover("settings", closePanel);

  function start() {
    insertButton();
    buildPanel();
    var reader = document.getElementById("reader-view");
    if (reader) {
      reader.addEventListener("click", function (e) {
        var panel = pop();
        if (!panel || panel.contains(e.target)) return;
        if (e.target.closest && e.target.closest("#reading-settings-btn")) return;
        closePanel();
      });
    }
    var theme = __qxStore.get("tolvar_theme", null);
    if (theme !== null) Tolvar.applyTheme(theme);
    // A stored value outside the offered ones is replaced by Normal, as a stray zoom factor is by the default.
    var spacing = __qxStore.get("tolvar_linespacing", null);
    if (spacing !== null) Tolvar.applySpacing(SPACINGS.indexOf(spacing) >= 0 ? spacing : SPACINGS[1]);
    var margin = __qxStore.get("tolvar_margin", null);
    if (margin !== null) Tolvar.applyMargin(MARGIN_VALUES.indexOf(margin) >= 0 ? margin : MARGIN_VALUES[1]);
    Tolvar.applyGreekToggle("hide");
  }
  __qxOnBoot("reader/settings-panel", start);

  __qxWrap("openReader", function (kept, guard) {
    return function (work) {
      guard(function () {
        var content = document.getElementById("reader-content");
        var rec = work && typeof TEXTS !== "undefined" && TEXTS ? TEXTS[work.key] : null;
        if (!content) return;
        content.setAttribute("data-kind", (work && work.kind) || (rec && rec.kind) || "dialogue");
      });
      return kept.apply(this, arguments);
    };
  }, "reader-settings");

  __qxWrap("renderHome", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(function () {
        var count = document.getElementById("lib-count");
        if (count && window.APP_VERSION_NAME && count.textContent.indexOf("  ·  v") < 0) {
          count.textContent += "  ·  v" + APP_VERSION_NAME;
        }
      });
      return r;
    };
  }, "reader-settings");

  __qxWrap("makeCard", function (kept, guard) {
    return function (work) {
      var card = kept.apply(this, arguments);
      guard(function () {
        if (!card || card.querySelector(".card-badge") || typeof getCategory !== "function") return;
        var cat = getCategory(work);
        if (!cat) return;
        var badge = document.createElement("span");
        badge.className = "card-badge";
        badge.textContent = cat;
        card.appendChild(badge);
      });
      return card;
    };
  }, "reader-settings");
})();
