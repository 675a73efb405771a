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
  window.__qxEditionLine = function (translator) {
    var t = String(translator == null ? "" : translator).trim();
    if (!t) return "";
    if (/^original\b/i.test(t) || /^(recorded|edited|compiled|collected|translated|retold) by\b/i.test(t)) return t;
    var m = /^(\S+) text/.exec(t);
    if (m) return "The original " + m[1] + t.slice(m[0].length);
    return "Trans. " + t;
  };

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
    var line = __qxEditionLine(text.translator);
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

  window.buildReader = function (text) {
    var out = [titlePage(text)];
    var entries = text.entries || [];
    var lastLabel = "";
    var headerIdx = 0;
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i] || {};
      if (e.sp === "HDR") {
        // A reference on a header ("{#4}" before "Federalist No. 4") gets an empty in-line marker at the start of
        // the header text, so jumps, anchors and bookmarks find it; the header already shows the number.
        var headerLabel = validLabel(e.st);
        var run = entries[i + 1] && entries[i + 1].sp === "HDR" ? " qx-hdr-run" : "";
        out.push('<div class="section-header-block' + run + '" data-section-idx="' + headerIdx + '" data-entry-idx="' + i +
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
        var cls = !e.t && !e.gr ? " qx-void" : "";
        if (body.indexOf("<br") >= 0) cls += " qx-lines";
        if (body.indexOf("qx-fig") >= 0 || body.indexOf("qx-figure") >= 0) cls += " qx-pic";
        out.push('<div class="narrative-block' + cls + '" data-entry-idx="' + i + '"' + ref + ">" +
          (showLabel ? marker(e.st) : "") + '<span class="narrative-text">' + body + "</span></div>");
      } else {
        out.push('<div class="dialogue-block speaker-' + esc(e.sp) + '" data-entry-idx="' + i + '"' + ref + ">" +
          (showLabel ? '<div class="stephanus-marker" data-st="' + esc(e.st) + '">' + esc(e.st) + "</div>" : "") +
          '<span class="speaker-label">' + esc(speakerName(e.sp)) + ":</span> " +
          '<span class="speech-text">' + body + "</span></div>");
      }
    }
    var notes = text.footnotes || [];
    if (notes.length) {
      out.push('<div class="footnotes-section"><div class="footnotes-title">Notes</div>');
      notes.forEach(function (fn) {
        out.push('<div class="footnote-item" data-fn-id="' + esc(fn.n) + '"><span class="footnote-num">' + esc(fn.n) +
          '</span><span class="footnote-body">' + (fn.t || "") + "</span></div>");
      });
      out.push("</div>");
    }
    return out.join("");
  };
})();
