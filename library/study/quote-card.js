// SPDX-License-Identifier: GPL-3.0-or-later
/* Quote cards: a quotation with its citation and the collection's mark, drawn as a 1080 × 1350 portrait PNG in one of
   three styles, shown in a modal with download and share. */
(function () {
  if (!__qxOnce("__qxQuoteCard")) return;

  var W = 1080, H = 1350;
  var BOX = { top: 360, height: 620, width: 780 };
  var STYLES = [
    { id: "parchment", label: "Parchment", bg1: "#faf4e4", bg2: "#ecdfc0", fg: "#33291a", faint: "rgba(51,41,26,.58)",
      gold: "#9b761e", goldSoft: "rgba(155,118,30,.42)", vignette: "rgba(110,82,34,.09)" },
    { id: "black", label: "Black", bg1: "#141414", bg2: "#000000", fg: "#f4efe4", faint: "rgba(244,239,228,.60)",
      gold: "#d8b978", goldSoft: "rgba(216,185,120,.42)", vignette: "rgba(0,0,0,.55)" },
    { id: "ink", label: "Midnight", bg1: "#221d16", bg2: "#14100b", fg: "#efe6d2", faint: "rgba(239,230,210,.55)",
      gold: "#cda86a", goldSoft: "rgba(205,168,106,.40)", vignette: "rgba(0,0,0,.34)" }
  ];
  var FONTS = {
    mark: 'bold 150px "EB Garamond", Georgia, serif',
    quote: function (size) { return size + 'px "EB Garamond", Georgia, serif'; },
    star: '30px "EB Garamond", Georgia, serif',
    cite: 'italic 34px "EB Garamond", Georgia, serif',
    brand: 'bold 30px "Cinzel", Georgia, serif',
    small: '18px "EB Garamond", Georgia, serif'
  };
  var SEPARATOR = "—\u2002✦\u2002—";
  var FILE = "calimere-fennick-quote.png";

  // The inlined faces load only when text first asks for them; a canvas does not wait, so ask first.
  function fontsReady(sample) {
    if (!document.fonts || typeof document.fonts.load !== "function") return Promise.resolve();
    var wanted = [FONTS.mark, FONTS.quote(60), FONTS.cite, FONTS.brand, FONTS.small];
    return Promise.all(wanted.map(function (f) { return document.fonts.load(f, sample).catch(function () {}); }))
      .then(function () { return document.fonts.ready; });
  }

  // --- line breaking ------------------------------------------------------------------------------------------------

  // Words with their widths at the context's font; a word wider than the line is broken into pieces that fit. A line
  // break of the quotation is a word of its own, `br`, that ends a line.
  function measureWords(ctx, text, width) {
    var out = [];
    text.split(/[^\S\n]+|(?=\n)|(?<=\n)/).filter(Boolean).forEach(function (word) {
      if (word === "\n") { out.push({ t: "", w: 0, br: true }); return; }
      var w = ctx.measureText(word).width;
      if (w <= width) { out.push({ t: word, w: w }); return; }
      var piece = "";
      for (var i = 0; i < word.length; i++) {
        var next = piece + word[i];
        if (piece && ctx.measureText(next).width > width) { out.push({ t: piece, w: ctx.measureText(piece).width }); piece = word[i]; }
        else piece = next;
      }
      if (piece) out.push({ t: piece, w: ctx.measureText(piece).width });
    });
    return out;
  }

  function greedy(words, space, width) {
    var lines = [], line = [], used = 0;
    words.forEach(function (word) {
      if (word.br) { lines.push(line); line = []; used = 0; return; }
      var add = line.length ? space + word.w : word.w;
      if (line.length && used + add > width) { lines.push(line); line = [word]; used = word.w; }
      else { line.push(word); used += add; }
    });
    if (line.length) lines.push(line);
    return lines;
  }

  // The same number of lines as greedy breaking at `width`, made as even as they can be: the narrowest measure that
  // still gives that count.
  function balanced(words, space, width) {
    var lines = greedy(words, space, width);
    if (lines.length < 2) return lines;
    var lo = width / lines.length, hi = width;
    while (hi - lo > 2) {
      var mid = (lo + hi) / 2;
      if (greedy(words, space, mid).length > lines.length) lo = mid; else hi = mid;
    }
    return greedy(words, space, hi);
  }

  function text(line) { return line.map(function (w) { return w.t; }).join(" "); }

  // Lines and size of the quotation: the largest size from 60 down to 30 px whose lines fit the box; else 30 px, cut
  // to the lines that fit, the last losing its last word to an ellipsis.
  function layoutQuote(ctx, quote) {
    for (var size = 60; size >= 30; size -= 3) {
      ctx.font = FONTS.quote(size);
      var lh = Math.round(size * 1.38);
      var words = measureWords(ctx, quote, BOX.width);
      var space = ctx.measureText(" ").width;
      var lines = balanced(words, space, BOX.width);
      if (lines.length * lh <= BOX.height) return { size: size, lh: lh, lines: lines.map(text) };
    }
    ctx.font = FONTS.quote(30);
    var lh30 = Math.round(30 * 1.38);
    var all = greedy(measureWords(ctx, quote, BOX.width), ctx.measureText(" ").width, BOX.width);
    var kept = all.slice(0, Math.floor(BOX.height / lh30)).map(text);
    var last = kept[kept.length - 1].split(" ");
    if (last.length > 1) last.pop();
    kept[kept.length - 1] = last.join(" ").replace(/[\s,;:.—–-]+$/, "") + "…";
    return { size: 30, lh: lh30, lines: kept, cut: true };
  }

  // --- drawing ------------------------------------------------------------------------------------------------------

  function spaced(ctx, str, cx, y, gap) {
    var widths = Array.prototype.map.call(str, function (ch) { return ctx.measureText(ch).width; });
    var total = widths.reduce(function (a, b) { return a + b; }, 0) + gap * (str.length - 1);
    var x = cx - total / 2;
    ctx.textAlign = "left";
    Array.prototype.forEach.call(str, function (ch, i) { ctx.fillText(ch, x, y); x += widths[i] + gap; });
    ctx.textAlign = "center";
  }

  function draw(canvas, style, quote, citation) {
    var ctx = canvas.getContext("2d");
    var g = ctx.createLinearGradient(0, 0, 0, H);
    g.addColorStop(0, style.bg1);
    g.addColorStop(1, style.bg2);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, W, H);
    var v = ctx.createRadialGradient(540, 567, 120, 540, 675, 918);
    v.addColorStop(0, "rgba(0,0,0,0)");
    v.addColorStop(1, style.vignette);
    ctx.fillStyle = v;
    ctx.fillRect(0, 0, W, H);

    ctx.strokeStyle = style.goldSoft;
    ctx.lineWidth = 1.4;
    ctx.beginPath();
    if (ctx.roundRect) ctx.roundRect(70, 70, W - 140, H - 140, 26); else ctx.rect(70, 70, W - 140, H - 140);
    ctx.stroke();

    ctx.textAlign = "center";
    ctx.textBaseline = "alphabetic";
    ctx.fillStyle = style.goldSoft;
    ctx.font = FONTS.mark;
    ctx.fillText("“", 540, 348);

    var q = layoutQuote(ctx, quote);
    ctx.font = FONTS.quote(q.size);
    ctx.fillStyle = style.fg;
    ctx.textBaseline = "middle";
    var blockTop = BOX.top + (BOX.height - q.lines.length * q.lh) / 2;
    q.lines.forEach(function (line, i) { ctx.fillText(line, 540, blockTop + q.lh * (i + 0.5)); });
    var blockEnd = blockTop + q.lines.length * q.lh;

    ctx.textBaseline = "alphabetic";
    var sepY = Math.max(1010, Math.min(1150, blockEnd + 74));
    ctx.font = FONTS.star;
    ctx.fillStyle = style.gold;
    ctx.fillText(SEPARATOR, 540, sepY);

    ctx.font = FONTS.cite;
    ctx.fillStyle = style.faint;
    var citeLines = balanced(measureWords(ctx, citation, BOX.width), ctx.measureText(" ").width, BOX.width).map(text);
    citeLines.forEach(function (line, i) { ctx.fillText(line, 540, sepY + 60 + 44 * i); });

    ctx.font = FONTS.brand;
    ctx.fillStyle = style.gold;
    spaced(ctx, "CALIMERE FENNICK", 540, H - 84, 8);
    ctx.font = FONTS.small;
    ctx.fillStyle = style.goldSoft;
    ctx.fillText("Calimere Fennick", 540, H - 52);
    return q;
  }

  // --- the modal ----------------------------------------------------------------------------------------------------

  function el(tag, cls, label) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (label != null) e.textContent = label;
    return e;
  }

  function toBlob(canvas) {
    return new Promise(function (resolve, reject) {
      canvas.toBlob(function (b) { if (b) resolve(b); else reject(new Error("no image")); }, "image/png");
    });
  }

  function closeModal() {
    var m = document.getElementById("qx-card-modal");
    if (!m) return;
    var url = m.getAttribute("data-url");
    if (url) URL.revokeObjectURL(url);
    m.remove();
  }

  function openModal(quote, citation) {
    closeModal();
    var returnFocus = document.activeElement;
    var themeStyle = document.documentElement.getAttribute("data-theme") === "dark" ? "ink" : "parchment";
    var state = { style: STYLES.filter(function (s) { return s.id === themeStyle; })[0], blob: null };
    var canvas = document.createElement("canvas");
    canvas.width = W;
    canvas.height = H;

    var modal = el("div", "qx-card-modal");
    modal.id = "qx-card-modal";
    var box = el("div", "qx-card-box");
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-label", "Quote card");
    var img = el("img", "qx-card-img");
    img.alt = "Quote card: “" + quote.slice(0, 120) + (quote.length > 120 ? "…" : "") + "” — " + citation;
    box.appendChild(img);
    var styles = el("div", "qx-card-styles");
    styles.setAttribute("role", "group");
    styles.setAttribute("aria-label", "Card style");
    STYLES.forEach(function (s) {
      var b = el("button", "qx-card-style", "“");
      b.type = "button";
      b.title = s.label;
      b.setAttribute("aria-label", s.label);
      b.setAttribute("data-style", s.id);
      b.style.background = s.bg2;
      b.style.borderColor = s.gold;
      b.style.color = s.gold;
      b.addEventListener("click", function () { state.style = s; render(); });
      styles.appendChild(b);
    });
    box.appendChild(styles);
    box.appendChild(el("p", "qx-card-hint", "Tip: long-press the image to save or share"));
    var row = el("div", "qx-card-row");
    var closeBtn = el("button", "qx-card-btn", "Close");
    closeBtn.type = "button";
    closeBtn.addEventListener("click", close);
    row.appendChild(closeBtn);
    if (typeof navigator.share === "function") {
      var share = el("button", "qx-card-btn", "Share");
      share.type = "button";
      share.addEventListener("click", function () {
        var file = state.blob && typeof File === "function" ? new File([state.blob], FILE, { type: "image/png" }) : null;
        if (file && navigator.canShare && navigator.canShare({ files: [file] })) {
          navigator.share({ files: [file], title: citation }).catch(function () { /* cancelled */ });
        } else {
          __qxStudyUtil.toast("Use Download or long-press");
        }
      });
      row.appendChild(share);
    }
    var download = el("button", "qx-card-btn qx-card-dl", "Download");
    download.type = "button";
    download.addEventListener("click", function () {
      var url = modal.getAttribute("data-url");
      if (!url) return;
      var a = el("a");
      a.href = url;
      a.download = FILE;
      document.body.appendChild(a);
      a.click();
      a.remove();
    });
    row.appendChild(download);
    box.appendChild(row);
    modal.appendChild(box);
    modal.addEventListener("click", function (e) { if (e.target === modal) close(); });
    document.body.appendChild(modal);
    closeBtn.focus({ preventScroll: true });

    modal.__qxClose = close;
    function close() {
      closeModal();
      if (returnFocus && returnFocus.isConnected) returnFocus.focus({ preventScroll: true });
    }

    function render() {
      styles.querySelectorAll(".qx-card-style").forEach(function (b) {
        var on = b.getAttribute("data-style") === state.style.id;
        b.classList.toggle("active", on);
        b.setAttribute("aria-pressed", on ? "true" : "false");
      });
      var layout = draw(canvas, state.style, quote, citation);
      modal.setAttribute("data-size", layout.size);
      modal.setAttribute("data-lines", JSON.stringify(layout.lines));
      if (layout.cut) modal.setAttribute("data-cut", "true");
      else modal.removeAttribute("data-cut");
      return toBlob(canvas).then(function (blob) {
        if (!modal.isConnected) return;
        state.blob = blob;
        var old = modal.getAttribute("data-url");
        var url = URL.createObjectURL(blob);
        modal.setAttribute("data-url", url);
        img.src = url;
        if (old) URL.revokeObjectURL(old);
        modal.setAttribute("data-style", state.style.id);
      });
    }
    return fontsReady(quote + citation + "“✦CALIMERE FENNICK").then(render);
  }

  // Builds the citation, draws the card and opens its modal; resolves when the image is shown.
  __qxStudyUtil.quoteCard = function (quote, reference, speaker, heading) {
    var q = __qxPassageText.tidy(quote);
    if (!q) return Promise.resolve();
    return openModal(q, __qxStudyUtil.citation(reference, speaker, heading)).catch(function (e) {
      console.warn("[qx]", e);
      __qxStudyUtil.toast("Could not make the card");
    });
  };

  window.addEventListener("keydown", function (e) {
    var m = document.getElementById("qx-card-modal");
    if (e.key !== "Escape" || !m) return;
    e.stopPropagation();
    e.preventDefault();
    m.__qxClose();
  }, true);
})();
