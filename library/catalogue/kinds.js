// SPDX-License-Identifier: GPL-3.0-or-later
// Work kinds: per kind, speaker labels, title-page layout and reference system; completes text records from their
// kind when a work opens and puts the reference words on the reader's jump controls.
(function () {
  var KINDS = {
    dialogue: { speakers: true, layout: '', reference: { label: 'Stephanus', abbr: '§', placeholder: 'e.g. 110a', verb: 'Jump' } },
    letters: { speakers: true, layout: '', reference: { label: 'Section', abbr: '§', placeholder: 'e.g. 309a', verb: 'Jump' } },
    prose: { speakers: false, layout: '', reference: { label: 'Section', abbr: '§', placeholder: 'e.g. 3.4', verb: 'Go' } },
    treatise: { speakers: false, layout: '', reference: { label: 'Bekker', abbr: 'p.', placeholder: 'e.g. 1094a', verb: 'Go' } },
    verse: { speakers: false, layout: '', reference: { label: 'Line', abbr: 'l.', placeholder: 'e.g. 245', verb: 'Go' } },
    maxims: { speakers: false, layout: 'maxims', reference: { label: 'Number', abbr: '#', placeholder: 'e.g. 12', verb: 'Go' } }
  };
  var ownReference = new WeakMap(); // a text record's own reference fields, before the kind's are laid under them

  Tolvar.KINDS = KINDS;
  Tolvar.defaultKind = 'dialogue';
  Tolvar.kinds = function () { return Object.keys(KINDS); };
  Tolvar.kind = function (name) {
    return Object.prototype.hasOwnProperty.call(KINDS, name) ? KINDS[name] : KINDS[Tolvar.defaultKind];
  };

  Tolvar.normalizeWork = function (work, text) {
    if (!text) return text;
    work = work || {};
    var name = work.kind || text.kind || Tolvar.defaultKind;
    var kind = Tolvar.kind(name);
    text.kind = name;
    if (text.noSpeakerLabels !== true && text.noSpeakerLabels !== false) text.noSpeakerLabels = !kind.speakers;
    if (!text.layout) text.layout = kind.layout;
    if (!ownReference.has(text)) ownReference.set(text, text.reference || null);
    text.reference = Object.assign({}, kind.reference, ownReference.get(text) || {});
    if (text.translator === undefined || text.translator === null) text.translator = '';
    return text;
  };

  Tolvar.applyReferenceLabels = function (ref) {
    ref = ref || {};
    var modeBtn = document.getElementById('mode-stephanus');
    if (modeBtn && modeBtn.classList.contains('active')) {
      var input = document.getElementById('stephanus-input');
      if (input) input.placeholder = ref.placeholder || 'reference';
      var action = document.getElementById('search-action-btn');
      if (action) action.textContent = ref.verb || 'Go';
    }
    var tip = 'Jump to ' + (ref.label || 'reference');
    if (modeBtn) modeBtn.title = tip;
    // The bar of a work without references only finds words (its reference mode is hidden).
    var work = window.currentDialogue || window.__qxCurrent;
    var toggle = document.getElementById('search-toggle-btn');
    if (toggle) toggle.title = work && window.hasStephanusMarkers && hasStephanusMarkers(TEXTS[work.key]) ? tip : 'Find in text';
  };

  // The reference system of a work: its text record's (completed when it opened), else its kind's.
  function referenceOf(work) {
    if (!work) return null;
    var text = window.TEXTS && TEXTS[work.key];
    return (text && text.reference) || Tolvar.kind(work.kind || (text && text.kind) || Tolvar.defaultKind).reference;
  }

  __qxWrap('openReader', function (kept, guard) {
    return function (work) {
      guard(function () {
        var text = work && window.TEXTS && TEXTS[work.key];
        if (text) Tolvar.normalizeWork(work, text);
      });
      var result = kept.apply(this, arguments);
      guard(function () {
        var ref = referenceOf(work);
        if (ref) Tolvar.applyReferenceLabels(ref);
      });
      return result;
    };
  }, 'work-kinds');

  __qxWrap('setSearchMode', function (kept, guard) {
    return function (mode) {
      var result = kept.apply(this, arguments);
      guard(function () {
        var ref = referenceOf(window.currentDialogue || window.__qxCurrent);
        if (ref) Tolvar.applyReferenceLabels(ref);
      });
      return result;
    };
  }, 'work-kinds');

  // Other editions number their entries in `ref`; the reader and the jump read `st`.
  __qxWrap('__tolvar_register_book', function (kept, guard) {
    return function (key, entries) {
      guard(function () {
        (Array.isArray(entries) ? entries : []).forEach(function (e) {
          if (e && (e.st === undefined || e.st === null) && e.ref !== undefined && e.ref !== null) e.st = e.ref;
        });
      });
      return kept.apply(this, arguments);
    };
  }, 'work-kinds');

  __qxWrap('getSpeakerName', function (kept) {
    return function (code) {
      var work = window.currentDialogue;
      var text = work && window.TEXTS && TEXTS[work.key];
      if (text && text.speakers && Object.prototype.hasOwnProperty.call(text.speakers, code)) return text.speakers[code];
      return kept.apply(this, arguments);
    };
  }, 'work-kinds');

  window.getAuthor = function (work) {
    return (work && work.author) || Tolvar.config.defaultAuthor || '';
  };

  window.hasStephanusMarkers = function (text) {
    var entries = text && text.entries;
    if (!Array.isArray(entries)) return false;
    return entries.some(function (e) {
      return e && __qxBooks.isReference(e.st !== undefined && e.st !== null ? e.st : e.ref);
    });
  };
})();
