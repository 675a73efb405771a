// SPDX-License-Identifier: GPL-3.0-or-later
// Core catalogue lookups: the engine namespace, authors, speakers, references and categories of works.
window.Tolvar = window.Tolvar || {};
Tolvar.config = Tolvar.config || { defaultAuthor: '' };

// Description per work key, filled from the manifest's blurbs by the catalogue index.
window.BOOK_DESCRIPTIONS = {};

(function () {
  // Speaker names and category labels of other collections; this collection needs neither.
  var SPEAKER_NAMES = {};
  var CATEGORY_BY_KEY = {};

  // Keyword rules on the lowercased title and key, first match wins, for works without a form of their own.
  var CATEGORY_RULES = [
    [/ethic|virtue/, 'Ethics'],
    [/logic|categor|interpretation|analytic/, 'Logic'],
    [/politic|republic|constitution|federal|government/, 'Politics'],
    [/poem|poetry|verse|song|ode/, 'Poetry'],
    [/letter|epistle|correspondence/, 'Letters'],
    [/speech|address|oration|inaugural/, 'Speeches'],
    [/histor|annal|chronicle/, 'History'],
    [/memoir|narrative|autobiograph|life of/, 'Memoir'],
    [/journal|diary|expedition|travel/, 'Journal'],
    [/essay/, 'Essays'],
    [/myth|legend|tale|lore/, 'Myth'],
    [/physic|nature|metaphysic/, 'Natural Philosophy']
  ];

  window.getAuthor = function (work) {
    return (work && work.author) || Tolvar.config.defaultAuthor || '';
  };

  window.getSpeakerName = function (code) {
    if (Object.prototype.hasOwnProperty.call(SPEAKER_NAMES, code)) return SPEAKER_NAMES[code];
    return code;
  };

  // A reference marker that names a place (not empty, not a placeholder).
  __qxBooks.isReference = function (value) {
    if (typeof value !== 'string') return false;
    var v = value.trim();
    return v !== '' && v !== '?' && v !== '—';
  };

  window.hasStephanusMarkers = function (text) {
    var entries = text && text.entries;
    if (!Array.isArray(entries)) return false;
    return entries.some(function (e) { return e && __qxBooks.isReference(e.st); });
  };

  window.getCategory = function (work) {
    if (!work) return '';
    if (work.cat) return work.cat;
    var key = String(work.key || '').toLowerCase();
    if (Object.prototype.hasOwnProperty.call(CATEGORY_BY_KEY, key)) return CATEGORY_BY_KEY[key];
    var hay = (String(work.en || '') + ' ' + key).toLowerCase();
    for (var i = 0; i < CATEGORY_RULES.length; i++) {
      if (CATEGORY_RULES[i][0].test(hay)) return CATEGORY_RULES[i][1];
    }
    return '';
  };
})();
