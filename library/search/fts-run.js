// SPDX-License-Identifier: GPL-3.0-or-later
/* One full-text search run over the library: title matches, then each work in turn, checking only the
   entries the word index names as candidates (in the search worker where there is one). Cancelled by a newer run. */
(function () {
  'use strict';
  if (window.__qxFtsRun) return;
  var core = window.__qxSearchCore, engine = window.__qxFtsEngine, ftsIndex = window.__qxFtsIndex;
  var remote = window.__qxFtsRemote;

  var MAX_TOTAL = 400, PER_TEXT = 6, MAX_TITLES = 15, LOAD_WAIT_MS = 4000;

  function authorOf(work) {
    try { return typeof getAuthor === 'function' ? getAuthor(work) : work.author; } catch (e) { return work.author; }
  }

  function worksToScan(scope) {
    var list = (window.DIALOGUES || []).filter(function (w) { return w && w.key && !w.hidden; });
    if (scope) return list.filter(function (w) { return w.key === scope; });
    var cur = window.__qxCurrent;
    var at = cur && cur.key ? list.findIndex(function (w) { return w.key === cur.key; }) : -1;
    if (at > 0) list.unshift(list.splice(at, 1)[0]);
    return list;
  }

  // The work's own text, its lettered companions, then the versions its pairing names.
  function textsOf(work) {
    var texts = window.TEXTS || {}, keys = [work.key];
    ['b', 'c', 'd', 'e', 'f'].forEach(function (s) { if (texts[work.key + '-' + s]) keys.push(work.key + '-' + s); });
    var pair = (texts[work.key] && texts[work.key].transPair) || work.transPair;
    if (pair && typeof pair === 'object') {
      ['b', 'c', 'd', 'e', 'f'].forEach(function (s) {
        var k = pair[s];
        if (typeof k === 'string' && texts[k] && keys.indexOf(k) === -1) keys.push(k);
      });
    }
    return keys.map(function (k, i) {
      return { key: k, trans: i === 0 ? '' : ((texts[k] && texts[k].translator) || 'variant') };
    });
  }

  function isLoaded(key) {
    var t = (window.TEXTS || {})[key];
    return !!(t && Array.isArray(t.entries) && t.entries.length);
  }

  function loadWithin(key, ms) {
    if (isLoaded(key) || typeof loadBook !== 'function') return Promise.resolve();
    return new Promise(function (resolve) {
      var timer = setTimeout(resolve, ms);
      Promise.resolve().then(function () { return loadBook(key); })
        .catch(function () {}).then(function () { clearTimeout(timer); resolve(); });
    });
  }

  // A zero-delay turn of the event loop; chained timers would be clamped to 4 ms each.
  var channel = typeof MessageChannel === 'function' ? new MessageChannel() : null, waiting = [];
  if (channel) channel.port1.onmessage = function () { var go = waiting.shift(); if (go) go(); };
  function yieldToBrowser() {
    return new Promise(function (resolve) {
      if (!channel) return setTimeout(resolve, 0);
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  }

  // A turn of the event loop at most every SLICE_MS, not after every work: a work checked in the page may hold the
  // main thread that long, one the worker checked comes back at once, and at start-up each turn given waits behind
  // the page's own work.
  var SLICE_MS = 8;
  function slicer() {
    var since = performance.now();
    return function () {
      if (performance.now() - since < SLICE_MS) return Promise.resolve();
      return yieldToBrowser().then(function () { since = performance.now(); });
    };
  }

  function titleMatches(works, terms) {
    var out = [];
    for (var i = 0; i < works.length && out.length < MAX_TITLES; i++) {
      var w = works[i], author = authorOf(w);
      var hay = core.ftsFold((w.en || '') + ' ' + (author || ''));
      if (!terms.every(function (t) { return hay.indexOf(t.t) !== -1; })) continue;
      out.push({ key: w.key, transKey: w.key, lang: '', trans: '', title: w.en, author: author, color: w.color || '#a87800',
        ref: null, isTitle: true, snippet: '<i>' + core.esc(author) + ' — open this work</i>' });
    }
    return out;
  }

  /* ---- where a text's candidates are checked ----
     A source answers, for an indexed text: meta(key), its record ({n: entries}) or null when the index does not
     cover it; localCands(key), its candidates for checking its loaded book here, or null when the source checks
     it; scan(text, ctx, cap), a promise of its results from the entry chunks, rejected when they cannot be read;
     count(text), a promise of the numbers of all its matching entries, likewise; stop(), the end of its work. */

  // The word index read in this page.
  function pageSource(terms, scanOpts) {
    return ftsIndex.load().then(function (index) {
      return index && ftsIndex.candidates(index, terms).then(function (cands) {
        var stopAhead = function () {}, exact = null;
        return {
          meta: function (key) { return ftsIndex.text(index, key); },
          localCands: function (key) { return cands.of(key); },
          start: function (texts) {
            var ahead = texts.filter(function (t) { return t.meta && !isLoaded(t.key); })
              .map(function (t) { return { text: t.meta, entries: cands.of(t.key) }; });
            stopAhead = ftsIndex.prefetch(ahead, PER_TEXT);
          },
          scan: function (text, ctx, cap, stale) {
            var meta = text.meta, chunkOf = function (i) { return ftsIndex.entryChunk(meta, i); };
            return engine.scanChunks(chunkOf, cands.of(text.key), terms, scanOpts, cap, ctx, stale);
          },
          count: function (text, stale) {
            if (!scanOpts.wholeWords && ftsIndex.countable(index, terms)) {
              exact = exact || (cands.exact ? Promise.resolve(cands) : ftsIndex.candidates(index, terms, true));
              return exact.then(function (all) { return engine.allowedEntries(all.of(text.key), scanOpts, text.key); });
            }
            var meta = text.meta, chunkOf = function (i) { return ftsIndex.entryChunk(meta, i); };
            return engine.matchingInChunks(chunkOf, cands.of(text.key), terms, scanOpts, text.key, stale);
          },
          stop: function () { stopAhead(); }
        };
      });
    }).catch(function (err) { console.warn('[qx] search index', err); return null; });
  }

  // The search worker: it reads the index and checks every text this page does not hold, fetching ahead itself.
  // Undefined when there is no worker (or it is lost before its plan), null when there is no index.
  function workerSource(query, scanOpts, texts) {
    var job = remote && remote.job(query, scanOpts, texts.map(function (t) {
      return { textKey: t.key, trans: t.trans, work: t.work, author: t.author, local: isLoaded(t.key) };
    }), PER_TEXT);
    if (!job) return Promise.resolve(undefined);
    return job.plan.then(function (plan) {
      if (!plan.index) { job.cancel(); return null; }
      return {
        meta: function (key) { return plan.n[key] >= 0 ? { n: plan.n[key] } : null; },
        localCands: function (key) { return plan.local[key] || null; },
        start: function () {},
        scan: function (text, ctx, cap) {
          if (plan.local[text.key]) return Promise.reject(new Error('left to the page'));
          return job.text(text.at).then(function (found) { return found.slice(0, cap); });
        },
        count: function (text) { return job.count(text.at); },
        stop: job.cancel
      };
    }, function () { job.cancel(); return undefined; });
  }

  /* search(query, opts, hooks) -> Promise of {results, works, stale, totals}: totals gives, for each text searched,
     the numbers of all its matching entries (results hold at most PER_TEXT of them)
     opts: {scope, lang, wholeWords, index: false to read every book instead of the word index,
            worker: false to read the word index in this page}
     hooks: {isStale(), progress(done, total, results), counting(results): every work's first results are in and
            its matching passages are being counted} */
  function search(query, opts, hooks) {
    opts = opts || {};
    hooks = hooks || {};
    var stale = hooks.isStale || function () { return false; };
    var terms = core.parseQuery(query);
    var works = worksToScan(opts.scope || null);
    if (!terms.length) return Promise.resolve({ results: [], works: works.length, stale: stale(), totals: {} });
    var results = opts.scope || opts.lang ? [] : titleMatches(works, terms);
    var scanOpts = { lang: opts.lang || '', wholeWords: !!opts.wholeWords };
    var done = 0, breathe = slicer();
    var cap = function () { return Math.min(PER_TEXT, MAX_TOTAL - results.length); };
    var add = function (found) { for (var k = 0; k < found.length; k++) results.push(found[k]); };
    var enough = function () { return stale() || results.length >= MAX_TOTAL; };

    // Each work's texts, in the order their results are listed.
    var flat = [];
    var plans = works.map(function (work) {
      var author = authorOf(work);
      return textsOf(work).map(function (text) {
        var t = { key: text.key, trans: text.trans, work: { key: work.key, en: work.en, color: work.color }, author: author, at: flat.length };
        flat.push(t);
        return t;
      });
    });

    function fromBook(text, ctx) {
      return loadWithin(text.key, LOAD_WAIT_MS).then(function () {
        if (enough() || !isLoaded(text.key)) return;
        add(engine.scanText(window.TEXTS[text.key].entries, terms, scanOpts, cap(), ctx));
      });
    }

    // A loaded book is checked in memory; any other indexed text by the source; a text the index does not
    // cover (or whose chunks fail) through its book.
    function scanOne(source, text, ctx) {
      if (enough()) return Promise.resolve();
      if (!text.meta) return fromBook(text, ctx);
      var cands = source.localCands(text.key);
      if (cands && isLoaded(text.key) && window.TEXTS[text.key].entries.length === text.meta.n) {
        add(engine.scanEntries(window.TEXTS[text.key].entries, cands, terms, scanOpts, cap(), ctx));
        return Promise.resolve();
      }
      return source.scan(text, ctx, cap(), stale)
        .then(function (found) { if (!stale()) add(found); }, function () { return fromBook(text, ctx); });
    }

    // The index and this query's candidates; without them (not wanted, or unreadable) every book is read.
    var sourced = opts.index === false || !ftsIndex ? Promise.resolve(null) :
      (opts.worker === false ? Promise.resolve(undefined) : workerSource(query, scanOpts, flat)).then(function (source) {
        return source === undefined ? pageSource(terms, scanOpts) : source;
      });

    return sourced.then(function (found) {
      var source = found || { localCands: function () { return null; }, start: function () {}, stop: function () {},
        count: function () { return Promise.reject(new Error('no index')); } };
      flat.forEach(function (t) { t.meta = found ? found.meta(t.key) : null; });
      source.start(flat);

      // Every text's matching entries, once its first results are in: from its loaded book, else from the source,
      // else (no index, or its chunks failed) from its book.
      var totals = {};
      function countOne(text) {
        if (stale()) return Promise.resolve();
        var fromBook = function () {
          return loadWithin(text.key, LOAD_WAIT_MS).then(function () {
            if (isLoaded(text.key)) totals[text.key] = engine.matchingEntries(window.TEXTS[text.key].entries, terms, scanOpts, text.key);
          });
        };
        if (isLoaded(text.key) || !text.meta) return fromBook();
        return source.count(text, stale).then(function (entries) { totals[text.key] = entries; }, fromBook);
      }

      function counted() {
        if (!stale() && hooks.counting) hooks.counting(results);
        var chain = Promise.resolve();
        flat.forEach(function (text) { chain = chain.then(function () { return countOne(text); }); });
        return chain.then(function () {
          source.stop();
          return { results: results, works: works.length, stale: stale(), totals: totals };
        });
      }

      function next(i) {
        if (i >= works.length) return counted();
        var work = works[i];
        if (enough()) { done++; return next(i + 1); }
        var chain = Promise.resolve();
        plans[i].forEach(function (text) {
          var ctx = { work: work, author: text.author, textKey: text.key, trans: text.trans };
          chain = chain.then(function () { return scanOne(source, text, ctx); });
        });
        return chain.then(function () {
          done++;
          if (!stale() && hooks.progress) hooks.progress(done, works.length, results);
          if (stale()) return next(i + 1);
          return breathe().then(function () { return next(i + 1); });
        });
      }
      return next(0);
    });
  }

  /* all(query, opts, textKey, entries) -> Promise of the results of those matching entries of one text, in order,
     read from its loaded book or else from the index's chunks of entry text. */
  function all(query, opts, textKey, entries) {
    var terms = core.parseQuery(query), scanOpts = { lang: opts.lang || '', wholeWords: !!opts.wholeWords };
    var text = null;
    worksToScan(null).some(function (work) {
      var t = textsOf(work).find(function (x) { return x.key === textKey; });
      if (t) text = { work: work, author: authorOf(work), textKey: t.key, trans: t.trans };
      return !!t;
    });
    if (!text) return Promise.resolve([]);
    if (isLoaded(textKey)) return Promise.resolve(engine.scanEntries(window.TEXTS[textKey].entries, entries, terms, scanOpts, Infinity, text));
    return ftsIndex.load().then(function (index) {
      var meta = index && ftsIndex.text(index, textKey);
      if (!meta) {
        return loadWithin(textKey, LOAD_WAIT_MS).then(function () {
          if (!isLoaded(textKey)) throw new Error('the text of ' + textKey + ' could not be read');
          return engine.scanEntries(window.TEXTS[textKey].entries, entries, terms, scanOpts, Infinity, text);
        });
      }
      return engine.scanChunks(function (i) { return ftsIndex.entryChunk(meta, i); }, entries, terms, scanOpts, Infinity, text, function () { return false; });
    });
  }

  window.__qxFtsRun = { search: search, all: all, textsOf: textsOf, worksToScan: worksToScan, parse: core.parseQuery };
})();
