/* The animated landscape behind the library (#qx-lib3d): sizing, the frame loop, and when it runs. It runs while
   the library is visible and stops while a text is open, while the search dialog covers it (tools-sheet.js) and
   while the page is hidden; a resize or a change of palette rebuilds it. Publishes __qxLib3D, qxSetLib3D and
   qxLib3DEnabled. Built after the first frame, so the home screen is never kept waiting for it. */
(function () {
  if (!__qxOnce("__qxLib3DModule")) return;

  var paint = window.__qxScenePaint;
  var root = document.documentElement;
  var reduceMotion = window.matchMedia ? window.matchMedia("(prefers-reduced-motion: reduce)") : null;

  var canvas = null, ctx = null, layer = null, veil = null;
  var W = 0, H = 0, DPR = 1, group = null, scene = null, fog = null;
  var motion = { T: 0, boost: 0, angle: 0 };
  var running = false, pending = 0, lastFrame = -1, resizeTimer = 0;
  var reading = null, switchedOff = false, stale = true;

  function swapClass(from, to) {
    root.classList.remove(from);
    root.classList.add(to);
  }

  // "off" stored switches the scene off; a storage that cannot be read leaves it on.
  function storedOn() {
    return __qxStore.get("tolvar_lib3d", "on") !== "off";
  }

  function rebuild() {
    W = window.innerWidth;
    H = window.innerHeight;
    var ratio = window.devicePixelRatio || 1;
    DPR = Math.min(2, ratio);
    group = paint.paletteGroup(root.getAttribute("data-theme"));
    var pal = paint.palettes[group];
    var pw = Math.round(W * DPR), ph = Math.round(H * DPR);
    if (canvas.width !== pw || canvas.height !== ph) {
      canvas.width = pw;
      canvas.height = ph;
    }
    if (layer.width !== pw || layer.height !== ph) {
      layer.width = pw;
      layer.height = ph;
    }
    scene = paint.build(W, H);
    var lctx = layer.getContext("2d", { alpha: false });
    lctx.setTransform(DPR, 0, 0, DPR, 0, 0);
    paint.drawStatic(lctx, scene, pal);
    fog = paint.fogStyle(ctx, pal);
  }

  // One frame: the static layer copied pixel for pixel, then the moving parts; dt in seconds.
  function draw(dt) {
    motion.T += dt;
    motion.boost *= 0.96;
    motion.angle += dt * (0.18 + 0.5 * motion.boost);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(layer, 0, 0);
    ctx.setTransform(DPR, 0, 0, DPR, 0, 0);
    paint.drawMoving(ctx, scene, paint.palettes[group], motion, dt, fog);
  }

  function tick(now) {
    pending = 0;
    var dt = lastFrame < 0 ? 0 : Math.min(0.05, (now - lastFrame) / 1000);
    lastFrame = now;
    draw(dt);
    if (running && !document.hidden) pending = requestAnimationFrame(tick);
  }

  function start() {
    running = true;
    if (stale) redrawOnce();
    if (!pending && !document.hidden) {
      lastFrame = -1;
      pending = requestAnimationFrame(tick);
    }
  }

  function stop() {
    running = false;
    if (pending) cancelAnimationFrame(pending);
    pending = 0;
  }

  function redrawOnce() {
    stale = false;
    rebuild();
    draw(0);
  }

  // A scene nobody sees (a text is open, or it is switched off) is rebuilt only when it shows again.
  function refresh() {
    if (switchedOff || reading) stale = true;
    else redrawOnce();
  }

  /* ---- when it runs ---- */

  function onResize() {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(refresh, 160);
  }

  function onVisibility() {
    if (document.hidden) {
      if (pending) cancelAnimationFrame(pending);
      pending = 0;
    } else if (running) {
      start();
    }
  }

  function onTheme() {
    if (paint.paletteGroup(root.getAttribute("data-theme")) !== group) refresh();
  }

  function readingNow() {
    if (typeof window.qxReadingNow === "function") return window.qxReadingNow();
    var reader = document.getElementById("reader-view");
    return !!(reader && reader.classList.contains("open"));
  }

  // The library is covered while a text is open: the scene stops and the page turns plain.
  function checkReading() {
    var now = readingNow();
    if (now === reading) return;
    reading = now;
    root.classList.toggle("qx-reading", now);
    if (switchedOff) return;
    if (now) {
      root.classList.remove("qx-lib3d-on");
      stop();
    } else {
      root.classList.add("qx-lib3d-on");
      start();
    }
  }

  function observe(el, attrs, fn) {
    if (!el || typeof MutationObserver !== "function") return;
    var flag = "__qxSceneObs_" + attrs.join("_").replace(/-/g, "_");
    if (el[flag]) return;
    el[flag] = true;
    new MutationObserver(fn).observe(el, { attributes: true, attributeFilter: attrs });
  }

  function watchReading() {
    observe(root, ["class"], checkReading);
    observe(document.getElementById("reader-view"), ["class"], checkReading);
    observe(document.querySelector("[data-view]"), ["data-view"], checkReading);
    checkReading();
  }

  /* ---- start ---- */

  function init() {
    if (canvas) return;
    var el = document.createElement("canvas");
    var context = null;
    try {
      context = el.getContext("2d", { alpha: false });
    } catch (e) {
      context = null;
    }
    if (!context) return;
    canvas = el;
    ctx = context;
    canvas.id = "qx-lib3d";
    canvas.setAttribute("aria-hidden", "true");
    layer = document.createElement("canvas");
    veil = document.getElementById("qx-lib3d-veil") || document.createElement("div");
    veil.id = "qx-lib3d-veil";
    veil.setAttribute("aria-hidden", "true");
    document.body.insertBefore(canvas, document.body.firstChild);
    document.body.insertBefore(veil, canvas.nextSibling);

    window.addEventListener("resize", onResize);
    document.addEventListener("visibilitychange", onVisibility);
    observe(root, ["data-theme"], onTheme);

    swapClass("qx-lib3d-off", "qx-lib3d-on");
    root.classList.remove("qx-lib3d-wait");
    window.__qxLib3D = {
      canvas: canvas,
      start: start,
      stop: stop,
      boost: function () { motion.boost = 1; }
    };
    // The reading watch starts the loop (or, on a text, leaves it stopped and the scene unbuilt).
    watchReading();
    setTimeout(watchReading, 700);
    setTimeout(watchReading, 2500);
    window.addEventListener("hashchange", checkReading);
    window.addEventListener("popstate", checkReading);
  }

  function switchOn() {
    switchedOff = false;
    if (!canvas) {
      init();
      return;
    }
    swapClass("qx-lib3d-off", "qx-lib3d-on");
    canvas.hidden = false;
    reading = null;
    checkReading();
  }

  function markOff() {
    root.classList.remove("qx-lib3d-wait");
    swapClass("qx-lib3d-on", "qx-lib3d-off");
  }

  function switchOff() {
    switchedOff = true;
    stop();
    if (canvas) canvas.hidden = true;
    markOff();
  }

  window.qxLib3DEnabled = function () {
    return __qxStore.readable() && storedOn();
  };

  window.qxSetLib3D = function (on) {
    on = !!on;
    __qxStore.set("tolvar_lib3d", on ? "on" : "off");
    if (on) switchOn();
    else switchOff();
    return on;
  };

  // After the first frame of the library, so the scene's build never delays the home screen.
  function boot() {
    if (!storedOn() || (reduceMotion && reduceMotion.matches) || !paint) {
      markOff();
      return;
    }
    requestAnimationFrame(function () {
      setTimeout(function () {
        __qxGuard(init);
        if (!canvas) root.classList.remove("qx-lib3d-wait");
      }, 0);
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", boot);
  else boot();
})();
