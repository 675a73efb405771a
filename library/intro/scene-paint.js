// SPDX-License-Identifier: GPL-3.0-or-later
/* The landscape behind the library, as drawing over a 2D context: the seeded generator, the three palettes, the
   build of a scene for a window size (stars, fog banks, ridges with their firs), the static layer as steps drawn
   once per build, and the moving parts of a frame, each with the box it paints. No state of its own:
   scene-render.js owns the canvas, the clock and what is repainted when. It runs in the page and in the scene's
   worker (scene-worker.js), where the page's helpers do not exist, so it publishes on `self`, the page's window or
   the worker's scope. */
(function () {
  if (typeof __qxOnce === "function" && !__qxOnce("__qxScenePaint")) return;

  // Mulberry32: a 32-bit state set to the seed; each draw gives a number in [0, 1).
  function mulberry32(seed) {
    var a = seed >>> 0;
    return function () {
      a = (a + 0x6d2b79f5) >>> 0;
      var t = Math.imul(a ^ (a >>> 15), a | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  // Colours as CSS colours, or as "r, g, b" for those drawn at several opacities.
  var PALETTES = {
    light: {
      sky: ["#9fc2dc", "#c9dde9", "#eef0ea"], disc: "#fff6dc", glow: "255, 250, 230", mountain: "150, 166, 186",
      snow: "#fbfdff", rib: "#d2dce8",
      ridges: ["106, 134, 128", "72, 104, 94", "46, 76, 66", "26, 50, 42"],
      fog: "236, 242, 244", water: "150, 176, 186", ripple: "255, 255, 255", eagle: "#2a2a2a", stars: false
    },
    sepia: {
      sky: ["#d6d0bc", "#e2dac4", "#ece4d0"], disc: "#fff4dc", glow: "250, 240, 210", mountain: "160, 158, 150",
      snow: "#fbf8f0", rib: "#ddd6c6",
      ridges: ["128, 132, 110", "98, 106, 84", "70, 80, 60", "46, 54, 40"],
      fog: "240, 234, 220", water: "160, 164, 150", ripple: "255, 250, 236", eagle: "#3a3226", stars: false
    },
    dark: {
      sky: ["#04070e", "#0a1420", "#14233a"], disc: "#eef2f6", glow: "190, 210, 240", mountain: "44, 54, 72",
      snow: "#c6d0de", rib: "#8a96aa",
      ridges: ["22, 34, 40", "16, 26, 30", "10, 18, 20", "5, 10, 12"],
      fog: "120, 140, 165", water: "16, 26, 40", ripple: "210, 225, 255", eagle: "#0a0c10", stars: true
    }
  };

  // The palette group of a theme: "dark" and "sepia" by name, everything else light.
  function paletteGroup(theme) {
    return theme === "dark" || theme === "sepia" ? theme : "light";
  }

  // Far to near: seed, base line, amplitude (both × H), tree height (× min(W, H)), spacing of the trees.
  var RIDGES = [[11, 0.56, 0.025, 0.035, 0.55], [23, 0.63, 0.03, 0.05, 0.5], [37, 0.71, 0.02, 0.07, 0.45],
    [51, 1.0, 0.025, 0.16, 0.6]];

  function makeRidge(spec, W, H, u) {
    var rnd = mulberry32(spec[0]);
    var amplitude = spec[2] * H, treeH = spec[3] * u;
    var waves = [1, 2, 3].map(function (k) {
      return { f: k * (0.6 + 0.8 * rnd()), a: amplitude / k, p: 6.283 * rnd() };
    });
    var ridge = { base: spec[1] * H, waves: waves, W: W, trees: [] };
    for (var x = -10; x < W + 10; x += treeH * spec[4] * (0.5 + 0.6 * rnd())) {
      ridge.trees.push({ x: x, h: treeH * (0.7 + 0.6 * rnd()) });
    }
    return ridge;
  }

  function ridgeY(ridge, x) {
    var y = ridge.base;
    for (var k = 0; k < 3; k++) {
      var w = ridge.waves[k];
      y += w.a * Math.sin(6.283 * w.f * x / ridge.W + w.p);
    }
    return y;
  }

  // A scene for a window of W × H CSS pixels: everything that a build puts back to its seeded start.
  function build(W, H) {
    var rnd = mulberry32(4392);
    var u = Math.min(W, H);
    var stars = [], fog = [], i;
    var count = Math.ceil(Math.min(260, W * H / 2000));
    for (i = 0; i < count; i++) {
      var star = { x: rnd() * W, y: rnd() * 0.5 * H, size: 0.3 + 1.3 * rnd(), phase: 6.283 * rnd() };
      // Behind the mountain a star is never drawn.
      if (!(star.y > 0.2 * H + 0.4 * Math.abs(star.x - 0.62 * W) && star.x > 0.2 * W)) stars.push(star);
    }
    for (i = 0; i < 6; i++) {
      fog.push({ x: rnd() * W, y: H * (0.55 + 0.18 * rnd()), w: W * (0.4 + 0.5 * rnd()), speed: 4 + 6 * rnd() });
    }
    var ridges = RIDGES.map(function (spec) { return makeRidge(spec, W, H, u); });
    return { W: W, H: H, u: u, lake: 0.74 * H, stars: stars, fog: fog, ridges: ridges };
  }

  /* ---- the static layer ---- */

  function mountainShape(s) {
    var W = s.W, H = s.H;
    var px = 0.6 * W, py = 0.24 * H, base = 0.62 * H, bw = Math.max(1.25 * W, 0.8 * H);
    function x(t) { return px + t * bw / 2; }
    function y(t) {
      var a = Math.abs(t);
      return py + (base - py) * (0.6 * Math.pow(a, 1.5) + 0.4 * (1 - (1 - a) * (1 - a))) + Math.sin(23 * t) * 0.003 * H;
    }
    return { px: px, py: py, base: base, bw: bw, x: x, y: y, snowY: py + 0.55 * (base - py) };
  }

  // Steps of `step` from -1 to 1 by integer count, so no step is lost to rounding.
  function steps(step, from, to) {
    var out = [];
    var n = Math.round((to - from) / step);
    for (var i = 0; i <= n; i++) out.push(from + i * step);
    return out;
  }

  function drawMountain(ctx, s, pal) {
    var m = mountainShape(s), H = s.H;
    ctx.fillStyle = "rgb(" + pal.mountain + ")";
    ctx.beginPath();
    ctx.moveTo(m.x(-1), m.base + 60);
    steps(0.02, -1, 1).forEach(function (t) { ctx.lineTo(m.x(t), m.y(t)); });
    ctx.lineTo(m.x(1), m.base + 60);
    ctx.closePath();
    ctx.fill();

    // The snow cap: the summit down to a ragged line, never above the profile.
    var cap = steps(0.01, -1, 1).filter(function (t) { return m.y(t) <= m.snowY + 0.05 * H; });
    if (cap.length > 1) {
      ctx.fillStyle = pal.snow;
      ctx.beginPath();
      cap.forEach(function (t, i) { ctx[i ? "lineTo" : "moveTo"](m.x(t), m.y(t)); });
      cap.slice().reverse().forEach(function (t) {
        var edge = m.snowY + Math.sin(31 * t) * 0.012 * H + Math.max(0, Math.sin(11 * t + 1)) * 0.045 * H - Math.abs(t) * 0.02 * H;
        ctx.lineTo(m.x(t), Math.max(edge, m.y(t)));
      });
      ctx.closePath();
      ctx.fill();
    }

    // The east flank in shade.
    ctx.fillStyle = "rgba(40, 60, 90, .16)";
    ctx.beginPath();
    ctx.moveTo(m.px + 0.02 * m.bw, m.y(0.04));
    steps(0.02, 0.04, 1).forEach(function (t) { ctx.lineTo(m.x(t), m.y(t)); });
    ctx.lineTo(m.px + 0.12 * m.bw, m.base + 60);
    ctx.closePath();
    ctx.fill();

    // Rock ribs below the snow.
    ctx.save();
    ctx.strokeStyle = pal.rib;
    ctx.globalAlpha *= 0.6;
    ctx.lineWidth = 1;
    [-0.32, -0.14, 0.1, 0.26].forEach(function (k) {
      ctx.beginPath();
      ctx.moveTo(m.x(0.4 * k), m.y(0.4 * k) + 3);
      ctx.quadraticCurveTo(m.x(0.8 * k), m.y(0.8 * k), m.x(1.05 * k), m.snowY + 0.02 * H);
      ctx.stroke();
    });
    ctx.restore();
  }

  // One fir as a single polygon: four tiers down the right side, the trunk, the tiers mirrored up the left.
  function firPath(ctx, x, y, h) {
    var w = 0.36 * h, top = y - h, i, f;
    ctx.moveTo(x, top);
    for (i = 1; i <= 4; i++) {
      f = i / 4;
      ctx.lineTo(x + w * 0.5 * f + 0.12 * w, top + 0.92 * h * f);
      ctx.lineTo(x + 0.32 * w * f, top + 0.92 * h * f - 0.04 * h);
    }
    ctx.lineTo(x + 0.08 * w, top + 0.88 * h);
    ctx.lineTo(x + 0.08 * w, y);
    ctx.lineTo(x - 0.08 * w, y);
    ctx.lineTo(x - 0.08 * w, top + 0.88 * h);
    for (i = 4; i >= 1; i--) {
      f = i / 4;
      ctx.lineTo(x - 0.32 * w * f, top + 0.92 * h * f - 0.04 * h);
      ctx.lineTo(x - w * 0.5 * f - 0.12 * w, top + 0.92 * h * f);
    }
    ctx.closePath();
  }

  function drawRidge(ctx, s, ridge, colour) {
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.moveTo(0, s.H);
    for (var x = 0; x < s.W; x += 6) ctx.lineTo(x, ridgeY(ridge, x));
    ctx.lineTo(s.W, ridgeY(ridge, s.W));
    ctx.lineTo(s.W, s.H);
    ctx.closePath();
    ctx.fill();
    ctx.beginPath();
    ridge.trees.forEach(function (t) { firPath(ctx, t.x, ridgeY(ridge, t.x) + 0.15 * t.h, t.h); });
    ctx.fill();
  }

  // The lake's water: a vertical gradient from the water colour to the same at opacity 0.85.
  function drawWater(ctx, s, pal) {
    var water = ctx.createLinearGradient(0, s.lake, 0, s.H);
    water.addColorStop(0, "rgba(" + pal.water + ", 1)");
    water.addColorStop(1, "rgba(" + pal.water + ", .85)");
    ctx.fillStyle = water;
    ctx.fillRect(0, s.lake, s.W, s.H - s.lake);
  }

  // Inside the lake only, a drawing mirrored about the lake line and moved `drop` pixels down, at `alpha`.
  function mirrored(ctx, s, drop, alpha, drawing) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, s.lake, s.W, s.H - s.lake);
    ctx.clip();
    ctx.translate(0, 2 * s.lake + drop);
    ctx.scale(1, -1);
    ctx.globalAlpha = alpha;
    drawing();
    ctx.restore();
  }

  function drawSky(ctx, s, pal) {
    var sky = ctx.createLinearGradient(0, 0, 0, 0.6 * s.H);
    sky.addColorStop(0, pal.sky[0]);
    sky.addColorStop(0.6, pal.sky[1]);
    sky.addColorStop(1, pal.sky[2]);
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, s.W, s.H);
  }

  // The sun or the moon: a square of glow, then the disc.
  function sun(s) {
    var m = 0.04 * s.u;
    return { x: 0.2 * s.W, y: 0.15 * s.H, m: m };
  }

  function drawGlow(ctx, s, pal) {
    var c = sun(s), m = c.m;
    var glow = ctx.createRadialGradient(c.x, c.y, 0, c.x, c.y, 7 * m);
    glow.addColorStop(0, "rgba(" + pal.glow + ", .45)");
    glow.addColorStop(1, "rgba(" + pal.glow + ", 0)");
    ctx.fillStyle = glow;
    ctx.fillRect(c.x - 7 * m, c.y - 7 * m, 14 * m, 14 * m);
  }

  function drawDisc(ctx, s, pal) {
    var c = sun(s);
    ctx.fillStyle = pal.disc;
    ctx.beginPath();
    ctx.arc(c.x, c.y, c.m, 0, 2 * Math.PI);
    ctx.fill();
  }

  /* Everything that does not move, as steps in drawing order over a context already scaled to CSS pixels, so that
     a build can spread the layer over several tasks. A step draws whole shapes: a shape cut in two would get other
     anti-aliased edges. Only the fills of rectangles (the sky, the glow, the water) carry `rows`, the CSS pixel
     rows they cover, and may be drawn a band of rows at a time. */
  function staticSteps(s, pal) {
    var glow = sun(s);
    var steps = [
      { rows: [0, s.H], draw: function (ctx) { drawSky(ctx, s, pal); } },
      { rows: [glow.y - 7 * glow.m, glow.y + 7 * glow.m], draw: function (ctx) { drawGlow(ctx, s, pal); } },
      { draw: function (ctx) { drawDisc(ctx, s, pal); } },
      { draw: function (ctx) { drawMountain(ctx, s, pal); } }
    ];
    s.ridges.forEach(function (ridge, i) {
      steps.push({ draw: function (ctx) { drawRidge(ctx, s, ridge, "rgb(" + pal.ridges[i] + ")"); } });
      if (i !== 2) return;
      // Right after the third ridge, the lake, with the mountain and that ridge mirrored in it.
      steps.push(
        { rows: [s.lake, s.H], draw: function (ctx) { drawWater(ctx, s, pal); } },
        { draw: function (ctx) { mirrored(ctx, s, 0, 0.35, function () { drawMountain(ctx, s, pal); }); } },
        { draw: function (ctx) {
          mirrored(ctx, s, 8, 0.45, function () { drawRidge(ctx, s, ridge, "rgb(" + pal.ridges[1] + ")"); });
        } });
    });
    return steps;
  }

  /* ---- the moving parts ---- */

  // The fog gradient, built once per palette: a disc of radius 1 at the origin, placed by a transform.
  function fogStyle(ctx, pal) {
    var g = ctx.createRadialGradient(0, 0, 0, 0, 0, 1);
    g.addColorStop(0, "rgba(" + pal.fog + ", .32)");
    g.addColorStop(1, "rgba(" + pal.fog + ", 0)");
    return g;
  }

  // Each bank drifts right; once its left edge has passed the right side it comes back in from the left.
  function moveFog(s, boost, dt) {
    for (var i = 0; i < s.fog.length; i++) {
      var bank = s.fog[i], r = bank.w / 2;
      bank.x += (bank.speed + 20 * boost) * dt;
      if (bank.x - r > s.W) bank.x = -r;
    }
  }

  // A bank's box: the gradient's disc squashed to 0.22 of its height.
  function fogBox(bank) {
    var r = bank.w / 2;
    return [bank.x - r, bank.y - 0.22 * r, bank.x + r, bank.y + 0.22 * r];
  }

  /* Everything that moves, for one frame at elapsed time motion.T, in drawing order: each part has the box it may
     paint ([x0, y0, x1, y1] in CSS pixels) and its drawing, so that scene-render.js can repaint only where something
     changed. Fog banks are marked `drift`: they move a fraction of a pixel per frame and scene-render.js paints them
     wherever it repaints, rather than following each. */
  function movingParts(s, pal, motion, fog) {
    var parts = [], T = motion.T, i;
    if (pal.stars) {
      for (i = 0; i < s.stars.length; i++) parts.push(starPart(s.stars[i], T));
    }
    parts.push.apply(parts, fogParts(s, fog));
    for (i = 0; i < 18; i++) parts.push(ripplePart(s, pal, i, T));
    parts.push(eaglePart(s, pal, motion));
    return parts;
  }

  function starPart(star, T) {
    var alpha = 0.25 + 0.5 * (0.5 + 0.5 * Math.sin(1.1 * T + star.phase));
    return {
      box: [star.x, star.y, star.x + star.size, star.y + star.size],
      draw: function (ctx) {
        ctx.globalAlpha = alpha;
        ctx.fillStyle = "rgb(236, 240, 255)";
        ctx.fillRect(star.x, star.y, star.size, star.size);
        ctx.globalAlpha = 1;
      }
    };
  }

  function fogParts(s, fog) {
    return s.fog.map(function (bank) { return fogPart(bank, fog); });
  }

  function fogPart(bank, fog) {
    var r = bank.w / 2, x = bank.x, y = bank.y;
    return {
      box: fogBox(bank),
      drift: true,
      draw: function (ctx) {
        ctx.save();
        ctx.fillStyle = fog;
        ctx.translate(x, y);
        ctx.scale(r, 0.22 * r);
        ctx.fillRect(-1, -1, 2, 2);
        ctx.restore();
      }
    };
  }

  // Ripple i: a stroke of 20 pixels, width 1, swaying about a fifth of the width; at opacity 0 or below, nothing.
  function ripplePart(s, pal, i, T) {
    var alpha = 0.18 + 0.2 * Math.sin(1.8 * T + i);
    var y = s.lake + 6 + ((37 * i) % 100) / 100 * (s.H - s.lake - 30);
    var x = 0.2 * s.W + Math.sin(2.3 * i + 0.6 * T) * (10 + 0.25 * (y - s.lake));
    return {
      box: [x - 10, y - 0.5, x + 10, y + 0.5],
      draw: function (ctx) {
        if (alpha <= 0) return;
        ctx.globalAlpha = alpha;
        ctx.strokeStyle = "rgb(" + pal.ripple + ")";
        ctx.lineWidth = 1;
        ctx.beginPath();
        ctx.moveTo(x - 10, y);
        ctx.lineTo(x + 10, y);
        ctx.stroke();
        ctx.globalAlpha = 1;
      }
    };
  }

  // The eagle: two curved strokes meeting at its centre, the wing tips flapping. Its box holds the curves' control
  // points (a curve stays inside them) and a line width around them, for the round caps and the pointed join.
  function eaglePart(s, pal, motion) {
    var e = 0.018 * s.u, f = 0.15 * Math.sin(1.3 * motion.T);
    var x = 0.45 * s.W + 0.22 * s.W * Math.cos(motion.angle), y = 0.3 * s.H + 0.05 * s.H * Math.sin(motion.angle);
    var width = Math.max(1.6, 0.22 * e), tipY = y - e * (0.35 + f);
    return {
      box: [x - 1.6 * e - width, Math.min(tipY, y - 0.55 * e) - width, x + 1.6 * e + width, y + width],
      draw: function (ctx) {
        ctx.strokeStyle = pal.eagle;
        ctx.lineWidth = width;
        ctx.lineCap = "round";
        ctx.beginPath();
        ctx.moveTo(x - 1.6 * e, tipY);
        ctx.quadraticCurveTo(x - 0.7 * e, y - 0.55 * e, x, y);
        ctx.quadraticCurveTo(x + 0.7 * e, y - 0.55 * e, x + 1.6 * e, tipY);
        ctx.stroke();
        ctx.lineCap = "butt";
      }
    };
  }

  self.__qxScenePaint = {
    palettes: PALETTES,
    paletteGroup: paletteGroup,
    build: build,
    staticSteps: staticSteps,
    fogStyle: fogStyle,
    fogBox: fogBox,
    moveFog: moveFog,
    fogParts: fogParts,
    movingParts: movingParts
  };
})();
