// SPDX-License-Identifier: GPL-3.0-or-later
/* The reader top bar's own buttons and the popovers they open (contents, downloads, settings, tools): one way to
   make such a button, and one list of the popovers, so that opening one closes the others and opening or closing
   a work closes them all. */
(function () {
  if (!__qxOnce("__qxReaderBarLoaded")) return;
  var closers = [];

  // spec: {id, className ("icon-btn"), title, label, popup (aria-haspopup), controls (aria-controls), icon (svg
  // markup of our own), onClick(event, button)}. The button is made once and placed by place(group, button); null
  // while the bar has no action group.
  function button(spec, place) {
    var group = document.querySelector(".reader-topbar-actions");
    if (!group) return null;
    var btn = document.getElementById(spec.id);
    if (btn) return btn;
    btn = document.createElement("button");
    btn.type = "button";
    btn.id = spec.id;
    btn.className = spec.className || "icon-btn";
    btn.title = spec.title;
    btn.setAttribute("aria-label", spec.label);
    if (spec.popup) btn.setAttribute("aria-haspopup", spec.popup);
    if (spec.controls) btn.setAttribute("aria-controls", spec.controls);
    btn.setAttribute("aria-expanded", "false");
    btn.innerHTML = spec.icon;
    btn.addEventListener("click", function (e) {
      e.stopPropagation(); // not an outside click for the popovers that close on one
      spec.onClick(e, btn);
    });
    place(group, btn);
    return btn;
  }

  // close() must do nothing when its popover is not open.
  function popover(name, close) { closers.push({ name: name, close: close }); }

  function closeOthers(name) {
    closers.forEach(function (p) { if (p.name !== name) __qxGuard(p.close); });
  }

  function closeAllAround(kept) {
    return function () { closeOthers(null); return kept.apply(this, arguments); };
  }
  __qxWrap("openReader", closeAllAround, "reader-bar");
  __qxWrap("closeReader", closeAllAround, "reader-bar");

  window.__qxReaderBar = { button: button, popover: popover, closeOthers: closeOthers };
})();
