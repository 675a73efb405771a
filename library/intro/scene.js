// SPDX-License-Identifier: GPL-3.0-or-later
/* The animated landscape behind the library (#qx-lib3d): when it runs, at what size and in which palette. It runs
   while the library is visible and stops while a text is open, while the search dialog covers it (tools-sheet.js)
   and while the page is hidden; a resize or a change of palette rebuilds it. Publishes __qxLib3D, qxSetLib3D and
   qxLib3DEnabled. The drawing itself (scene-render.js) runs in a worker that the canvas is handed to, so that no
   build or resize of the canvas holds up the page; where the browser cannot do that, in the page, in idle time.
   Set up after the first frame, so the home screen is never kept waiting for it. */
(function () {
  if (!__qxOnce("__qxLib3DModule")) return;

  var paint = window.__qxScenePaint;
  var root = document.documentElement;
  var reduceMotion = window.matchMedia ? window.matchMedia("(prefers-reduced-motion: reduce)") : null;

  var canvas = null, renderer = null, published = false;
  var group = null, running = false, resizeTimer = 0;
  var reading = null, switchedOff = false, stale = false;

  function swapClass(from, to) {
    root.classList.remove(from);
    root.classList.add(to);
  }

  // "off" stored switches the scene off; a storage that cannot be read leaves it on.
  function storedOn() {
    return __qxStore.get("tolvar_lib3d", "on") !== "off";
  }

  function newCanvas() {
    var el = document.createElement("canvas");
    el.id = "qx-lib3d";
    el.setAttribute("aria-hidden", "true");
    return el;
  }

  /* ---- the renderer: in a worker where the canvas can be handed to one, else in the page ---- */

  // The worker's script is the text of these modules as the document carries them (the last one runs only there).
  var WORKER_PARTS = ["qx-scene-paint-js", "qx-scene-render-js", "qx-scene-worker-js"];

  function workerURL() {
    if (typeof Worker !== "function" || typeof OffscreenCanvas !== "function" || typeof Blob !== "function" ||
        !window.URL || typeof URL.createObjectURL !== "function") return null;
    var texts = WORKER_PARTS.map(function (id) {
      var el = document.getElementById(id);
      return el ? el.textContent : "";
    });
    if (texts.some(function (text) { return !text; })) return null;
    return URL.createObjectURL(new Blob([texts.join("\n;\n")], { type: "text/javascript" }));
  }

  /* The renderer in a worker, over `el` handed to it; null when the browser cannot hand a canvas over. A worker
     that fails before its first layer is shown gives way to the renderer in the page, on a new canvas. */
  function inWorker(el) {
    if (typeof el.transferControlToOffscreen !== "function") return null;
    var url = workerURL(), worker = null, offscreen = null;
    if (!url) return null;
    try {
      worker = new Worker(url);
      offscreen = el.transferControlToOffscreen();
    } catch (e) {
      if (worker) worker.terminate();
      URL.revokeObjectURL(url);
      return null;
    }
    var answers = {}, asked = 0, shown = false;
    function failed(why) {
      URL.revokeObjectURL(url);
      if (shown) {
        console.warn("[qx] scene", why);
        return;
      }
      worker.onmessage = worker.onerror = null;
      worker.terminate();
      inPageInstead();
    }
    worker.onmessage = function (e) {
      var m = e.data;
      if (m.type === "shown") {
        shown = true;
        URL.revokeObjectURL(url);
        publish();
      } else if (m.type === "unable") {
        failed("the worker cannot draw");
      } else if (m.type === "probe" && answers[m.id]) {
        answers[m.id](m);
        delete answers[m.id];
      }
    };
    worker.onerror = function (e) {
      e.preventDefault();
      failed(e.message || "the worker failed");
    };
    worker.postMessage({ type: "start", canvas: offscreen }, [offscreen]);
    function send(type, fields) {
      var m = fields || {};
      m.type = type;
      worker.postMessage(m);
    }
    return {
      build: function (size) { send("build", { size: size }); },
      drop: function () { send("drop"); },
      play: function (on) { send("play", { on: on }); },
      boost: function () { send("boost"); },
      probe: function (request) {
        var id = ++asked;
        return new Promise(function (resolve) {
          answers[id] = resolve;
          send("probe", { id: id, request: request });
        });
      }
    };
  }

  // The renderer in the page: steps of the build in idle time, frames on the page's own.
  function inPage(el) {
    var ctx = __qxSceneRender.context(el);
    if (!ctx) return null;
    var idle = typeof window.requestIdleCallback === "function";
    var r = __qxSceneRender.renderer(el, ctx, {
      makeCanvas: function (w, h) {
        var c = document.createElement("canvas");
        c.width = w;
        c.height = h;
        return c;
      },
      step: function (fn) { return idle ? requestIdleCallback(fn, { timeout: 50 }) : setTimeout(fn, 0); },
      cancelStep: function (handle) { if (idle) cancelIdleCallback(handle); else clearTimeout(handle); },
      frame: function (fn) { return requestAnimationFrame(fn); },
      cancelFrame: function (handle) { cancelAnimationFrame(handle); },
      shown: publish
    });
    return {
      build: r.build,
      drop: r.drop,
      play: r.play,
      boost: r.boost,
      probe: function (request) { return Promise.resolve(r.probe(request)); }
    };
  }

  // A worker that could not draw: the scene starts again in the page, or, without a canvas there, gives up.
  function inPageInstead() {
    canvas = newCanvas();
    renderer = inPage(canvas);
    if (!renderer) {
      canvas = null;
      root.classList.remove("qx-lib3d-wait");
      return;
    }
    rebuild();
  }

  function rebuild() {
    var screen = window.screen || {};
    group = paint.paletteGroup(root.getAttribute("data-theme"));
    renderer.build({
      W: window.innerWidth, H: window.innerHeight, DPR: Math.min(2, window.devicePixelRatio || 1),
      screenW: screen.width || 0, screenH: screen.height || 0, group: group
    });
  }

  function start() {
    running = true;
    if (stale) {
      stale = false;
      rebuild();
    }
    if (!document.hidden) renderer.play(true);
  }

  function stop() {
    running = false;
    if (renderer) renderer.play(false);
  }

  // A scene nobody sees (a text is open, or it is switched off) is rebuilt only when it shows again.
  function refresh() {
    if (switchedOff || reading) {
      renderer.drop();
      stale = true;
    } else {
      rebuild();
    }
  }
  /* ---- when it runs ---- */

  function onResize() {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(refresh, 160);
  }

  function onVisibility() {
    if (document.hidden) {
      renderer.play(false);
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
    canvas = newCanvas();
    renderer = inWorker(canvas) || inPage(canvas);
    if (!renderer) {
      canvas = null;
      return;
    }
    window.addEventListener("resize", onResize);
    document.addEventListener("visibilitychange", onVisibility);
    observe(root, ["data-theme"], onTheme);
    rebuild();
  }

  // Once the first layer is drawn: the canvas and the veil go into the page, and the scene is published and runs.
  function publish() {
    published = true;
    var veil = document.getElementById("qx-lib3d-veil") || document.createElement("div");
    veil.id = "qx-lib3d-veil";
    veil.setAttribute("aria-hidden", "true");
    document.body.insertBefore(canvas, document.body.firstChild);
    document.body.insertBefore(veil, canvas.nextSibling);
    if (switchedOff) canvas.hidden = true;
    else swapClass("qx-lib3d-off", "qx-lib3d-on");
    root.classList.remove("qx-lib3d-wait");
    window.__qxLib3D = {
      canvas: canvas,
      start: start,
      stop: stop,
      boost: function () { renderer.boost(); },
      // For the tests and the benchmark (scene-render.js): a promise of the frames drawn so far and the canvas's size.
      probe: function (request) { return renderer.probe(request); }
    };
    // The reading watch starts the loop, or on a text leaves it stopped.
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
    if (!published) {
      // Still building its first layer (or the build was dropped while off): it publishes itself when drawn.
      if (stale) {
        stale = false;
        rebuild();
      }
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
    if (!storedOn() || (reduceMotion && reduceMotion.matches) || !paint || !window.__qxSceneRender) {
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

  __qxOnBoot("intro/scene", boot);
})();
