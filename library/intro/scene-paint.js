/* The landscape behind the library, as drawing over a 2D context: the seeded generator, the three palettes, the
   build of a scene for a window size (stars, fog banks, ridges with their firs), the static layer drawn once per
   build, and the moving parts drawn on every frame. No state of its own: scene.js owns the canvas and the clock. */
(function () {
  if (!__qxOnce("__qxScenePaint")) return;

  // Mulberry32: a 32-bit state set to the seed; each draw gives a number in [0, 1).
  function qxMulberry32(seed) {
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
    var rnd = qxMulberry32(spec[0]);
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
    var rnd = qxMulberry32(4392);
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

  // The lake: water, and inside it only, the mountain and the third ridge mirrored about the lake line.
  function drawLake(ctx, s, pal) {
    var L = s.lake, H = s.H, W = s.W;
    var water = ctx.createLinearGradient(0, L, 0, H);
    water.addColorStop(0, "rgba(" + pal.water + ", 1)");
    water.addColorStop(1, "rgba(" + pal.water + ", .85)");
    ctx.fillStyle = water;
    ctx.fillRect(0, L, W, H - L);

    ctx.save();
    ctx.beginPath();
    ctx.rect(0, L, W, H - L);
    ctx.clip();
    ctx.save();
    ctx.translate(0, 2 * L);
    ctx.scale(1, -1);
    ctx.globalAlpha = 0.35;
    drawMountain(ctx, s, pal);
    ctx.restore();
    ctx.translate(0, 2 * L + 8);
    ctx.scale(1, -1);
    ctx.globalAlpha = 0.45;
    drawRidge(ctx, s, s.ridges[2], "rgb(" + pal.ridges[1] + ")");
    ctx.restore();
  }

  // Everything that does not move, drawn once per build in CSS pixels (the context already scaled).
  function drawStatic(ctx, s, pal) {
    var W = s.W, H = s.H, u = s.u;
    var sky = ctx.createLinearGradient(0, 0, 0, 0.6 * H);
    sky.addColorStop(0, pal.sky[0]);
    sky.addColorStop(0.6, pal.sky[1]);
    sky.addColorStop(1, pal.sky[2]);
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, W, H);

    var m = 0.04 * u, cx = 0.2 * W, cy = 0.15 * H;
    var glow = ctx.createRadialGradient(cx, cy, 0, cx, cy, 7 * m);
    glow.addColorStop(0, "rgba(" + pal.glow + ", .45)");
    glow.addColorStop(1, "rgba(" + pal.glow + ", 0)");
    ctx.fillStyle = glow;
    ctx.fillRect(cx - 7 * m, cy - 7 * m, 14 * m, 14 * m);
    ctx.fillStyle = pal.disc;
    ctx.beginPath();
    ctx.arc(cx, cy, m, 0, 2 * Math.PI);
    ctx.fill();

    drawMountain(ctx, s, pal);
    s.ridges.forEach(function (ridge, i) {
      drawRidge(ctx, s, ridge, "rgb(" + pal.ridges[i] + ")");
      if (i === 2) drawLake(ctx, s, pal);
    });
  }

  /* ---- the moving parts ---- */

  // The fog gradients, built once per scene: a disc of radius 1 at the origin, placed by a transform.
  function fogStyle(ctx, pal) {
    var g = ctx.createRadialGradient(0, 0, 0, 0, 0, 1);
    g.addColorStop(0, "rgba(" + pal.fog + ", .32)");
    g.addColorStop(1, "rgba(" + pal.fog + ", 0)");
    return g;
  }

  // One frame over a copy of the static layer, at elapsed time `motion.T`; moves the fog by `dt`.
  function drawMoving(ctx, s, pal, motion, dt, fog) {
    var W = s.W, H = s.H, i;
    if (pal.stars) {
      ctx.fillStyle = "rgb(236, 240, 255)";
      for (i = 0; i < s.stars.length; i++) {
        var st = s.stars[i];
        ctx.globalAlpha = 0.25 + 0.5 * (0.5 + 0.5 * Math.sin(1.1 * motion.T + st.phase));
        ctx.fillRect(st.x, st.y, st.size, st.size);
      }
      ctx.globalAlpha = 1;
    }

    ctx.fillStyle = fog;
    for (i = 0; i < s.fog.length; i++) {
      var bank = s.fog[i], r = bank.w / 2;
      bank.x += (bank.speed + 20 * motion.boost) * dt;
      if (bank.x - r > W) bank.x = -r;
      ctx.save();
      ctx.translate(bank.x, bank.y);
      ctx.scale(r, 0.22 * r);
      ctx.fillRect(-1, -1, 2, 2);
      ctx.restore();
    }

    ctx.strokeStyle = "rgb(" + pal.ripple + ")";
    ctx.lineWidth = 1;
    for (i = 0; i < 18; i++) {
      var alpha = 0.18 + 0.2 * Math.sin(1.8 * motion.T + i);
      if (alpha <= 0) continue;
      var y = s.lake + 6 + ((37 * i) % 100) / 100 * (H - s.lake - 30);
      var x = 0.2 * W + Math.sin(2.3 * i + 0.6 * motion.T) * (10 + 0.25 * (y - s.lake));
      ctx.globalAlpha = alpha;
      ctx.beginPath();
      ctx.moveTo(x - 10, y);
      ctx.lineTo(x + 10, y);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;

    var e = 0.018 * s.u, f = 0.15 * Math.sin(1.3 * motion.T);
    var ex = 0.45 * W + 0.22 * W * Math.cos(motion.angle), ey = 0.3 * H + 0.05 * H * Math.sin(motion.angle);
    ctx.strokeStyle = pal.eagle;
    ctx.lineWidth = Math.max(1.6, 0.22 * e);
    ctx.lineCap = "round";
    ctx.beginPath();
    ctx.moveTo(ex - 1.6 * e, ey - e * (0.35 + f));
    ctx.quadraticCurveTo(ex - 0.7 * e, ey - 0.55 * e, ex, ey);
    ctx.quadraticCurveTo(ex + 0.7 * e, ey - 0.55 * e, ex + 1.6 * e, ey - e * (0.35 + f));
    ctx.stroke();
  }

  window.qxMulberry32 = qxMulberry32;
  window.__qxScenePaint = {
    palettes: PALETTES,
    paletteGroup: paletteGroup,
    build: build,
    drawStatic: drawStatic,
    fogStyle: fogStyle,
    drawMoving: drawMoving
  };
})();
