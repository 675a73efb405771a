// SPDX-License-Identifier: GPL-3.0-or-later
/* Verse layout and paragraph joining on the page: the judgement and the joins are decided once per work from its
   entries (__qxFlowRules), and each reader notification only classes the blocks that have arrived since, so the
   periodic runs cost nothing once a work is treated. The verse pass runs first. */
(function () {
  if (!__qxOnce("__qxFlow")) return;
  var R = window.__qxFlowRules;
  if (!R || typeof qxOnReader !== "function") return;

  var BLOCKS = ".narrative-block, .dialogue-block";
  var state = null;

  function formOf(key) {
    var forms = window.QX_CATALOG && QX_CATALOG.forms;
    if (forms && forms[key]) return forms[key];
    var work = typeof qxResolveDialogue === "function" ? qxResolveDialogue(key) : null;
    return (work && work.form) || "";
  }

  // The record of the rendering on the page: a new rendering (new title page) or another work starts afresh.
  function current() {
    var col = document.getElementById("reader-content");
    var key = __qxU.curKey();
    var text = key && window.TEXTS ? TEXTS[key] : null;
    var entries = text && text.entries;
    if (!col || !entries || !entries.length || !__qxBlocks.has(col)) return null;
    var token = col.firstElementChild;
    if (state && state.col === col && state.key === key && state.token === token && state.entries === entries) return state;
    var judgement = R.judgeVerse(entries, {
      key: key, form: formOf(key), noSpeakerLabels: text.noSpeakerLabels,
      speakerName: typeof getSpeakerName === "function" ? getSpeakerName : null
    });
    state = {
      col: col, key: key, token: token, entries: entries, judgement: judgement,
      verse: !!(judgement && judgement.verse), cont: null, noSpeakerLabels: !!text.noSpeakerLabels,
      keepParagraphs: !!text.keepParagraphs,
      verseSeen: -1, joinSeen: -1
    };
    col.classList.toggle("qx-verse", state.verse);
    if (col.parentElement) col.parentElement.classList.toggle("qx-verse", state.verse);
    return state;
  }

  function readerOpen() {
    var view = document.getElementById("reader-view");
    return !!(view && view.classList.contains("open"));
  }

  function versePass() {
    var s = current();
    if (!s || !s.verse || s.col.childElementCount === s.verseSeen) return;
    s.verseSeen = s.col.childElementCount;
    s.col.querySelectorAll(".narrative-st:not(.qx-vn)").forEach(function (m) {
      m.classList.add("qx-vn");
      var value = m.getAttribute("data-st") || m.textContent.trim();
      var shown = R.lineLabel(value);
      if (shown !== value) m.textContent = shown;
      if (s.judgement.dense) {
        if (R.quietLine(shown)) m.classList.add("qx-vn-quiet");
      } else {
        var block = m.closest(BLOCKS);
        if (block) block.classList.add("qx-vstart");
      }
    });
    s.col.querySelectorAll(".narrative-block:not(.qx-vchk), .dialogue-block:not(.qx-vchk)").forEach(function (b) {
      b.classList.add("qx-vchk");
      if (b.textContent.length > 200) b.classList.add("qx-vprose");
    });
  }

  function joinPass() {
    if (!readerOpen()) return;
    var s = current();
    if (!s || s.verse || s.col.childElementCount === s.joinSeen) return;
    s.joinSeen = s.col.childElementCount;
    if (!s.cont) s.cont = R.continuations(s.entries, s.noSpeakerLabels, s.keepParagraphs);
    var cont = s.cont;
    s.col.querySelectorAll(".narrative-block:not(.qx-fj), .dialogue-block:not(.qx-fj)").forEach(function (b) {
      b.classList.add("qx-fj");
      var i = Number(b.getAttribute("data-entry-idx"));
      if (!isFinite(i)) return;
      if (cont[i + 1]) b.classList.add("qx-flow");
      if (cont[i]) {
        b.classList.add("qx-cont");
        if (!cont[i + 1]) b.classList.add("qx-flow-end");
      }
    });
  }

  qxOnReader(versePass);
  qxOnReader(joinPass);
  // For the benchmark and the tests: one run of both passes, as a notification makes it.
  __qxReaderUtil.flowPass = function () { versePass(); joinPass(); };
})();
