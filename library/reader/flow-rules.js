// SPDX-License-Identifier: GPL-3.0-or-later
/* The rules behind the verse layout and the paragraph joining, read from a work's entries rather than from
   the page, so they hold however many of the work's blocks are on the page yet. Publishes __qxFlowRules. */
(function (root) {
  var POETIC_FORMS = { EPIC: 1, POETRY: 1, HYMN: 1, FRAGMENTS: 1, TRAGEDY: 1 };
  var FIGURE_ENTRY = { IMG: 1, FIG: 1, PIC: 1 };
  var ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0", "#39": "'" };

  // The text an entry's HTML shows: tags dropped, the entities the packer writes decoded.
  function plain(html) {
    var s = String(html == null ? "" : html);
    if (s.indexOf("<") >= 0) s = s.replace(/<[^>]*>/g, "");
    if (s.indexOf("&") >= 0) {
      s = s.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+\d*);/gi, function (m, name) {
        if (name.charAt(0) === "#") {
          var code = name.charAt(1) === "x" || name.charAt(1) === "X" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
          return isFinite(code) ? String.fromCodePoint(code) : m;
        }
        return ENTITIES[name.toLowerCase()] || m;
      });
    }
    return s;
  }

  function isText(e) { return !!e && e.sp !== "HDR"; }
  function validLabel(st) { return st != null && st !== "" && st !== "?" && st !== "—"; }

  // What the reader draws for each text entry: {idx, label shown, narrative or not}; headers reset the label.
  function textBlocks(entries, noSpeakerLabels) {
    var out = [], last = "";
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i] || {};
      if (e.sp === "HDR") { last = validLabel(e.st) ? e.st : ""; continue; }
      var shown = validLabel(e.st) && e.st !== last;
      if (shown) last = e.st;
      out.push({ idx: i, label: shown ? String(e.st) : "", narrative: e.sp === "N" || !!noSpeakerLabels || !!FIGURE_ENTRY[e.sp] });
    }
    return out;
  }

  var LEAD = /^[\s'"‘“([{]+/;
  var TRAIL = /[\s✎]+$/;
  var LOWER_START = /^[a-zà-ÿα-ω\u1F00-\u1F7F]/;
  var CLOSED_END = /[.!?;:—–\-"'”’)\]»…।॥]$/;

  function median(list) {
    var sorted = list.slice().sort(function (a, b) { return a - b; });
    return sorted[Math.floor(sorted.length / 2)];
  }

  // Verse judgement over the first 400 text blocks. Returns null when the work has fewer than 12 text blocks
  // (not judged), else {verse, dense}: dense when markers stand on more than half of the text blocks.
  function judgeVerse(entries, work) {
    work = work || {};
    var blocks = textBlocks(entries || [], work.noSpeakerLabels);
    if (blocks.length < 12) return null;
    var form = String(work.form || "").toUpperCase();
    var key = String(work.key || "");
    var poetic = !!POETIC_FORMS[form] || key.indexOf("fragments") >= 0 || key.indexOf("hymn") >= 0;
    var U = 0, M = 0, D = 0, N = 0, T = 0, lensY = [], lensH = [];
    blocks.slice(0, 400).forEach(function (b) {
      var e = entries[b.idx];
      var body = plain(FIGURE_ENTRY[e.sp] ? e.caption : e.t);
      var speaker = b.narrative ? "" : (typeof work.speakerName === "function" ? work.speakerName(e.sp) : e.sp) + ": ";
      var Y = (b.label + speaker + body).replace(LEAD, "").replace(TRAIL, "");
      var H = body.replace(LEAD, "").replace(TRAIL, "");
      if (!Y) return;
      U++;
      lensY.push(Y.length);
      if (LOWER_START.test(poetic ? H : Y)) M++;
      if (!H) return;
      D++;
      lensH.push(H.length);
      if (H.length < 90) N++;
      if (!CLOSED_END.test(H)) T++;
    });
    var verse = false;
    if (form !== "DIALOGUE" && U) {
      if (M / U >= 0.25 && median(lensY) < 160) verse = true;
      else if (D >= 12) verse = median(lensH) < 75 && N / D >= 0.85 && T / D >= 0.35;
    }
    var markers = blocks.filter(function (b) { return b.label; }).length;
    return { verse: verse, dense: markers > blocks.length / 2 };
  }

  // Marker values such as 2.15 (book 2, line 15) show only the part after the first full stop.
  function lineLabel(value) {
    var v = String(value == null ? "" : value);
    var dot = v.indexOf(".", 1);
    return dot > 0 ? v.slice(dot + 1) : v;
  }

  function quietLine(shown) { return /^\d+$/.test(shown) && Number(shown) !== 1 && Number(shown) % 5 !== 0; }

  // A block set as lines (a list, verse, a letter's closing) is no piece of a split paragraph: it holds line breaks.
  var BARRIER = /<(figure|img|table|br)\b|class="sm-/i;
  var END_STRIP = /[\s\u00a0✎]+$/;
  var END_DIGITS = /[0-9\u2070-\u209F\u00b9\u00b2\u00b3]+$/;
  var JOINABLE_END = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u1F00-\u1FFF\u0400-\u04FF,;—–\-(]$/;
  var OPENING = /^[\s'"‘“(\[«]*/;
  var LOWER_CONT = /^[a-zß-ÿ\u0101-\u017Fα-ω\u1F00-\u1FFEа-я]/;

  // Only the ends of a long entry matter, so only they are turned into text (a piece cut inside a tag is dropped).
  var END_SPAN = 400;
  function textHead(html) {
    if (html.length <= END_SPAN) return plain(html);
    var s = html.slice(0, END_SPAN);
    var lt = s.lastIndexOf("<");
    if (lt > s.lastIndexOf(">")) s = s.slice(0, lt);
    return plain(s);
  }
  function textTail(html) {
    if (html.length <= END_SPAN) return plain(html);
    var s = html.slice(-END_SPAN);
    var gt = s.indexOf(">"), lt = s.indexOf("<");
    if (gt >= 0 && (lt < 0 || gt < lt)) s = s.slice(gt + 1);
    var text = plain(s);
    return text.trim().length >= 25 ? text : plain(html);
  }

  function joinable(prev, next, noSpeakerLabels) {
    if (!isText(prev) || !isText(next)) return false;
    var pn = prev.sp === "N" || !!noSpeakerLabels, nn = next.sp === "N" || !!noSpeakerLabels;
    if (FIGURE_ENTRY[prev.sp] || FIGURE_ENTRY[next.sp]) return false;
    if (prev.kind || next.kind) return false; // a dedication or an epigraph stands alone
    if (pn !== nn || (!pn && prev.sp !== next.sp)) return false;
    var pt = String(prev.t || ""), nt = String(next.t || "");
    var b = textHead(nt).replace(END_STRIP, "").replace(END_DIGITS, "").trim();
    if (!b || !LOWER_CONT.test(b.replace(OPENING, ""))) return false;
    var a = textTail(pt).replace(END_STRIP, "").replace(END_DIGITS, "").trim();
    if (a.length < 25 || !JOINABLE_END.test(a)) return false;
    return !BARRIER.test(pt) && !BARRIER.test(nt);
  }

  // cont[i] is true when entry i continues entry i-1 as one paragraph. A work whose every paragraph break is
  // its writer's own (keepParagraphs: journals whose writers open entries in lower case) is never joined.
  function continuations(entries, noSpeakerLabels, keepParagraphs) {
    var list = entries || [];
    var cont = new Array(list.length);
    for (var i = 0; i < list.length; i++) cont[i] = !keepParagraphs && i > 0 && joinable(list[i - 1], list[i], noSpeakerLabels);
    return cont;
  }

  root.__qxFlowRules = {
    plain: plain,
    judgeVerse: judgeVerse,
    lineLabel: lineLabel,
    quietLine: quietLine,
    joinable: joinable,
    continuations: continuations
  };
})(typeof window !== "undefined" ? window : globalThis);
