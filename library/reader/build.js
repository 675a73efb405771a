// SPDX-License-Identifier: GPL-3.0-or-later
/* Reader content as one HTML string: the title page, one block per entry (reference
   markers only where the label changes) and the notes. Footnote references become buttons. */
(function () {
  var SUPERSCRIPT = "⁰¹²³⁴⁵⁶⁷⁸⁹";
  var OWL = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" fill="none" stroke="#8a6300" stroke-width="2.4">' +
    '<path d="M14 14l8 7h20l8-7v24c0 10-8 18-18 18S14 48 14 38z"/><circle cx="25" cy="31" r="6"/>' +
    '<circle cx="39" cy="31" r="6"/><path d="M32 36l-3 5h6z" fill="#8a6300"/></svg>');

  function esc(v) { return __qxU.esc(v); }

  // "Greek text" reads as "The original Greek". Lines that already say who made the edition
  // ("Recorded by …", "Original journals (…)") are shown as written, not as a translator.
  function editionLine(translator) {
    var t = String(translator == null ? "" : translator).trim();
    if (!t) return "";
    if (/^original\b/i.test(t) || /^(recorded|edited|compiled|collected|translated|retold) by\b/i.test(t)) return t;
    var m = /^(\S+) text/.exec(t);
    if (m) return "The original " + m[1] + t.slice(m[0].length);
    return "Trans. " + t;
  }

  window.linkifyFootnotes = function (html) {
    if (typeof html !== "string") return html;
    return html.replace(/[⁰¹²³⁴⁵⁶⁷⁸⁹]+/g, function (run) {
      var digits = "";
      for (var i = 0; i < run.length; i++) digits += SUPERSCRIPT.indexOf(run[i]);
      return '<sup class="fn-ref" data-fn="' + digits + '" role="button" tabindex="0">' + run + "</sup>";
    });
  };

  function validLabel(st) { return st != null && st !== "" && st !== "?" && st !== "—"; }

  function speakerName(code) { return typeof getSpeakerName === "function" ? getSpeakerName(code) : code; }

  function titlePage(text) {
    var line = editionLine(text.translator);
    return '<div class="reader-title-page">' +
      '<img class="owl-img" src="' + OWL + '" alt="Owl of Athena" width="64" height="64">' +
      '<div class="reader-fleuron" aria-hidden="true">❦</div>' +
      '<div class="reader-main-title">' + esc(text.title) + "</div>" +
      '<div class="reader-ornament" aria-hidden="true">—————</div>' +
      (line ? '<div class="reader-translator">' + esc(line) + "</div>" : "") +
      "</div>";
  }

  function marker(st) {
    return '<span class="narrative-st" data-st="' + esc(st) + '">' + esc(st) + "</span>";
  }

  // The label shown last before entry `from`: the walk of buildReader, taken up in the middle.
  function labelBefore(entries, from) {
    for (var i = from - 1; i >= 0; i--) {
      var e = entries[i] || {};
      if (e.sp === "HDR") return validLabel(e.st) ? e.st : "";
      if (validLabel(e.st)) return e.st;
    }
    return "";
  }

  function headersBefore(entries, from) {
    var n = 0;
    for (var i = 0; i < from; i++) if (entries[i] && entries[i].sp === "HDR") n++;
    return n;
  }

  // Lines a block will take, for the size the reader gives it before it is laid out: its text length over the
  // characters of one line (`perLine`, measured by the reader; 60 when unknown), one line at least.
  function lineEstimate(html, perLine) {
    var chars = html.replace(/<[^>]*>/g, "").length;
    return Math.max(1, Math.ceil(chars / (perLine || 60)));
  }

  // Paragraphs of the front matter that are set apart (centred), named by the entry's `kind`; book files made
  // before there were any carry no kind and read as ordinary paragraphs.
  var FRONT_MATTER = { dedication: 1, epigraph: 1 };

  // Lines a header, a picture and a dialogue line hold before they are laid out, margins included.
  var HEADER_LINES = 4, PICTURE_LINES = 12;

  // How an entry is set: "header"; "speech", a line under its speaker's name; and for the narrative, "void" (no text
  // of its own), "picture", "lines" (its line breaks kept, with a margin above and below) or "paragraph".
  function entryKind(e, noSpeakerLabels) {
    if (!e) return "";
    if (e.sp === "HDR") return "header";
    if (e.sp !== "N" && !noSpeakerLabels) return "speech";
    var t = String(e.t || "");
    if (!t) return "void";
    if (t.indexOf("qx-fig") >= 0) return "picture";
    return t.indexOf("<br") >= 0 ? "lines" : "paragraph";
  }

  var AFTER = { header: " qx-after-h", speech: "", "void": " qx-after-n", paragraph: " qx-after-n",
    picture: " qx-after-n qx-after-pic", lines: " qx-after-n qx-after-lines" };

  // The classes a chunk's first block takes for the block before it in the previous chunk, since the sibling
  // rules of the styles (the indent after a paragraph, the tighter run of headers) cannot see across chunks.
  function afterClass(text, prev) {
    return prev ? AFTER[entryKind(prev, text.noSpeakerLabels)] : "";
  }

  // `size`, when given, gathers the lines the blocks hold before they are laid out.
  function blocks(text, from, to, perLine, size) {
    var out = [];
    var lines = 0;
    var entries = text.entries || [];
    var lastLabel = labelBefore(entries, from);
    var headerIdx = headersBefore(entries, from);
    var after = function (i) { return i === from ? afterClass(text, entries[i - 1]) : ""; };
    for (var i = from; i < to; i++) {
      var e = entries[i] || {};
      if (e.sp === "HDR") {
        // A reference on a header ("{#4}" before "Federalist No. 4") gets an empty in-line marker at the start of
        // the header text, so jumps find it; the header already shows the number.
        var headerLabel = validLabel(e.st);
        var run = entries[i + 1] && entries[i + 1].sp === "HDR" ? " qx-hdr-run" : "";
        lines += HEADER_LINES;
        out.push('<div class="section-header-block' + run + after(i) + '" data-section-idx="' + headerIdx + '" data-entry-idx="' + i +
          '"><div class="section-header-text">' +
          (headerLabel ? '<span class="header-st" data-st="' + esc(e.st) + '"></span>' : "") + (e.t || "") + "</div></div>");
        headerIdx++;
        lastLabel = headerLabel ? e.st : "";
        continue;
      }
      var showLabel = validLabel(e.st) && e.st !== lastLabel;
      if (showLabel) lastLabel = e.st;
      var ref = e.ref != null ? ' data-ref="' + esc(String(e.ref).replace(/"/g, "")) + '"' : "";
      var body = linkifyFootnotes(e.t || "");
      if (e.sp === "N" || text.noSpeakerLabels) {
        // Classes for verse lines and pictures let the styles set them apart without costly :has() matching.
        var cls = (!e.t && !e.gr ? " qx-void" : "") + after(i);
        var pic = body.indexOf("qx-fig") >= 0 || body.indexOf("qx-figure") >= 0;
        if (body.indexOf("<br") >= 0) cls += " qx-lines";
        if (pic) cls += " qx-pic";
        if (showLabel) cls += " qx-labelled";
        if (FRONT_MATTER[e.kind]) cls += " qx-" + e.kind;
        var est = lineEstimate(body, perLine);
        if (e.t || e.gr) lines += pic ? PICTURE_LINES : est;
        out.push('<div class="narrative-block' + cls + '" data-entry-idx="' + i + '"' + ref +
          ' style="--qx-lines:' + est + '">' +
          (showLabel ? marker(e.st) : "") + '<span class="narrative-text">' + body + "</span></div>");
      } else {
        lines += lineEstimate(body, perLine) + 1;
        out.push('<div class="dialogue-block speaker-' + esc(e.sp) + after(i) + '" data-entry-idx="' + i + '"' + ref + ">" +
          (showLabel ? '<div class="stephanus-marker" data-st="' + esc(e.st) + '">' + esc(e.st) + "</div>" : "") +
          '<span class="speaker-label">' + esc(speakerName(e.sp)) + ":</span> " +
          '<span class="speech-text">' + body + "</span></div>");
      }
    }
    if (size) size.lines = lines;
    return out.join("");
  }

  function notes(text) {
    var list = text.footnotes || [];
    if (!list.length) return "";
    return '<div class="footnotes-section"><div class="footnotes-title">Notes</div>' + list.map(function (fn) {
      return '<div class="footnote-item" data-fn-id="' + esc(fn.n) + '"><span class="footnote-num">' + esc(fn.n) +
        '</span><span class="footnote-body">' + (fn.t || "") + "</span></div>";
    }).join("") + "</div>";
  }

  // The whole reader content; or, given a range, only the blocks of entries from..to-1 (as the whole would hold
  // them), which the reader inserts a batch at a time. `perLine` is the characters of one line, for size estimates.
  window.buildReader = function (text, from, to, perLine) {
    var n = (text.entries || []).length;
    if (typeof from === "number") return blocks(text, Math.max(0, from), Math.min(n, to), perLine);
    return titlePage(text) + blocks(text, 0, n, perLine) + notes(text);
  };

  // A chunk of the column: the blocks of entries from..to-1 in one box, with the lines they hold before they are
  // laid out (long works lay out only the chunks near the view; see reader.css).
  function chunkHtml(text, from, to, perLine) {
    var size = {};
    var inner = blocks(text, from, to, perLine, size);
    return '<div class="qx-chunk" data-from="' + from + '" style="--qx-lines:' + size.lines + '">' + inner + "</div>";
  }

  // What the reader's modules share: these builders, and the helpers that later modules of the reader add
  // (place.js, routes.js, find-bar.js, contents-data.js, flow.js, volumes.js).
  window.__qxReaderUtil = {
    editionLine: editionLine,
    entryKind: entryKind,
    chunkHtml: chunkHtml,
    titlePageHtml: titlePage,
    notesHtml: notes
  };
})();
