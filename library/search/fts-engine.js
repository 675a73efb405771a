// SPDX-License-Identifier: GPL-3.0-or-later
/* Full-text scan of one text: the candidate entries (from the word index, or for a text it does not
   cover, from a string search over the text folded once and kept) checked and given snippets the ordinary way. */
(function (root) {
  'use strict';
  if (root.__qxFtsEngine) return;
  var core = root.__qxSearchCore;

  var MARKS = /[\u0300-\u036f]/g;
  // Folding one character at a time equals folding a whole string except around a capital sigma
  // (final-sigma rule) and stray combining marks (canonical reordering); those entries go the slow way.
  var CONTEXT_FOLD = /[\u03a3\p{M}]/u;
  var SEP = '\n'; // stripped text never holds one, and no term can match across it

  // Per text key, the folded text built from its loaded entries (texts the word index does not cover).
  var fromEntries = new Map();

  function foldRun(run) { return core.spellOut(core.foldQuotes(run.normalize('NFD').replace(MARKS, ''))); }

  function fold(parts) {
    var joined = parts.join(SEP), risky = false;
    if (CONTEXT_FOLD.test(joined)) {
      risky = true;
      joined = parts.map(function (p) { return CONTEXT_FOLD.test(p) ? core.foldMap(p).folded : core.ftsFold(p); }).join(SEP);
    } else {
      // Decomposing only the runs outside ASCII gives the same text (ASCII never reorders with marks) far faster.
      joined = joined.toLowerCase().replace(/[^\x00-\x7f]+/g, foldRun);
    }
    return { folded: joined, starts: startsOf(joined, parts.length), risky: risky };
  }

  // Where each part begins in text joined by SEP, plus one past the end.
  function startsOf(joined, count) {
    var starts = new Int32Array(count + 1), at = 0;
    for (var n = 0; n < count; n++) {
      starts[n] = at;
      var next = joined.indexOf(SEP, at);
      at = next === -1 ? joined.length + 1 : next + 1;
    }
    starts[count] = joined.length + 1;
    return starts;
  }

  function prepared(textKey, entries) {
    var c = fromEntries.get(textKey);
    if (c && c.entries === entries) return c;
    var parts = new Array(entries.length), hasGr = false;
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i];
      parts[i] = typeof e.t === 'string' && e.t ? core.stripEntry(e.t) : '';
      if (typeof e.gr === 'string' && e.gr) hasGr = true;
    }
    c = fold(parts);
    c.entries = entries;
    c.hasGr = hasGr;
    c.stripped = function (i) { return core.stripEntry(entries[i].t); };
    c.label = function (i) { return entries[i].st; };
    fromEntries.set(textKey, c);
    return c;
  }

  // Entries whose folded text holds the needle somewhere (a superset of the matching entries).
  function entriesWithPlain(c, needle, into) {
    var text = c.folded, starts = c.starts;
    for (var at = text.indexOf(needle); at !== -1;) {
      var e = root.__qxU.spanAt(starts, at);
      into.add(e);
      at = text.indexOf(needle, starts[e + 1]);
    }
  }

  function entriesWithPattern(c, rx, into) {
    var text = c.folded, starts = c.starts, m;
    rx.lastIndex = 0;
    while ((m = rx.exec(text))) {
      if (!m[0].length) { rx.lastIndex = m.index + 1; continue; }
      var e = root.__qxU.spanAt(starts, m.index);
      into.add(e);
      rx.lastIndex = starts[e + 1];
    }
  }

  function candidatesFor(c, term) {
    var set = new Set();
    if (term.wild) {
      entriesWithPattern(c, term.rx, set);
      if (term.altRx) entriesWithPattern(c, term.altRx, set);
    } else {
      entriesWithPlain(c, term.t, set);
      if (term.alt) entriesWithPlain(c, term.alt, set);
      term.joins.forEach(function (form) { entriesWithPlain(c, form, set); });
    }
    return set;
  }

  // The term that is cheapest to look for and most selective: the longest plain one.
  function leadTerm(terms) {
    var best = null;
    terms.forEach(function (term) {
      var weight = term.wild ? term.t.replace(/\*/g, '').length - 100 : term.t.length;
      if (!best || weight > best.weight) best = { term: term, weight: weight };
    });
    return best.term;
  }

  // `entry` is the matched entry's index, so that opening the result lands on it.
  function entryResult(ctx, entry, label, lang, snippet) {
    var work = ctx.work;
    return {
      key: work.key,
      transKey: ctx.textKey,
      lang: lang,
      trans: ctx.trans,
      title: work.en,
      author: ctx.author,
      color: work.color || '#a87800',
      ref: label != null && label !== '' && label !== '—' ? label : null,
      isTitle: false,
      snippet: snippet,
      entry: entry
    };
  }

  function candidateLangs(textKey) {
    return /-e$/.test(textKey) ? 'grc' : '';
  }

  function allowed(lang, filter) {
    if (filter === 'en') return lang !== 'grc';
    if (filter === 'grc') return lang === 'grc';
    return true;
  }

  // Entry by entry, as the scan is defined; used where parallel-language candidates exist.
  function scanSlow(entries, terms, opts, cap, ctx) {
    var out = [], tLang = candidateLangs(ctx.textKey);
    for (var i = 0; i < entries.length && out.length < cap; i++) {
      var e = entries[i], cands = [];
      if (typeof e.t === 'string' && e.t) cands.push([e.t, tLang]);
      if (typeof e.gr === 'string' && e.gr) cands.push([e.gr, 'grc']);
      for (var k = 0; k < cands.length; k++) {
        if (!allowed(cands[k][1], opts.lang)) continue;
        var snip = core.matchCandidate(cands[k][0], terms, opts.wholeWords);
        if (snip != null) { out.push(entryResult(ctx, i, e.st, cands[k][1], snip)); break; }
      }
    }
    return out;
  }

  function scanFolded(c, terms, opts, cap, ctx) {
    var lang = candidateLangs(ctx.textKey);
    if (!allowed(lang, opts.lang)) return [];
    var picked = Array.from(candidatesFor(c, leadTerm(terms))).sort(function (a, b) { return a - b; });
    var out = [];
    for (var n = 0; n < picked.length && out.length < cap; n++) {
      var i = picked[n];
      var text = c.folded.slice(c.starts[i], c.starts[i + 1] - 1);
      var all = true;
      for (var k = 0; k < terms.length && all; k++) all = core.findTerm(text, terms[k], opts.wholeWords) !== -1;
      if (!all) continue;
      var snip = core.matchStripped(c.stripped(i), terms, opts.wholeWords);
      if (snip != null) out.push(entryResult(ctx, i, c.label(i), lang, snip));
    }
    return out;
  }

  // Results of one loaded text, at most `cap`, in entry order.
  function scanText(entries, terms, opts, cap, ctx) {
    if (cap <= 0 || !entries || !entries.length) return [];
    var c = prepared(ctx.textKey, entries);
    if (c.hasGr) return scanSlow(entries, terms, opts, cap, ctx);
    return scanFolded(c, terms, opts, cap, ctx);
  }

  // The candidates the word index gave for a loaded text, checked against its entries.
  function scanEntries(entries, cands, terms, opts, cap, ctx) {
    var lang = candidateLangs(ctx.textKey), out = [];
    if (!allowed(lang, opts.lang)) return out;
    for (var n = 0; n < cands.length && out.length < cap; n++) {
      var e = entries[cands[n]];
      if (!e || typeof e.t !== 'string' || !e.t) continue;
      var snip = core.matchCandidate(e.t, terms, opts.wholeWords);
      if (snip != null) out.push(entryResult(ctx, cands[n], e.st, lang, snip));
    }
    return out;
  }

  // The same for a text that is not loaded: its entries' stripped texts come chunk by chunk from
  // `chunkOf(i)` (a promise); rejects when a chunk cannot be had.
  function scanChunks(chunkOf, cands, terms, opts, cap, ctx, isStale) {
    var lang = candidateLangs(ctx.textKey), out = [];
    if (!allowed(lang, opts.lang)) return Promise.resolve(out);
    function from(n) {
      if (n >= cands.length || out.length >= cap || isStale()) return Promise.resolve(out);
      return chunkOf(cands[n]).then(function (chunk) {
        var end = chunk.first + chunk.t.length;
        for (; n < cands.length && cands[n] < end && out.length < cap; n++) {
          var i = cands[n] - chunk.first, text = chunk.t[i];
          if (!text) continue;
          var snip = core.matchStripped(text, terms, opts.wholeWords);
          if (snip != null) out.push(entryResult(ctx, cands[n], chunk.s[i], lang, snip));
        }
        return from(n);
      });
    }
    return from(0);
  }

  // The numbers of the entries of a loaded text that match, in order, without their snippets: what a count needs.
  function matchingEntries(entries, terms, opts, textKey) {
    if (!entries || !entries.length || !terms.length) return [];
    var c = prepared(textKey, entries);
    if (c.hasGr) {
      return scanSlow(entries, terms, opts, Infinity, { work: {}, textKey: textKey }).map(function (r) { return r.entry; });
    }
    if (!allowed(candidateLangs(textKey), opts.lang)) return [];
    var picked = Array.from(candidatesFor(c, leadTerm(terms))).sort(function (a, b) { return a - b; });
    return picked.filter(function (i) {
      var text = c.folded.slice(c.starts[i], c.starts[i + 1] - 1);
      return terms.every(function (term) { return core.findTerm(text, term, opts.wholeWords) !== -1; });
    });
  }

  // The same for the candidates the word index gave for a text that is not loaded, its entries read chunk by chunk
  // from `chunkOf(i)` (a promise); rejects when a chunk cannot be had.
  function matchingInChunks(chunkOf, cands, terms, opts, textKey, isStale) {
    var out = [];
    if (!allowed(candidateLangs(textKey), opts.lang)) return Promise.resolve(out);
    function from(n) {
      if (n >= cands.length || isStale()) return Promise.resolve(out);
      return chunkOf(cands[n]).then(function (chunk) {
        var end = chunk.first + chunk.t.length;
        for (; n < cands.length && cands[n] < end; n++) {
          var text = chunk.t[cands[n] - chunk.first];
          if (text && core.matchesAll(text, terms, opts.wholeWords)) out.push(cands[n]);
        }
        return from(n);
      });
    }
    return from(0);
  }

  // Entries of a text known to match every term, as the index gave them.
  function allowedEntries(cands, opts, textKey) {
    return allowed(candidateLangs(textKey), opts.lang) ? cands.slice() : [];
  }

  root.__qxFtsEngine = {
    matchingEntries: matchingEntries,
    matchingInChunks: matchingInChunks,
    allowedEntries: allowedEntries,
    scanText: scanText,
    scanSlow: scanSlow,
    scanEntries: scanEntries,
    scanChunks: scanChunks
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
