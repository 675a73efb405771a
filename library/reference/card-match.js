// SPDX-License-Identifier: GPL-3.0-or-later
/* Finding the explain cards' names in a text: whole words, folded as the full-text search folds them (case, accents,
   apostrophes), and at each word the longest name that starts there. Pure functions over the search core's folding;
   the packer runs them too, to find the works each card's names occur in, so the two never disagree. */
(function (root) {
  'use strict';
  if (root.__qxCardMatch) return;

  var WORD = /[\p{L}\p{N}]+/gu;
  var WORD_CHAR = /[\p{L}\p{N}]/u;

  // The search's folding, with each white-space character as one space (so names match across line breaks).
  function fold(text) {
    return root.__qxSearchCore.ftsFold(String(text)).replace(/\s/g, ' ');
  }

  // A name as it is looked for: folded, its spaces single, or '' when it does not start with a letter or digit.
  function foldName(name) {
    var folded = fold(name).trim().replace(/ +/g, ' ');
    return WORD_CHAR.test(folded.charAt(0)) ? folded : '';
  }

  // The names of every card (cards[c] is the list of card c's names) indexed by their first word, the longest first;
  // names folding alike sit together, so a lookup finds every card a name may mean.
  function compile(cards) {
    var byFirst = new Map();
    cards.forEach(function (names, card) {
      names.forEach(function (name, form) {
        var text = foldName(name);
        if (!text) return;
        var first = text.match(WORD)[0];
        if (!byFirst.has(first)) byFirst.set(first, []);
        byFirst.get(first).push({ text: text, card: card, form: form });
      });
    });
    byFirst.forEach(function (list) {
      list.sort(function (a, b) {
        return b.text.length - a.text.length || (a.text < b.text ? -1 : a.text > b.text ? 1 : 0) || a.card - b.card;
      });
    });
    return byFirst;
  }

  // The names found in a folded text, in order and never overlapping: [{at, end, hits: [{card, form}]}], the hits
  // being every card whose name folds to the text found.
  function scanFolded(index, folded) {
    var found = [], word;
    WORD.lastIndex = 0;
    while ((word = WORD.exec(folded))) {
      var list = index.get(word[0]);
      if (!list) continue;
      var at = word.index;
      for (var i = 0; i < list.length; i++) {
        var text = list[i].text, end = at + text.length;
        if (!folded.startsWith(text, at) || WORD_CHAR.test(folded.charAt(end))) continue;
        var hits = [];
        for (var k = i; k < list.length && list[k].text === text; k++) hits.push({ card: list[k].card, form: list[k].form });
        found.push({ at: at, end: end, hits: hits });
        WORD.lastIndex = end;
        break;
      }
    }
    return found;
  }

  function scan(index, text) {
    return scanFolded(index, fold(text));
  }

  root.__qxCardMatch = { fold: fold, foldName: foldName, compile: compile, scan: scan, scanFolded: scanFolded };
})(typeof globalThis !== 'undefined' ? globalThis : this);
