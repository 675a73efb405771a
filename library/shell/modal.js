// SPDX-License-Identifier: GPL-3.0-or-later
/* Modal layers (the detail sheet, the search dialog, the Continue page): while one is open the keyboard
   focus stays inside the top-most, closing it gives the focus back to the control that opened it, and
   Escape closes that top-most layer only. Dialogs call __qxModal.opened(el, close) and .closed(el). */
(function () {
  if (!__qxOnce("__qxModalLayers")) return;
  var layers = []; // {el, close, opener}, the top-most last
  var FOCUSABLE = "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), " +
    "textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

  function shown(el) {
    return !!(el && el.isConnected && el.getClientRects().length && getComputedStyle(el).visibility !== "hidden");
  }
  function focusables(el) {
    return Array.prototype.filter.call(el.querySelectorAll(FOCUSABLE), shown);
  }
  function at(el) {
    for (var i = 0; i < layers.length; i++) if (layers[i].el === el) return i;
    return -1;
  }
  function top() { return layers[layers.length - 1] || null; }

  window.__qxModal = {
    opened: function (el, close) {
      if (!el || at(el) >= 0) return;
      var active = document.activeElement;
      layers.push({ el: el, close: close, opener: active && active !== document.body && !el.contains(active) ? active : null });
    },
    closed: function (el) {
      var i = at(el);
      if (i < 0) return;
      var layer = layers.splice(i, 1)[0];
      var under = top();
      var opener = layer.opener;
      // Back to the opener, unless it is gone, hidden, or outside the layer that is now on top.
      if (opener && shown(opener) && (!under || under.el.contains(opener))) {
        try { opener.focus({ preventScroll: true }); } catch (e) { /* focus is a courtesy */ }
      }
    },
    isTop: function (el) { var t = top(); return !!t && t.el === el; },
    top: function () { var t = top(); return t ? t.el : null; }
  };

  function cycle(e, layer) {
    var list = focusables(layer.el);
    if (!list.length) { e.preventDefault(); layer.el.focus(); return; }
    var first = list[0], last = list[list.length - 1], now = document.activeElement;
    var inside = layer.el.contains(now);
    if (e.shiftKey && (!inside || now === first || now === layer.el)) { e.preventDefault(); last.focus(); }
    else if (!e.shiftKey && (!inside || now === last)) { e.preventDefault(); first.focus(); }
  }

  // Capture on the window, ahead of every other key handler, so a layer underneath never sees the key.
  window.addEventListener("keydown", function (e) {
    var layer = top();
    if (!layer) return;
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopImmediatePropagation();
      layer.close();
    } else if (e.key === "Tab") {
      cycle(e, layer);
    }
  }, true);

  // Focus that lands behind the top-most layer (a click through, a script) is brought back into it.
  document.addEventListener("focusin", function (e) {
    var layer = top();
    if (!layer || layer.el.contains(e.target)) return;
    var list = focusables(layer.el);
    (list[0] || layer.el).focus({ preventScroll: true });
  });
})();
