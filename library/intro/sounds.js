// SPDX-License-Identifier: GPL-3.0-or-later
/* Interface sounds, all synthesised (there are no sound files): a fanfare for the start screen, a bell when a book
   opens, a soft two-note cue when it closes. Published as qxSound.play(name), qxSound.isOn(), qxSound.wake() (make
   sure the audio context exists and runs, from a user's gesture) and qxSound.render(name, context) (schedule a
   sound on a context of the caller's, such as an OfflineAudioContext). "tolvar_sound" holds "on" or "off". */
(function () {
  if (!__qxOnce("__qxSound")) return;

  var AudioCtor = window.AudioContext || window.webkitAudioContext;
  var live = null; // the page's audio context and its graph, made on the first interaction

  /* ---- the graph: master gain -> compressor -> output, and a reverb send into the master ---- */

  // The reverb's impulse response: two channels of 2.6 s of white noise falling away. Samples are numbered across
  // both channels; fill(buffer, from, to) writes samples from..to-1.
  var REVERB_SECONDS = 2.6;

  function impulseBuffer(ctx) {
    return ctx.createBuffer(2, Math.round(REVERB_SECONDS * ctx.sampleRate), ctx.sampleRate);
  }

  function fill(buffer, from, to) {
    var length = buffer.length;
    while (from < to) {
      var c = Math.floor(from / length), n = from - c * length, end = Math.min(length, to - c * length);
      var data = buffer.getChannelData(c);
      for (; n < end; n++) data[n] = (Math.random() * 2 - 1) * Math.pow(1 - n / length, 3.2);
      from = c * length + end;
    }
  }

  function impulse(ctx) {
    var buffer = impulseBuffer(ctx);
    fill(buffer, 0, 2 * buffer.length);
    return buffer;
  }

  // The page's reverb is built in idle time, in slices, and given to the convolver once complete: building it costs
  // the main thread up to a second, which would otherwise fall on the first sound, as a book opens. Until then
  // the sounds play dry (a convolver without an impulse is silent).
  var SLICE = 8192; // samples written between looks at the clock
  var SLICE_MS = 8; // main-thread time per idle step
  function whenIdle(fn) {
    if (window.requestIdleCallback) requestIdleCallback(fn, { timeout: 5000 });
    else setTimeout(fn, 50);
  }

  function reverbLater(ctx, convolver) {
    var buffer = impulseBuffer(ctx);
    var total = 2 * buffer.length, done = 0;
    var step = function () {
      var t0 = performance.now();
      while (done < total && performance.now() - t0 < SLICE_MS) {
        var to = Math.min(total, done + SLICE);
        fill(buffer, done, to);
        done = to;
      }
      if (done < total) whenIdle(step);
      else whenIdle(function () { __qxGuard(function () { convolver.buffer = buffer; }, "[qx] sound"); });
    };
    whenIdle(step);
  }

  // The graph of a context; with `later`, its reverb is built in idle time (reverbLater).
  function makeGraph(ctx, later) {
    var master = ctx.createGain();
    master.gain.value = 1.3;
    var comp = ctx.createDynamicsCompressor();
    comp.threshold.value = -16;
    comp.knee.value = 18;
    comp.ratio.value = 4;
    comp.attack.value = 0.003;
    comp.release.value = 0.25;
    master.connect(comp);
    comp.connect(ctx.destination);
    var send = ctx.createGain();
    send.gain.value = 0.8;
    var reverb = ctx.createConvolver();
    if (later) reverbLater(ctx, reverb);
    else reverb.buffer = impulse(ctx);
    send.connect(reverb);
    reverb.connect(master);
    return { ctx: ctx, master: master, send: send };
  }

  function option(o, name, def) {
    return o && o[name] !== undefined ? o[name] : def;
  }

  // A voice: oscillator -> low-pass -> envelope -> master, with a share of the envelope sent to the reverb.
  function voice(g, t0, freq, o) {
    var ctx = g.ctx;
    var start = t0 + option(o, "when", 0);
    var attack = option(o, "attack", 0.01), dur = option(o, "dur", 1.2), release = option(o, "release", 0.6);
    var end = start + attack + dur + release;
    var osc = ctx.createOscillator();
    osc.type = option(o, "type", "sine");
    osc.frequency.value = freq;
    osc.detune.value = option(o, "detune", 0);
    var filter = ctx.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.value = option(o, "cutoff", 3400);
    var env = ctx.createGain();
    env.gain.setValueAtTime(0, start);
    env.gain.linearRampToValueAtTime(option(o, "gain", 0.3), start + attack);
    env.gain.exponentialRampToValueAtTime(0.0001, end);
    var wet = ctx.createGain();
    wet.gain.value = option(o, "rev", 0.4);
    osc.connect(filter);
    filter.connect(env);
    env.connect(g.master);
    env.connect(wet);
    wet.connect(g.send);
    osc.start(start);
    osc.stop(end + 0.1);
  }

  var PARTIALS = [[1, 1], [2.02, 0.5], [2.78, 0.26], [4.9, 0.12]];

  function bell(g, t0, freq, o) {
    var gain = option(o, "gain", 0.3), dur = option(o, "dur", 3), rev = option(o, "rev", 0.6), when = option(o, "when", 0);
    PARTIALS.forEach(function (p) {
      var d = dur / (1 + 0.3 * p[0]);
      voice(g, t0, freq * p[0], { gain: gain * p[1], dur: d, attack: 0.004, release: 0.6 * d, cutoff: 7500, rev: rev, when: when });
    });
  }

  var FANFARE = [[392, 0.55, 0.18], [523.25, 0.75, 0.18], [659.25, 0.95, 0.18], [783.99, 1.15, 0.5], [659.25, 1.7, 0.18],
    [783.99, 1.9, 0.9]];

  var SOUNDS = {
    intro: function (g, t) {
      [0, 0.12, 0.24, 0.36, 0.48].forEach(function (when, i) {
        var last = i === 4;
        voice(g, t, last ? 98 : 147, { type: "triangle", gain: last ? 0.22 : 0.1, dur: 0.08, attack: 0.002, release: 0.18,
          cutoff: 900, rev: 0.4, when: when });
      });
      FANFARE.forEach(function (n) {
        voice(g, t, n[0], { type: "square", gain: 0.06, dur: n[2], attack: 0.01, release: 0.5, cutoff: 2200, rev: 0.65, when: n[1] });
        bell(g, t, 2 * n[0], { gain: 0.06, dur: n[2] + 0.2, rev: 0.7, when: n[1] });
      });
      [261.63, 329.63, 392].forEach(function (f) {
        voice(g, t, f, { type: "sawtooth", dur: 2.4, gain: 0.045, attack: 0.6, release: 2, cutoff: 1100, rev: 0.75, when: 1.9 });
      });
      voice(g, t, 130.81, { type: "triangle", dur: 3, gain: 0.12, attack: 0.8, release: 2.2, cutoff: 600, rev: 0.7, when: 1.9 });
    },
    openBook: function (g, t) {
      bell(g, t, 523.25, { gain: 0.1, dur: 1.7, rev: 0.64 });
    },
    select: function (g, t) {
      voice(g, t, 659.25, { dur: 0.09, gain: 0.36, attack: 0.004, release: 0.12, cutoff: 4000, rev: 0.15 });
    },
    back: function (g, t) {
      voice(g, t, 659.25, { dur: 0.11, gain: 0.32, attack: 0.005, release: 0.16, cutoff: 4000, rev: 0.3 });
      voice(g, t, 440, { dur: 0.18, gain: 0.3, attack: 0.005, release: 0.28, cutoff: 3200, rev: 0.35, when: 0.09 });
    }
  };

  /* ---- the page's context ---- */

  function isOn() {
    return __qxStore.get("tolvar_sound", "on") !== "off";
  }

  function context() {
    if (!live && AudioCtor) {
      try {
        live = makeGraph(new AudioCtor(), true);
      } catch (e) {
        AudioCtor = null;
        console.warn("[qx] sound", e);
      }
    }
    return live;
  }

  // Before any gesture a browser keeps a new context mute: a sound asked for then waits (at most a second) for the
  // gesture, as the start screen's first touch does for its release.
  function gestureSeen() {
    var ua = navigator.userActivation;
    return !ua || ua.hasBeenActive;
  }

  var waiting = null;

  function wake() {
    if (!gestureSeen()) return null;
    var g = context();
    if (g && g.ctx.state === "suspended") g.ctx.resume().catch(function () {});
    if (g && waiting) {
      var w = waiting;
      waiting = null;
      if (performance.now() - w.at < 1000) play(w.name);
    }
    return g;
  }

  function playNow(name) {
    __qxGuard(function () { SOUNDS[name](live, live.ctx.currentTime + 0.01); }, "[qx] sound");
  }

  function play(name) {
    if (!isOn() || !Object.prototype.hasOwnProperty.call(SOUNDS, name)) return;
    if (!live && !gestureSeen()) {
      waiting = { name: name, at: performance.now() };
      return;
    }
    var g = context();
    if (!g) return;
    if (g.ctx.state === "suspended") {
      var settle = function () { playNow(name); };
      g.ctx.resume().then(settle, settle);
    } else {
      playNow(name);
    }
  }

  function render(name, ctx) {
    if (!Object.prototype.hasOwnProperty.call(SOUNDS, name)) return;
    SOUNDS[name](makeGraph(ctx), 0);
  }

  /* ---- unlocking and triggers ---- */

  // Only events that give the page a gesture may wake the context: scrolling gives none, and a context resumed
  // without one stays mute while the browser warns about it.
  ["pointerdown", "pointerup", "mousedown", "touchend", "click", "keydown"].forEach(function (type) {
    document.addEventListener(type, wake, { capture: true, passive: true });
  });
  window.addEventListener("focus", wake);

  var readerOpen = null;
  function watchReader() {
    var reader = document.getElementById("reader-view");
    if (!reader || typeof MutationObserver !== "function") return;
    readerOpen = reader.classList.contains("open");
    new MutationObserver(function () {
      var now = reader.classList.contains("open");
      if (now === readerOpen) return;
      readerOpen = now;
      play(now ? "openBook" : "back");
    }).observe(reader, { attributes: true, attributeFilter: ["class"] });
  }
  __qxOnBoot("intro/sounds", watchReader);

  window.qxSound = { play: play, isOn: isOn, wake: wake, render: render };
})();
