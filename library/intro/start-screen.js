// SPDX-License-Identifier: GPL-3.0-or-later
/* The start screen: the title over the landscape until the first tap or key, which plays the fanfare, speeds the
   scene up for a moment and fades the library in. The rest of that tap (its release and click) is swallowed for
   900 ms, so it never lands on a control of the library underneath. */
(function () {
  if (!__qxOnce("__qxStartScreen")) return;

  var root = document.documentElement;
  var START_EVENTS = ["pointerdown", "touchstart", "mousedown", "keydown", "pointerup", "touchend", "mouseup", "click"];
  var SWALLOW_MS = 900, REVEAL_MS = 3200, WAIT_EVERY_MS = 60, WAIT_MAX_MS = 3200;
  var startedAt = -1, title = null;

  function el(tag, cls, text) { return __qxU.el(tag, cls, text); }

  function touchDevice() {
    return "ontouchstart" in window || (navigator.maxTouchPoints || 0) > 0;
  }

  // The logo tile shows the page's own icon (the packer inlines it), so the start screen carries no picture of its own.
  function logoTile() {
    var tile = el("div", "qx-st-logo");
    var icon = document.querySelector('link[rel="icon"]');
    if (icon && icon.href) {
      var img = document.createElement("img");
      img.src = icon.href;
      img.alt = "";
      tile.appendChild(img);
    }
    return tile;
  }

  function showTitle() {
    title = el("div");
    title.id = "qx-intro-title";
    title.appendChild(logoTile());
    title.appendChild(el("div", "m", "Calimere Fennick"));
    title.appendChild(el("div", "qx-st-rule"));
    title.appendChild(el("div", "qx-st-tag", "The library of the United States"));
    title.appendChild(el("div", "qx-enter-hint", (touchDevice() ? "Tap" : "Click") + " to start"));
    document.body.appendChild(title);
  }

  function reveal() {
    root.classList.add("qx-intro-reveal");
    setTimeout(function () {
      root.classList.remove("qx-intro", "qx-intro-reveal");
      if (title && title.parentNode) title.parentNode.removeChild(title);
      title = null;
    }, REVEAL_MS);
  }

  function swallow(e) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }

  function onStartEvent(e) {
    if (startedAt >= 0) {
      if (performance.now() - startedAt > SWALLOW_MS) return release();
      swallow(e);
      if (window.qxSound && typeof qxSound.wake === "function") qxSound.wake();
      return;
    }
    swallow(e);
    startedAt = performance.now();
    setTimeout(release, SWALLOW_MS);
    __qxGuard(function () { if (window.qxSound) qxSound.play("intro"); });
    __qxGuard(function () { if (window.__qxLib3D) __qxLib3D.boost(); });
    reveal();
  }

  function listen() {
    START_EVENTS.forEach(function (type) {
      window.addEventListener(type, onStartEvent, { capture: true, passive: false });
    });
  }

  function release() {
    START_EVENTS.forEach(function (type) {
      window.removeEventListener(type, onStartEvent, { capture: true });
    });
  }

  function sceneReady() {
    return !!(window.__qxLib3D && document.getElementById("qx-lib3d"));
  }

  // The title's face is fetched now, so that the title does not come up in a stand-in face (at most 600 ms wait).
  var faceReady = false;
  function loadFace() {
    var done = function () { faceReady = true; };
    if (!document.fonts || typeof document.fonts.load !== "function") return done();
    document.fonts.load("600 48px Cinzel").then(done, done);
    setTimeout(done, 600);
  }

  function begin() {
    if (!root.classList.contains("qx-intro")) return;
    var viewed = document.querySelector("[data-view]");
    var view = viewed && viewed.getAttribute("data-view");
    if (view === "article" || view === "dict") {
      root.classList.remove("qx-intro");
      return;
    }
    var waited = 0;
    loadFace();
    __qxRetry(function () {
      if (sceneReady() && faceReady) {
        root.classList.add("qx-lib3d-on");
        showTitle();
        listen();
      } else if (waited >= WAIT_MAX_MS) {
        reveal();
      } else {
        waited += WAIT_EVERY_MS;
        return false;
      }
      return true;
    }, WAIT_EVERY_MS, Infinity);
  }

  // After the library's first frame, like the scene the title waits for, so that the start screen adds nothing to
  // the time until the home grid is drawn.
  function afterFirstFrame() {
    requestAnimationFrame(function () { setTimeout(begin, 0); });
  }
  __qxOnBoot("intro/start-screen", afterFirstFrame);
})();
