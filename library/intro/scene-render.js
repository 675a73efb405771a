// SPDX-License-Identifier: GPL-3.0-or-later
/* The landscape's renderer: it builds the static layer for a window size and palette, a step at a time, and draws
   the frames onto its canvas, repainting only the places where something moved. The same code runs in the scene's
   worker, over the page's canvas handed to it (scene-worker.js), and in the page itself where the browser has no
   such worker (scene.js): it knows nothing of the document, and takes from its host only how to make a canvas and
   how to schedule its steps and frames. */
(function () {
  if (typeof __qxOnce === "function" && !__qxOnce("__qxSceneRender")) return;

  /* A renderer over `canvas` (an opaque 2D context `ctx`). The host gives:
       makeCanvas(w, h)          a canvas for the layer and the fog band;
       step(fn), cancelStep(h)   a step of the build, run when the thread has time (fn gets an idle deadline or none);
       frame(fn), cancelFrame(h) the next display frame;
       shown()                   called once the first layer is on the canvas. */
  function createRenderer(canvas, ctx, host) {
    var paint = self.__qxScenePaint;
    var layer = null, DPR = 1, group = null, scene = null, fog = null;
    var motion = { T: 0, boost: 0, angle: 0 };
    var playing = false, pending = 0, lastFrame = -1, frames = 0, shownOnce = false, wanted = null;
    var timing = null;

    /* ---- the frame: only what changed is repainted ---- */

    /* The fog band (the rows its banks cover) is repainted a horizontal strip per frame, in turn, so that its cost
       stays small on large screens. A bank drifts at most 10 pixels a second (30 for a moment after the start
       tap), so a strip repainted MAX_STRIPS frames (0.4 s) ago shows it a few pixels behind: on a window large
       enough to need that many strips, less than one colour level of its gradient, which spans at least a fifth of
       the width. */
    var STRIP_PIXELS = 200000, MAX_STRIPS = 24;
    var painted = null, strips = null, cw = 0, ch = 0;

    // A box in CSS pixels as the device pixels it may touch (anti-aliasing reaches one pixel further).
    function deviceRect(box) {
      return [Math.max(0, Math.floor(box[0] * DPR) - 1), Math.max(0, Math.floor(box[1] * DPR) - 1),
        Math.min(cw, Math.ceil(box[2] * DPR) + 1), Math.min(ch, Math.ceil(box[3] * DPR) + 1)];
    }

    function meets(a, b) {
      return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
    }

    function inside(a, b) {
      return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3];
    }

    function union(a, b) {
      return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
    }

    // The rows of the fog band (device pixels), cut into strips of about STRIP_PIXELS each.
    function fogStrips(band, width) {
      var rows = band[1] - band[0];
      var count = Math.max(1, Math.min(MAX_STRIPS, Math.ceil(rows * width / STRIP_PIXELS)));
      return { top: band[0], bottom: band[1], rows: Math.ceil(rows / count), next: 0 };
    }

    function nextStrip() {
      var y = strips.top + strips.next * strips.rows;
      strips.next = y + strips.rows >= strips.bottom ? 0 : strips.next + 1;
      return [0, y, cw, Math.min(strips.bottom, y + strips.rows)];
    }

    /* What a frame repaints: for each part that is followed, where it was and where it is now, plus the next strip
       of the fog band. On the first frame over a new layer (which already holds the fog), only where the parts
       are. */
    function dirtyRects(parts) {
      var followed = parts.filter(function (p) { return !p.drift; });
      var rects = followed.map(function (p, i) { return painted ? union(painted[i], p.rect) : p.rect; });
      if (painted) rects.push(nextStrip());
      painted = followed.map(function (p) { return p.rect; });
      return rects.map(function (rect) { return grow(rect, followed); });
    }

    // Grows a rectangle until each followed part that touches it lies wholly inside: a part is never cut, since a
    // shape cut in two gets other anti-aliased edges (the fog, which has none, may be).
    function grow(rect, followed) {
      for (var again = true; again;) {
        again = false;
        for (var i = 0; i < followed.length; i++) {
          var r = followed[i].rect;
          if (meets(r, rect) && !inside(r, rect)) {
            rect = union(rect, r);
            again = true;
          }
        }
      }
      return rect;
    }

    // Repaints a rectangle (device pixels) from the static layer, then every moving part that touches it, in
    // drawing order, clipped to it when one of them (a fog bank) reaches outside.
    function repaint(rect, parts) {
      var w = rect[2] - rect[0], h = rect[3] - rect[1];
      if (w <= 0 || h <= 0) return;
      var hits = parts.filter(function (p) { return meets(p.rect, rect); });
      var clip = hits.some(function (p) { return !inside(p.rect, rect); });
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      if (clip) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(rect[0], rect[1], w, h);
        ctx.clip();
      }
      ctx.drawImage(layer, rect[0], rect[1], w, h, rect[0], rect[1], w, h);
      ctx.setTransform(DPR, 0, 0, DPR, 0, 0);
      for (var i = 0; i < hits.length; i++) hits[i].draw(ctx);
      if (clip) ctx.restore();
    }

    // One frame, dt seconds after the previous one.
    function draw(dt) {
      frames++;
      motion.T += dt;
      motion.boost *= 0.96;
      motion.angle += dt * (0.18 + 0.5 * motion.boost);
      paint.moveFog(scene, motion.boost, dt);
      var parts = paint.movingParts(scene, paint.palettes[group], motion, fog);
      parts.forEach(function (p) { p.rect = deviceRect(p.box); });
      dirtyRects(parts).forEach(function (rect) { repaint(rect, parts); });
    }

    /* ---- the static layer, built a step at a time ---- */

    /* A build draws the static layer for the window's size and palette, then the fog band over a copy of it, in
       steps of one shape, or of a band of rows of a large fill timed to about STEP_MS. The scene on the canvas
       goes on meanwhile (the page scales it to a new window size) and takes the new layer at once when it is
       complete. */
    var STEP_MS = 5, FIRST_BAND_PIXELS = 150000;
    var job = null, stepHandle = 0, flusher = null;

    /* A canvas takes long to set up the first time it is drawn on, the more so the larger it is; so the layer and
       the fog band are drawn into canvases kept from one build to the next, made at least as wide and high as the
       screen (the band with room to grow). */
    var spares = { layer: null, fogged: null };

    function reuse(kind, w, h, least) {
      var c = spares[kind];
      spares[kind] = null;
      if (c && c.width >= w && c.height >= h) return c;
      return host.makeCanvas(Math.max(1, w, least[0]), Math.max(1, h, least[1]));
    }

    function keep(kind, c) {
      if (c && (!spares[kind] || c.width * c.height > spares[kind].width * spares[kind].height)) spares[kind] = c;
    }

    /* Drawing is recorded and turned into pixels later: drawing one pixel of a canvas elsewhere makes it do so now,
       inside the step. Reading that pixel back lets go of the canvas's picture at once, which would otherwise make
       the next drawing on it copy it whole first. */
    function flush(source) {
      if (!flusher) flusher = host.makeCanvas(1, 1).getContext("2d", { willReadFrequently: true });
      flusher.drawImage(source, 0, 0, 1, 1, 0, 0, 1, 1);
      flusher.getImageData(0, 0, 1, 1);
    }

    // The rows the fog banks cover, in device pixels.
    function fogBand(s, dpr, height) {
      var top = Infinity, bottom = -Infinity;
      s.fog.forEach(function (bank) {
        var box = paint.fogBox(bank);
        top = Math.min(top, box[1]);
        bottom = Math.max(bottom, box[3]);
      });
      return [Math.max(0, Math.floor(top * dpr) - 1), Math.min(height, Math.ceil(bottom * dpr) + 1)];
    }

    // A step of the build: `draw` at once, or, with rows [top, bottom) of device pixels, `draw(y, n)` a band at a
    // time.
    function whole(c, b, drawing) {
      return { draw: function () {
        c.save();
        c.setTransform(b.DPR, 0, 0, b.DPR, 0, 0);
        drawing(c);
        c.restore();
        flush(c.canvas);
      } };
    }

    function banded(c, b, top, bottom, drawing) {
      return { top: top, bottom: bottom, step: Math.max(8, Math.ceil(FIRST_BAND_PIXELS / b.pw)), draw: function (y, n) {
        c.save();
        c.beginPath();
        c.rect(0, y, b.pw, n);
        c.clip();
        drawing(c);
        c.restore();
        flush(c.canvas);
      } };
    }

    /* Builds the scene for `size`: {W, H} in CSS pixels, DPR, the screen's size in CSS pixels {screenW, screenH},
       and the palette group. */
    function build(size) {
      drop();
      wanted = size;
      var b = { W: size.W, H: size.H, DPR: size.DPR, group: size.group };
      b.scene = paint.build(b.W, b.H);
      b.pw = Math.round(b.W * b.DPR);
      b.ph = Math.round(b.H * b.DPR);
      b.band = fogBand(b.scene, b.DPR, b.ph);
      var sw = Math.round((size.screenW || 0) * b.DPR), sh = Math.round((size.screenH || 0) * b.DPR);
      var bandRows = b.band[1] - b.band[0];
      b.layer = reuse("layer", b.pw, b.ph, [sw, sh]);
      b.fogged = reuse("fogged", b.pw, Math.max(1, bandRows), [sw, Math.ceil(1.25 * bandRows)]);
      var pal = paint.palettes[b.group];
      var lctx = b.layer.getContext("2d", { alpha: false });
      var fctx = b.fogged.getContext("2d", { alpha: false });
      // A kept canvas holds an older layer: the new one starts, as on a new canvas, from opaque black.
      b.steps = [banded(lctx, b, 0, b.ph, function (c) {
        c.fillStyle = "#000";
        c.fillRect(0, 0, b.pw, b.ph);
      })];
      b.steps.push.apply(b.steps, paint.staticSteps(b.scene, pal).map(function (step) {
        if (!step.rows) return whole(lctx, b, step.draw);
        var top = Math.max(0, Math.floor(step.rows[0] * b.DPR));
        var bottom = Math.min(b.ph, Math.ceil(step.rows[1] * b.DPR));
        return banded(lctx, b, top, bottom, function (c) {
          c.setTransform(b.DPR, 0, 0, b.DPR, 0, 0);
          step.draw(c);
        });
      }));
      // The fog band over a copy of the layer, the banks at their starting places (fctx's rows are the band's).
      var banks = paint.fogParts(b.scene, paint.fogStyle(fctx, pal));
      b.steps.push(banded(fctx, b, 0, bandRows, function (c) {
        c.drawImage(b.layer, 0, b.band[0], b.pw, bandRows, 0, 0, b.pw, bandRows);
        c.setTransform(b.DPR, 0, 0, b.DPR, 0, -b.band[0]);
        banks.forEach(function (bank) { bank.draw(c); });
      }));
      job = b;
      stepHandle = host.step(buildStep);
    }

    // Runs the build's next step: a whole one, or the next band of a banded one, sized from the previous band's
    // time.
    function runStep(b) {
      var step = b.steps[0];
      if (step.top === undefined) {
        step.draw();
        b.steps.shift();
        return;
      }
      var n = Math.min(step.bottom - step.top, step.step);
      var t0 = performance.now();
      step.draw(step.top, n);
      var spent = performance.now() - t0;
      step.top += n;
      step.step = Math.max(8, Math.min(2 * n, Math.round(n * STEP_MS / Math.max(spent, 0.1))));
      if (step.top >= step.bottom) b.steps.shift();
    }

    // Steps while the idle period lasts (at least one); the last completes the build.
    function buildStep(deadline) {
      stepHandle = 0;
      var b = job, spent;
      do {
        var t0 = performance.now();
        runStep(b);
        spent = performance.now() - t0;
      } while (b.steps.length && deadline && deadline.timeRemaining() > spent + STEP_MS);
      if (b.steps.length) stepHandle = host.step(buildStep);
      else finish(b);
    }

    // Drops a build under way, keeping its canvases for the next.
    function drop() {
      if (stepHandle) host.cancelStep(stepHandle);
      stepHandle = 0;
      if (job) {
        keep("layer", job.layer);
        keep("fogged", job.fogged);
      }
      job = null;
    }

    // The new layer goes on the canvas: the canvas takes its size, the layer and the fog band, then the moving
    // parts.
    function finish(b) {
      job = null;
      if (canvas.width !== b.pw || canvas.height !== b.ph) {
        canvas.width = b.pw;
        canvas.height = b.ph;
      }
      DPR = b.DPR;
      cw = b.pw;
      ch = b.ph;
      group = b.group;
      scene = b.scene;
      keep("layer", layer);
      keep("fogged", b.fogged);
      layer = b.layer;
      fog = paint.fogStyle(ctx, paint.palettes[group]);
      strips = fogStrips(b.band, b.pw);
      painted = null;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(layer, 0, 0, b.pw, b.ph, 0, 0, b.pw, b.ph);
      var rows = b.band[1] - b.band[0];
      ctx.drawImage(b.fogged, 0, 0, b.pw, rows, 0, b.band[0], b.pw, rows);
      draw(0);
      if (playing && !pending) play(true);
      if (!shownOnce) {
        shownOnce = true;
        host.shown();
      }
    }

    /* ---- the loop ---- */

    function tick(now) {
      pending = 0;
      var dt = lastFrame < 0 ? 0 : Math.min(0.05, (now - lastFrame) / 1000);
      lastFrame = now;
      var t0 = timing && performance.now();
      draw(dt);
      if (timing && timing.length < 2000) timing.push(performance.now() - t0);
      if (playing) pending = host.frame(tick);
    }

    // Runs the frames (from the next one on, the first advancing nothing) or stops them. Before the first layer,
    // the loop starts once it is drawn.
    function play(on) {
      playing = on;
      if (!on) {
        if (pending) host.cancelFrame(pending);
        pending = 0;
      } else if (!pending && scene) {
        lastFrame = -1;
        pending = host.frame(tick);
      }
    }

    /* For the tests and the benchmark: the frames drawn so far, the canvas's size, with `rows` [y0, y1) the pixels
       of those rows, and with `timing` true the time of each frame's drawing since the previous such request. */
    function probe(request) {
      request = request || {};
      var out = { frames: frames, width: canvas.width, height: canvas.height };
      if (request.rows && scene) {
        var y0 = Math.max(0, request.rows[0]), y1 = Math.min(canvas.height, request.rows[1]);
        out.pixels = y1 > y0 ? ctx.getImageData(0, y0, canvas.width, y1 - y0).data : new Uint8ClampedArray(0);
      }
      if (request.timing) {
        out.timing = timing || [];
        timing = [];
      }
      return out;
    }

    // A canvas whose pixels the browser dropped (a lost graphics context) comes back blank: build it again.
    if (typeof canvas.addEventListener === "function") {
      canvas.addEventListener("contextrestored", function () {
        if (wanted) build(wanted);
      });
    }

    return {
      build: build,
      drop: drop,
      play: play,
      boost: function () { motion.boost = 1; },
      probe: probe
    };
  }

  // The canvas's opaque 2D context, or null where the browser gives none (the page and the worker alike).
  function contextOf(canvas) {
    try {
      return canvas.getContext("2d", { alpha: false });
    } catch (e) {
      return null;
    }
  }

  self.__qxSceneRender = { renderer: createRenderer, context: contextOf };
})();
