// SPDX-License-Identifier: GPL-3.0-or-later
/* Reader gestures: swipe right to close on touch screens, and the screen kept awake while
   a work is open. The top bar never hides. */
(function () {
  var lock = null;

  function requestLock() {
    if (lock || !navigator.wakeLock || typeof navigator.wakeLock.request !== "function") return;
    navigator.wakeLock.request("screen").then(function (l) {
      lock = l;
      l.addEventListener("release", function () { if (lock === l) lock = null; });
    }, function () { /* refused: the screen may sleep */ });
  }

  function releaseLock() {
    var l = lock;
    lock = null;
    if (l) l.release().catch(function () {});
  }

  function readerOpen() {
    var v = document.getElementById("reader-view");
    return !!(v && v.classList.contains("open"));
  }

  function showTopbar() {
    var bar = document.querySelector(".reader-topbar");
    if (bar) bar.classList.remove("hidden");
  }

  __qxWrap("openReader", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(function () { showTopbar(); requestLock(); });
      return r;
    };
  }, "reader-gestures");

  __qxWrap("closeReader", function (kept, guard) {
    return function () {
      guard(releaseLock);
      return kept.apply(this, arguments);
    };
  }, "reader-gestures");

  __qxWrap("toggleStephanusSearch", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(showTopbar);
      return r;
    };
  }, "reader-gestures");

  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible" && readerOpen()) requestLock();
  });

  // Swipe to close.
  var hasTouch = "ontouchstart" in window || (navigator.maxTouchPoints || 0) > 0;
  var view = document.getElementById("reader-view");
  var lib = document.getElementById("library-view");
  if (!hasTouch || !view || !lib) return;

  var EXEMPT = "input, textarea, select, [contenteditable], #fn-popup, #stephanus-search-bar, .bc-popover, #tolvar-lightbox";
  var t = null; // the tracked touch

  function clearStyles(el) {
    el.style.transition = "";
    el.style.transform = "";
    el.style.opacity = "";
  }

  view.addEventListener("touchstart", function (e) {
    t = null;
    if (!readerOpen() || e.touches.length !== 1) return;
    if (e.target.closest && e.target.closest(EXEMPT)) return;
    var p = e.touches[0];
    var rect = view.getBoundingClientRect();
    t = { x: p.clientX, y: p.clientY, w: rect.width || window.innerWidth, edge: p.clientX - rect.left <= 30, drag: false, dx: 0 };
  }, { passive: true });

  view.addEventListener("touchmove", function (e) {
    if (!t) return;
    var p = e.touches[0];
    var dx = p.clientX - t.x, dy = p.clientY - t.y;
    t.dx = dx;
    if (!t.drag) {
      if (Math.abs(dy) > 10 && Math.abs(dy) >= Math.abs(dx)) { t = null; return; }
      if (dx > 12 && (t.edge || dx > 1.6 * Math.abs(dy))) {
        t.drag = true;
        view.classList.add("hs-dragging");
        lib.classList.add("hs-dragging");
      } else {
        return;
      }
    }
    if (e.cancelable) e.preventDefault();
    var x = Math.min(t.w, Math.max(0, dx));
    view.style.transform = "translateX(" + x + "px)";
    lib.style.transform = "translateX(" + (-40 * (1 - x / t.w)) + "px)";
    lib.style.opacity = String(x / t.w);
  }, { passive: false });

  function end() {
    var s = t;
    t = null;
    if (!s || !s.drag) return;
    view.classList.remove("hs-dragging");
    lib.classList.remove("hs-dragging");
    if (s.dx > 0.32 * s.w || s.dx > 130) {
      view.style.transition = "transform .24s ease-out";
      view.style.transform = "translateX(" + s.w + "px)";
      setTimeout(function () {
        clearStyles(lib);
        closeReader();
        clearStyles(view);
      }, 240);
    } else {
      view.style.transition = "transform .2s ease-out";
      lib.style.transition = "transform .2s ease-out, opacity .2s ease-out";
      view.style.transform = "translateX(0)";
      lib.style.transform = "translateX(-40px)";
      lib.style.opacity = "0";
      setTimeout(function () { clearStyles(view); clearStyles(lib); }, 220);
    }
  }
  view.addEventListener("touchend", end);
  view.addEventListener("touchcancel", end);
})();
