// SPDX-License-Identifier: GPL-3.0-or-later
/* Search algorithms shared by the omni dialog and the full-text search: folding, tokens,
   omni scoring, query parsing, term finding and snippets. Pure functions, also loaded by node tests. */
(function (root) {
  'use strict';
  if (root.__qxSearchCore) return;

  var MARKS = /[\u0300-\u036f]/g;
  var WORD_CHAR = /[a-z0-9\u0370-\u03ff\u1f00-\u1fff]/;
  var TOKEN_SPLIT = /[^a-z0-9\u0370-\u03ff\u1f00-\u1fff]+/;
  // Apostrophes and double quotes, straight or curly, search as one character each.
  var APOSTROPHES = /[\u2018\u2019\u02bc]/g, QUOTES = /[\u201c\u201d]/g;
  // The letters and digits of folded text that the word index is made of; anything else ends a word.
  var WORD_RUN = /[0-9a-z\u00aa\u00b5\u00ba\u00df-\u00f6\u00f8-\u024f\u0370-\u03ff\u0400-\u052f\u1e00-\u1fff]+/g;
  var ENTITY = /&(?:#(\d{1,7})|#x([0-9a-f]{1,6})|(amp|lt|gt|quot|apos|nbsp));/gi;
  var NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

  function esc(value) {
    if (value == null) return '';
    return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function foldQuotes(text) {
    return text.replace(APOSTROPHES, "'").replace(QUOTES, '"');
  }

  // Letters that no decomposition takes apart, written as the letters readers type for them ("boeuf" for Bœuf,
  // "caesar" for Cæsar); and the marks written inside words that are not letters of them (primes, modifier
  // letters, the spacing acute: "kanati" for Kana′tĭ), dropped. The modifier apostrophe reads as an apostrophe.
  // Applied to lower-cased text.
  var SPELLED = { '\u0153': 'oe', '\u00e6': 'ae', '\u00df': 'ss', '\u00f8': 'o', '\u0142': 'l' };
  var RESPELL = /[\u0153\u00e6\u00df\u00f8\u0142\u00b4\u02b0-\u02bb\u02bd-\u02ff\u2032-\u2037\u2057]/g;
  function spellOut(lower) {
    return lower.replace(RESPELL, function (c) { return SPELLED[c] || ''; });
  }

  // For searches that match unfolded text with a pattern: each apostrophe or double quote of the
  // pattern's source stands for any of its forms.
  function quotePattern(source) {
    return foldQuotes(source).replace(/'/g, "['\u2018\u2019\u02bc]").replace(/"/g, '["\u201c\u201d]');
  }

  /* ---- omni: decompose, drop marks, then lower-case ---- */

  function omniFold(text) {
    return spellOut(foldQuotes(String(text == null ? '' : text).normalize('NFD').replace(MARKS, '').toLowerCase()));
  }

  function splitTokens(folded) {
    return folded.split(TOKEN_SPLIT).filter(Boolean);
  }

  function omniTokens(text) {
    return splitTokens(omniFold(text));
  }

  // How a word and a token of five letters or more are one edit apart, walking both from the left: 'sub' for one
  // letter in place of another, 'near' for a letter missing or extra or two neighbours swapped (or the word
  // beginning with the token); null when they are not.
  function nearEdit(word, token) {
    if (word.indexOf(token) === 0) return 'near';
    if (token.length < 5 || Math.abs(word.length - token.length) > 1) return null;
    var i = 0, j = 0, edits = 0, kind = 'near';
    while (i < word.length && j < token.length) {
      if (word[i] === token[j]) { i++; j++; continue; }
      if (++edits > 1) return null;
      if (word.length > token.length) i++;
      else if (token.length > word.length) j++;
      else if (word[i] === token[j + 1] && word[i + 1] === token[j]) { i += 2; j += 2; }
      else { i++; j++; kind = 'sub'; }
    }
    edits += (word.length - i) + (token.length - j);
    return edits <= 1 ? kind : null;
  }

  function nearMatch(word, token) {
    return nearEdit(word, token) !== null;
  }

  // The best near match of a token among words: 'near' over 'sub'.
  function nearest(words, token) {
    var best = null;
    for (var n = 0; n < words.length && best !== 'near'; n++) best = nearEdit(words[n], token) || best;
    return best;
  }

  // A title word and its followers written as one ("freemasonry" for Free Masonry, "dubois" for Du Bois).
  function runOn(words) {
    var out = [];
    for (var n = words.length - 2; n >= 0; n--) out.unshift(words[n] + (out[0] || words[n + 1]));
    return out;
  }

  // The stem of an English word without its ending, four letters at least ("slav" of slavery and of slaves), so
  // that a title word carrying another ending still answers.
  var ENDING = /(?:ies|ness|ment|ery|ry|ing|ed|es|s|ly|ism|ist|ity|ion|er)$/;
  function stem(word) {
    var m = ENDING.exec(word);
    return m && word.length - m[0].length >= 4 ? word.slice(0, word.length - m[0].length) : word;
  }

  function someWord(list, test) {
    for (var n = 0; n < list.length; n++) if (test(list[n])) return true;
    return false;
  }

  // Points of one token: the first rule that holds, 0 when none.
  function tokenPoints(s, words, joined, hay, hayWords) {
    var begins = function (w) { return w.indexOf(s) === 0; };
    if (someWord(words, begins) || someWord(joined, begins)) return 22;
    if (hay.indexOf(s) !== -1 || hayWords().join('').indexOf(s) !== -1) return 12;
    var st = stem(s);
    if (st !== s && someWord(words, function (w) { return w.indexOf(st) === 0; })) return 18;
    if (st !== s && hay.indexOf(st) !== -1) return 10;
    if (s.length < 5) return 0;
    var near = nearest(words, s);
    if (near) return near === 'near' ? 9 : 8;
    near = nearest(hayWords(), s);
    return near ? (near === 'near' ? 5 : 4) : 0;
  }

  function omniScore(entry, query) {
    var tokens = omniTokens(query);
    if (!tokens.length) return 0;
    var t = entry.__ft != null ? entry.__ft : omniFold(entry.title);
    var r = omniFold(String(query).trim());
    if (t === r) return 100;
    if (t.indexOf(r) === 0) return 84;
    if (entry.tr && omniFold(entry.tr).indexOf(r) === 0) return 76;
    var words = entry.__fw || splitTokens(t);
    var joined = entry.__fj || runOn(words);
    var hay = entry.hay || '', split = null;
    var hayWords = function () { return split || (split = splitTokens(hay)); };
    var sum = 0;
    for (var k = 0; k < tokens.length; k++) {
      var points = tokenPoints(tokens[k], words, joined, hay, hayWords);
      if (!points) return 0;
      sum += points;
    }
    if (t.indexOf(r) !== -1 || words.join('').indexOf(tokens.join('')) !== -1) sum += 20;
    return Math.min(sum, 80);
  }

  function markTitle(title, query) {
    var q = String(query).trim();
    var at = omniFold(title).indexOf(omniFold(q));
    if (at < 0 || !q) return esc(title);
    return esc(title.slice(0, at)) + '<mark>' + esc(title.slice(at, at + q.length)) + '</mark>' + esc(title.slice(at + q.length));
  }

  /* ---- full text: lower-case, decompose, then drop marks ---- */

  function ftsFold(text) {
    return spellOut(foldQuotes(String(text).toLowerCase().normalize('NFD').replace(MARKS, '')));
  }

  // Each character's folding, worked out once: ASCII only changes case; the rest are few and repeat.
  var charFolds = new Map();
  function foldChar(ch) {
    if (ch.length === 1 && ch.charCodeAt(0) < 128) return ch.toLowerCase();
    var f = charFolds.get(ch);
    if (f === undefined) charFolds.set(ch, (f = ftsFold(ch)));
    return f;
  }

  // Folded text plus, for each folded character, the position of the source character it came from.
  function foldMap(text) {
    var out = '', map = [];
    for (var i = 0; i < text.length;) {
      var cp = text.codePointAt(i), ch = cp > 0xffff ? text.substr(i, 2) : text[i];
      var f = foldChar(ch);
      for (var k = 0; k < f.length; k++) map.push(i);
      out += f;
      i += ch.length;
    }
    return { folded: out, map: map };
  }

  // The character references that book text uses, decoded in one pass (so "&amp;lt;" reads "&lt;");
  // any other stays as written.
  function decodeEntities(text) {
    return text.replace(ENTITY, function (whole, dec, hex, name) {
      if (name) return NAMED[name.toLowerCase()];
      var cp = dec ? parseInt(dec, 10) : parseInt(hex, 16);
      return cp > 0 && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff) ? String.fromCodePoint(cp) : whole;
    });
  }

  // An entry's text as it reads: tags out, references decoded. Verse lines are joined by <br>;
  // they must not run words together.
  function stripEntry(html) {
    return decodeEntities(String(html)
      .replace(/<span\b[^>]*\bqx-steph\b[^>]*>[\s\S]*?<\/span>/gi, '')
      .replace(/<br\s*\/?>/gi, ' ')
      .replace(/<[^>]*>/g, ''))
      .replace(/\s+/g, ' ')
      .trim();
  }

  // The words of folded text (runs of letters and digits), as the word index holds them.
  function wordRuns(folded) {
    return folded.match(WORD_RUN) || [];
  }

  var BETA = { a: 'α', b: 'β', g: 'γ', d: 'δ', e: 'ε', z: 'ζ', h: 'η', q: 'θ', i: 'ι', k: 'κ', l: 'λ', m: 'μ', n: 'ν',
    c: 'ξ', o: 'ο', p: 'π', r: 'ρ', s: 'σ', t: 'τ', u: 'υ', f: 'φ', x: 'χ', y: 'ψ', w: 'ω' };

  function wildPattern(t) {
    var src = t.split(/\*+/).map(function (part) { return part.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'); }).join('[^\\s]{0,14}');
    return new RegExp(src, 'g');
  }

  // A word's other spellings as one word, hyphenated or as two words ("smallpox", "small-pox", "small pox"): a term
  // of five letters or more is also found split in two anywhere, two letters at least each side; a term of two
  // words of letters joined by a hyphen or a blank, as one word or with the other joiner. These other spellings
  // count only as whole words, so "there" does not find "the reason".
  function joinForms(t) {
    var two = /^([a-z]{2,})([- ])([a-z]{2,})$/.exec(t);
    if (two) return [two[1] + two[3], two[1] + (two[2] === '-' ? ' ' : '-') + two[3]];
    var out = [];
    if (/^[a-z]{5,}$/.test(t)) {
      for (var i = 2; i <= t.length - 2; i++) out.push(t.slice(0, i) + '-' + t.slice(i), t.slice(0, i) + ' ' + t.slice(i));
    }
    return out;
  }

  function parseQuery(query) {
    var items = [], re = /"([^"]+)"|\S+/g, m;
    var text = String(query == null ? '' : query);
    while ((m = re.exec(text))) items.push(m[1] != null ? { raw: m[1], phrase: true } : { raw: m[0], phrase: false });
    var terms = [];
    items.forEach(function (item) {
      if (!item.phrase && /^["\u201c\u201d]+$/.test(item.raw)) return; // an empty phrase, not a search for quote marks
      var t = ftsFold(item.raw).replace(/\s+/g, ' ').trim();
      if (t.length < 2) return;
      var term = { t: t, phrase: item.phrase, wild: !item.phrase && t.indexOf('*') !== -1 };
      if (term.wild) term.rx = wildPattern(t);
      term.joins = term.wild ? [] : joinForms(t);
      if (/^[a-z*]+$/.test(t)) {
        var alt = ftsFold(t.replace(/[a-z]/g, function (c) { return BETA[c] || c; }));
        if (alt !== t) {
          term.alt = alt;
          if (term.wild) term.altRx = wildPattern(alt);
        }
      }
      terms.push(term);
    });
    return terms;
  }

  function isWordChar(ch) { return !!ch && WORD_CHAR.test(ch); }

  function wordBounded(text, start, end) {
    return !isWordChar(text[start - 1]) && !isWordChar(text[end]);
  }

  function findPattern(text, rx, wholeWords) {
    var from = 0;
    for (var tries = 0; tries < 200; tries++) {
      rx.lastIndex = from;
      var m = rx.exec(text);
      if (!m) return -1;
      if (m[0].length && (!wholeWords || wordBounded(text, m.index, m.index + m[0].length))) return m.index;
      from = m.index + 1;
    }
    return -1;
  }

  function findPlain(text, needle, wholeWords, phrase) {
    for (var at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + 1)) {
      if (!wholeWords || phrase || wordBounded(text, at, at + needle.length)) return at;
    }
    return -1;
  }

  // First position of a term in folded text, or -1.
  function findTerm(text, term, wholeWords) {
    var at;
    if (term.wild) {
      at = findPattern(text, term.rx, wholeWords);
      if (at === -1 && term.altRx) at = findPattern(text, term.altRx, wholeWords);
      return at;
    }
    at = findPlain(text, term.t, wholeWords, term.phrase);
    if (at === -1 && term.alt) at = findPlain(text, term.alt, wholeWords, term.phrase);
    for (var k = 0; at === -1 && k < term.joins.length; k++) at = findPlain(text, term.joins[k], true, false);
    return at;
  }

  function collectHits(text, term, wholeWords, ranges) {
    function plain(needle, whole) {
      var n = 0;
      for (var at = text.indexOf(needle); at !== -1 && n < 60; at = text.indexOf(needle, at + 1)) {
        if (!whole || wordBounded(text, at, at + needle.length)) { ranges.push([at, at + needle.length]); n++; }
      }
    }
    function pattern(rx) {
      var n = 0, m;
      rx.lastIndex = 0;
      while (n < 60 && (m = rx.exec(text))) {
        if (m[0].length && (!wholeWords || wordBounded(text, m.index, m.index + m[0].length))) { ranges.push([m.index, m.index + m[0].length]); n++; }
        rx.lastIndex = m.index + 1;
      }
    }
    if (term.wild) { pattern(term.rx); if (term.altRx) pattern(term.altRx); }
    else {
      var asTyped = wholeWords && !term.phrase;
      plain(term.t, asTyped);
      if (term.alt) plain(term.alt, asTyped);
      term.joins.forEach(function (form) { plain(form, true); });
    }
  }

  function sourceEnd(stripped, at) {
    var cp = stripped.codePointAt(at);
    return at + (cp > 0xffff ? 2 : 1);
  }

  // A wildcard's trailing (or leading) run may take in punctuation ("freedom,"); the word alone is the hit.
  function trimToWord(folded, r) {
    var a = r[0], b = r[1];
    while (b > a && !isWordChar(folded[b - 1])) b--;
    while (a < b && !isWordChar(folded[a])) a++;
    return b > a ? [a, b] : r;
  }

  // Every hit of each term, in stripped-text positions.
  function hitsByTerm(stripped, fm, terms, wholeWords) {
    return terms.map(function (term) {
      var folded = [];
      collectHits(fm.folded, term, wholeWords, folded);
      return folded.map(function (r) {
        if (term.wild) r = trimToWord(fm.folded, r);
        return [fm.map[r[0]], sourceEnd(stripped, fm.map[r[1] - 1])];
      }).sort(function (x, y) { return x[0] - y[0]; });
    });
  }

  var REACH = 150;

  // Where the snippet opens: at the hit from which the most query words lie within reach, a phrase
  // counting as all its words, so a cluster of the words (or the phrase) wins over a lone early word.
  function focusAnchor(hits, terms) {
    var best = 0, bestWeight = -1;
    var starts = [];
    hits.forEach(function (list) { list.forEach(function (r) { starts.push(r[0]); }); });
    starts.sort(function (x, y) { return x - y; });
    starts.forEach(function (at) {
      var weight = 0;
      hits.forEach(function (list, k) {
        if (list.some(function (r) { return r[0] >= at && r[1] <= at + REACH; })) weight += terms[k].t.split(' ').length;
      });
      if (weight > bestWeight) { best = at; bestWeight = weight; }
    });
    return best;
  }

  // The snippet's window and marks, and the hit a reader should land on: the longest term's first
  // occurrence from the anchor on. Short words of a longer query (of, the) are marked only where
  // they belong to the cluster the window opens on, not at every appearance.
  function focus(stripped, fm, terms, wholeWords) {
    var hits = hitsByTerm(stripped, fm, terms, wholeWords);
    var anchor = focusAnchor(hits, terms);
    var from = Math.max(0, anchor - 70), to = Math.min(stripped.length, anchor + REACH);
    var ranges = [];
    hits.forEach(function (list, k) {
      var short = terms.length > 1 && !terms[k].phrase && terms[k].t.replace(/\*/g, '').length < 4;
      if (!short) { ranges.push.apply(ranges, list); return; }
      var own = list.find(function (r) { return r[0] >= anchor && r[1] <= anchor + REACH; });
      if (own) ranges.push(own);
    });
    ranges.sort(function (a, b) { return a[0] - b[0]; });
    var lead = 0;
    terms.forEach(function (t, k) { if (t.t.length > terms[lead].t.length) lead = k; });
    var hit = hits[lead].find(function (r) { return r[0] >= anchor; }) || hits[lead][0] || null;
    return { from: from, to: to, ranges: ranges, hit: hit };
  }

  // Context around the focus: 70 characters before, 150 after, hits marked.
  function snippet(stripped, fm, terms, wholeWords) {
    var f = focus(stripped, fm, terms, wholeWords), from = f.from, to = f.to;
    var merged = [];
    f.ranges.forEach(function (r) {
      var last = merged[merged.length - 1];
      if (last && r[0] <= last[1]) last[1] = Math.max(last[1], r[1]);
      else merged.push([r[0], r[1]]);
    });
    var out = from > 0 ? '…' : '', pos = from;
    merged.forEach(function (r) {
      var s = Math.max(r[0], from), e = Math.min(r[1], to);
      if (e <= s) return;
      out += esc(stripped.slice(pos, s)) + '<mark>' + esc(stripped.slice(s, e)) + '</mark>';
      pos = e;
    });
    out += esc(stripped.slice(pos, to));
    if (to < stripped.length) out += '…';
    return out;
  }

  // Every occurrence of the words in a text, as a reader's find looks for them: folded as any search folds, any run
  // of blanks as one blank; [start, end] ranges in the text's own positions, in order.
  function findAll(text, words) {
    var needle = ftsFold(words).trim().replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&').replace(/\s+/g, '\\s+');
    if (!needle || !text) return [];
    var fm = foldMap(text), rx = new RegExp(needle, 'g'), out = [], m;
    while ((m = rx.exec(fm.folded))) {
      var a = fm.map[m.index], b = sourceEnd(text, fm.map[m.index + m[0].length - 1]);
      if (!out.length || out[out.length - 1][1] <= a) out.push([a, b]);
    }
    return out;
  }

  // The whole test for one candidate text: null when a term is missing, else its snippet.
  function matchCandidate(html, terms, wholeWords) {
    return matchStripped(stripEntry(html), terms, wholeWords);
  }

  // Whether a stripped text holds every term (the test of matchStripped without its snippet).
  function matchesAll(stripped, terms, wholeWords) {
    var folded = foldMap(stripped).folded;
    for (var i = 0; i < terms.length; i++) if (findTerm(folded, terms[i], wholeWords) === -1) return false;
    return true;
  }

  function matchStripped(stripped, terms, wholeWords) {
    var fm = foldMap(stripped);
    for (var i = 0; i < terms.length; i++) {
      if (findTerm(fm.folded, terms[i], wholeWords) === -1) return null;
    }
    return snippet(stripped, fm, terms, wholeWords);
  }

  // The words a reader should land on for a matching stripped text: {start, end} or null.
  function landingHit(stripped, terms, wholeWords) {
    if (!terms.length) return null;
    var fm = foldMap(stripped);
    var hit = focus(stripped, fm, terms, wholeWords).hit;
    return hit ? { start: hit[0], end: hit[1] } : null;
  }

  root.__qxSearchCore = {
    esc: esc,
    omniFold: omniFold,
    omniTokens: omniTokens,
    splitTokens: splitTokens,
    nearMatch: nearMatch,
    runOn: runOn,
    omniScore: omniScore,
    markTitle: markTitle,
    ftsFold: ftsFold,
    foldQuotes: foldQuotes,
    spellOut: spellOut,
    quotePattern: quotePattern,
    wordRuns: wordRuns,
    decodeEntities: decodeEntities,
    foldMap: foldMap,
    stripEntry: stripEntry,
    parseQuery: parseQuery,
    findTerm: findTerm,
    snippet: snippet,
    matchCandidate: matchCandidate,
    matchStripped: matchStripped,
    matchesAll: matchesAll,
    landingHit: landingHit,
    findAll: findAll,
    isWordChar: isWordChar
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
