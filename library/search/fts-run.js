/* One full-text search run over the library: title matches, then each work in turn, loaded when
   needed, skipped when the prefilter index proves it holds no match. Cancelled by a newer run. */
(function () {
  'use strict';
  if (window.__qxFtsRun) return;
  var core = window.__qxSearchCore, engine = window.__qxFtsEngine;

  var MAX_TOTAL = 400, PER_TEXT = 6, MAX_TITLES = 15, LOAD_WAIT_MS = 4000, FETCH_AHEAD = 3;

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

  function withinTime(promise, ms) {
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve(false); }, ms);
      promise.then(function (v) { clearTimeout(timer); resolve(v); }, function () { clearTimeout(timer); resolve(false); });
    });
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

  /* search(query, opts, hooks) -> Promise of {results, works, stale}
     opts: {scope, lang, wholeWords, index: false to scan without the prefilter}
     hooks: {isStale(), progress(done, total, results)} */
  function search(query, opts, hooks) {
    opts = opts || {};
    hooks = hooks || {};
    var stale = hooks.isStale || function () { return false; };
    var terms = core.parseQuery(query);
    var works = worksToScan(opts.scope || null);
    if (!terms.length) return Promise.resolve({ results: [], works: works.length, stale: stale() });
    var results = opts.scope || opts.lang ? [] : titleMatches(works, terms);
    var scanOpts = { lang: opts.lang || '', wholeWords: !!opts.wholeWords };
    var done = 0;

    // Search files are small, so a few are fetched ahead while earlier ones are folded and scanned;
    // they are still scanned strictly in order. Books themselves are never loaded ahead.
    function prefetch(index) {
      var wanted = [], started = {}, at = 0, running = 0;
      if (!index) return function () { return null; };
      works.forEach(function (work) {
        textsOf(work).forEach(function (text) {
          if (index.searchBase(text.key) && index.mayMatch(text.key, terms) && !engine.hasSearchText(text.key) && !isLoaded(text.key)) wanted.push(text.key);
        });
      });
      function pump() {
        while (running < FETCH_AHEAD && at < wanted.length && !stale() && results.length < MAX_TOTAL) {
          var key = wanted[at++];
          running++;
          started[key] = engine.fetchSearchText(key, index.searchBase(key));
          started[key].then(function () { running--; pump(); });
        }
      }
      pump();
      return function (key) {
        var p = started[key] || null;
        delete started[key];
        return p;
      };
    }

    var indexed = opts.index === false ? Promise.resolve(null) : engine.loadIndex();

    return indexed.then(function (index) {
      var ahead = prefetch(index);
      function next(i) {
        if (i >= works.length) return { results: results, works: works.length, stale: stale() };
        var work = works[i];
        if (results.length >= MAX_TOTAL || stale()) { done++; return next(i + 1); }
        var ctxBase = { work: work, author: authorOf(work) };
        var texts = textsOf(work).filter(function (t) { return !index || index.mayMatch(t.key, terms); });
        var chain = Promise.resolve();
        texts.forEach(function (text) {
          var ctx = { work: work, author: ctxBase.author, textKey: text.key, trans: text.trans };
          var cap = function () { return Math.min(PER_TEXT, MAX_TOTAL - results.length); };
          var add = function (found) { for (var k = 0; k < found.length; k++) results.push(found[k]); };
          var fromBook = function () {
            return loadWithin(text.key, LOAD_WAIT_MS).then(function () {
              if (stale() || !isLoaded(text.key) || results.length >= MAX_TOTAL) return;
              add(engine.scanText(window.TEXTS[text.key].entries, terms, scanOpts, cap(), ctx));
            });
          };
          chain = chain.then(function () {
            if (stale()) return;
            // A book already in memory is scanned as it is; otherwise its search file (text without
            // pictures) stands in for it, and the book itself is loaded only when that file is missing.
            var base = index && index.searchBase(text.key);
            if (!base || (isLoaded(text.key) && !engine.hasSearchText(text.key))) return fromBook();
            return withinTime(engine.loadSearchText(text.key, base, ahead(text.key)), LOAD_WAIT_MS).then(function (ready) {
              if (stale() || results.length >= MAX_TOTAL) return;
              var found = ready && engine.scanSearchText(terms, scanOpts, cap(), ctx);
              if (found) add(found); else return fromBook();
            });
          });
        });
        return chain.then(function () {
          done++;
          if (!stale() && hooks.progress) hooks.progress(done, works.length, results);
          if (stale()) return next(i + 1);
          return yieldToBrowser().then(function () { return next(i + 1); });
        });
      }
      return next(0);
    });
  }

  window.__qxFtsRun = { search: search, textsOf: textsOf, worksToScan: worksToScan, parse: core.parseQuery };
})();
