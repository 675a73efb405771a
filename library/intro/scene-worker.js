// SPDX-License-Identifier: GPL-3.0-or-later
/* The scene's worker: the page hands it the landscape's canvas (transferred, so drawn from here) and it runs the
   renderer of scene-render.js over it, away from the page's thread. Resizing a canvas that is on screen makes its
   next drawing wait for the browser to set up its pixels again, long on a large screen: here that wait stops only
   this worker's drawing, never the page. The page (scene.js) runs this text in a worker made from the text of
   scene-paint.js, scene-render.js and this file; it sends the messages below and hears "shown" once the first layer
   is on screen, "unable" when this worker cannot draw (the page then draws in its own thread), and the answers to
   "probe". */
(function () {
  var renderer = null, STEP_BUDGET_MS = 12;

  // The next display frame, or a timer at the display's usual pace where a worker has none.
  var frame = self.requestAnimationFrame ? self.requestAnimationFrame.bind(self) : function (fn) {
    return setTimeout(function () { fn(performance.now()); }, 16);
  };
  var cancelFrame = self.cancelAnimationFrame ? self.cancelAnimationFrame.bind(self) : clearTimeout;

  function start(canvas) {
    var ctx = self.__qxSceneRender.context(canvas);
    if (!ctx || !self.__qxScenePaint) {
      self.postMessage({ type: "unable" });
      return;
    }
    renderer = self.__qxSceneRender.renderer(canvas, ctx, {
      makeCanvas: function (w, h) { return new OffscreenCanvas(w, h); },
      // Off the page's thread the build need not wait for idle time: it runs in tasks of about STEP_BUDGET_MS,
      // which still let the frames in between.
      step: function (fn) {
        return setTimeout(function () {
          var end = performance.now() + STEP_BUDGET_MS;
          fn({ timeRemaining: function () { return end - performance.now(); } });
        }, 0);
      },
      cancelStep: clearTimeout,
      frame: frame,
      cancelFrame: cancelFrame,
      shown: function () { self.postMessage({ type: "shown" }); }
    });
  }

  self.onmessage = function (e) {
    var m = e.data;
    if (m.type === "start") return start(m.canvas);
    if (!renderer) return;
    if (m.type === "build") renderer.build(m.size);
    else if (m.type === "drop") renderer.drop();
    else if (m.type === "play") renderer.play(m.on);
    else if (m.type === "boost") renderer.boost();
    else if (m.type === "probe") {
      var answer = renderer.probe(m.request);
      answer.type = "probe";
      answer.id = m.id;
      self.postMessage(answer, answer.pixels ? [answer.pixels.buffer] : []);
    }
  };
})();
