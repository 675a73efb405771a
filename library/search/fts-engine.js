/* Full-text scan, fast: each text is folded once into one string and kept, whole-text string search
   picks the candidate entries, and only those are checked and given snippets the ordinary way. */
(function (root) {
  'use strict';
  if (root.__qxFtsEngine) return;
  var core = root.__qxSearchCore;

  var MARKS = /[\u0300-\u036f]/g;
  // Folding one character at a time equals folding a whole string except around a capital sigma
  // (final-sigma rule) and stray combining marks (canonical reordering); those entries go the slow way.
  var CONTEXT_FOLD = /[\u03a3\p{M}]/u;
  var SEP = '\n'; // stripped text never holds one, and no term can match across it

  // Per text key, the folded text built from the loaded entries and/or from the text's search file.
  var fromEntries = new Map(), fromSearchText = new Map();

  function foldRun(run) { return run.normalize('NFD').replace(MARKS, ''); }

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

  // A search file: {v: 1, n: entry count, st: {index: label}, text: stripped entries joined by line ends}.
  function preparedSearchText(textKey, data) {
    if (!data || data.v !== 1 || typeof data.text !== 'string' || typeof data.n !== 'number') return null;
    var parts = data.text.split(SEP);
    if (parts.length !== Math.max(data.n, 1)) return null;
    var c = fold(parts);
    var plainStarts = startsOf(data.text, parts.length), text = data.text, labels = data.st || {};
    c.hasGr = false;
    c.stripped = function (i) { return text.slice(plainStarts[i], plainStarts[i + 1] - 1); };
    c.label = function (i) { return labels[i]; };
    fromSearchText.set(textKey, c);
    return c;
  }

  function entryAt(starts, pos) {
    var lo = 0, hi = starts.length - 2;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  // Entries whose folded text holds the needle somewhere (a superset of the matching entries).
  function entriesWithPlain(c, needle, into) {
    var text = c.folded, starts = c.starts;
    for (var at = text.indexOf(needle); at !== -1;) {
      var e = entryAt(starts, at);
      into.add(e);
      at = text.indexOf(needle, starts[e + 1]);
    }
  }

  function entriesWithPattern(c, rx, into) {
    var text = c.folded, starts = c.starts, m;
    rx.lastIndex = 0;
    while ((m = rx.exec(text))) {
      if (!m[0].length) { rx.lastIndex = m.index + 1; continue; }
      var e = entryAt(starts, m.index);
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

  // The same from the text's search file, without its book; false when no usable file was prepared.
  function scanSearchText(terms, opts, cap, ctx) {
    var c = fromSearchText.get(ctx.textKey);
    if (!c) return false;
    return cap <= 0 ? [] : scanFolded(c, terms, opts, cap, ctx);
  }

  function hasSearchText(textKey) { return fromSearchText.has(textKey); }

  // The parsed search file, or null when it cannot be had.
  function fetchSearchText(textKey, base) {
    return Promise.resolve()
      .then(function () { return root.__qxGet(base + encodeURIComponent(textKey) + '.json', 'text'); })
      .then(function (text) { return JSON.parse(text); })
      .catch(function () { return null; });
  }

  function loadSearchText(textKey, base, fetched) {
    if (fromSearchText.has(textKey)) return Promise.resolve(true);
    return (fetched || fetchSearchText(textKey, base)).then(function (data) {
      try { return !!(data && preparedSearchText(textKey, data)); } catch (e) { return false; }
    });
  }

  /* ---- the prefilter index: three-character sequences -> bitmap of the texts holding them ---- */

  var INDEXABLE = /[a-z0-9 \u00c0-\u024f\u0370-\u03ff\u1e00-\u1fff]/;

  function gramsOf(needle) {
    var out = [];
    for (var i = 0; i + 3 <= needle.length; i++) {
      if (INDEXABLE.test(needle[i]) && INDEXABLE.test(needle[i + 1]) && INDEXABLE.test(needle[i + 2])) out.push(needle.substr(i, 3));
    }
    return out;
  }

  // What a term needs present: for each form (term, its alt reading) the grams of its literal parts.
  function termForms(term) {
    var forms = [term.t];
    if (term.alt) forms.push(term.alt);
    return forms.map(function (form) {
      var grams = [];
      (term.wild ? form.split(/\*+/) : [form]).forEach(function (part) { grams = grams.concat(gramsOf(part)); });
      return grams;
    });
  }

  function makeIndex(data) {
    if (!data || data.v !== 1 || !Array.isArray(data.texts) || typeof data.grams !== 'object') return null;
    var slot = new Map();
    data.texts.forEach(function (key, i) { slot.set(key, i); });
    function has(gram, i) {
      var hex = data.grams[gram];
      if (typeof hex !== 'string') return false;
      var digit = hex.length - 1 - (i >> 2);
      return digit >= 0 && (parseInt(hex[digit], 16) >> (i & 3) & 1) === 1;
    }
    var searchBase = typeof data.search === 'string' && /^data\/[a-z0-9/_-]*$/.test(data.search) ? data.search : null;
    return {
      // The search file of an indexed text, or null.
      searchBase: function (textKey) { return searchBase && slot.has(textKey) ? searchBase : null; },
      // False only when the text surely holds no entry matching every term.
      mayMatch: function (textKey, terms) {
        if (!slot.has(textKey)) return true;
        var i = slot.get(textKey);
        return terms.every(function (term) {
          return termForms(term).some(function (grams) { return grams.every(function (g) { return has(g, i); }); });
        });
      }
    };
  }

  var indexPromise = null;

  function gunzipBytes(bytes) {
    var u8 = new Uint8Array(bytes);
    if (u8[0] !== 0x1f || u8[1] !== 0x8b) return Promise.resolve(new TextDecoder().decode(u8));
    if (typeof DecompressionStream !== 'function') return Promise.reject(new Error('DecompressionStream unavailable'));
    return new Response(new Blob([u8]).stream().pipeThrough(new DecompressionStream('gzip'))).text();
  }

  // Loaded once; a failed load is retried by the next search, which meanwhile scans everything.
  function loadIndex(url) {
    if (indexPromise) return indexPromise;
    var fetcher = root.__qxDataFetch || function (u) { return root.__qxGet(u, 'arraybuffer'); };
    var p = Promise.resolve().then(function () { return fetcher(url || 'data/qx-search-index.json'); })
      .then(gunzipBytes)
      .then(function (text) { return makeIndex(JSON.parse(text)); })
      .catch(function () { return null; });
    indexPromise = p.then(function (index) { if (!index) indexPromise = null; return index; });
    return indexPromise;
  }

  root.__qxFtsEngine = {
    scanText: scanText,
    scanSlow: scanSlow,
    scanSearchText: scanSearchText,
    hasSearchText: hasSearchText,
    loadSearchText: loadSearchText,
    fetchSearchText: fetchSearchText,
    preparedSearchText: preparedSearchText,
    makeIndex: makeIndex,
    loadIndex: loadIndex,
    gramsOf: gramsOf,
    cacheSize: function () {
      var chars = 0, texts = 0;
      [fromEntries, fromSearchText].forEach(function (m) { m.forEach(function (c) { texts++; chars += c.folded.length; }); });
      fromSearchText.forEach(function (c) { chars += c.folded.length; });
      return { texts: texts, chars: chars };
    },
    clearCache: function () { fromEntries.clear(); fromSearchText.clear(); indexPromise = null; }
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
