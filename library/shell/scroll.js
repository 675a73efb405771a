// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling an element into place inside a scroll container, robust against late layout shifts.
(function () {
  window.__qxRelTop = function (el, container) {
    try {
      var top = el.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
      if (isFinite(top)) return top;
    } catch (e) { /* fall back below */ }
    return el.offsetTop || 0;
  };

  window.__qxJumpTo = function (el, container, offset) {
    if (!el || !container) return;
    if (offset === undefined || offset === null) offset = 14;
    // In the reader, the place is held while the blocks around it are laid out (reader/place.js).
    if (container.id === "reader-content" && typeof window.qxHoldAt === "function" && window.qxHoldAt(el, offset)) return;
    function target() {
      return Math.max(0, window.__qxRelTop(el, container) - offset);
    }
    for (var i = 0; i < 5; i++) {
      var t = target();
      if (Math.abs(container.scrollTop - t) <= 2) break;
      container.scrollTop = t;
    }
    // Images and fonts that arrive late can shift the layout after the first placement.
    requestAnimationFrame(function () {
      var t = target();
      if (Math.abs(container.scrollTop - t) > 2) container.scrollTop = t;
    });
  };
})();
