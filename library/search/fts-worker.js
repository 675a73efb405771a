// SPDX-License-Identifier: GPL-3.0-or-later
/* The search worker's side: the word index, a query's candidates and the check of candidate entries against the
   chunks of entry text, all off the page's main thread, so a search started while the library is still settling
   does not wait behind it. It runs only in the worker, made from this document's search modules (see
   fts-remote.js); the page holds the books, the order of results and their total, and asks for each text's
   results in turn.

   The index is read as soon as this runs (the page makes the worker ahead of the first search for that): a
   message to ask for it would reach the worker only once the page's busy main thread had seen it start.

   Messages in:  {op: 'search', id, query, opts, texts, per} starts a search; {op: 'cancel', id} stops one.
   Messages out: {id, type: 'plan', index: false} when there is no index (the page reads the books); else
                 {id, type: 'plan', index: true, n: {key: entries or -1}, local: {key: candidates}} for the texts
                 the page holds in memory, then {id, type: 'text', at, found} or {id, type: 'text', at,
                 failed: true} for each other indexed text, `at` its place in the list given, in that order;
                 then {id, type: 'count', at, entries} (every matching entry, by number) or {id, type: 'count', at,
                 failed: true} for each of those texts, in that order;
                 {id, type: 'lost'} when the search broke down (the page carries on without the worker's part). */
(function (root) {
  'use strict';
  var core = root.__qxSearchCore, engine = root.__qxFtsEngine, ftsIndex = root.__qxFtsIndex;
  var running = {};

  function post(message) { root.postMessage(message); }

  // The last query's plan: {key: the query and options, found: {index, cands} or null without an index, results:
  // each text's results once checked}, so that a search repeated neither plans nor checks again.
  var last = null;

  function planned(key, terms) {
    if (last && last.key === key) return Promise.resolve(last);
    return ftsIndex.load().then(function (index) {
      return index && ftsIndex.candidates(index, terms).then(function (cands) { return { index: index, cands: cands }; });
    }).catch(function (err) {
      console.warn('[qx] search index', err);
      return null;
    }).then(function (found) {
      var plan = { key: key, found: found, results: new Map(), counts: new Map() };
      if (found) last = plan;
      return plan;
    });
  }

  // A text's results: as found before for this query, else checked against its chunks.
  function textResults(plan, r, terms, msg, stale) {
    var known = plan.results.get(r.ctx.textKey);
    if (known) return Promise.resolve(known);
    var chunkOf = function (i) { return ftsIndex.entryChunk(r.meta, i); };
    return engine.scanChunks(chunkOf, r.cands, terms, msg.opts, msg.per, r.ctx, stale).then(function (out) {
      if (!stale()) plan.results.set(r.ctx.textKey, out);
      return out;
    });
  }

  // A text's matching entries: those the index gives when they are exact (reading even the words too common to
  // narrow the first results by), else those of its candidates that match.
  function textCount(plan, r, terms, msg, stale) {
    var known = plan.counts.get(r.ctx.textKey);
    if (known) return Promise.resolve(known);
    var key = r.ctx.textKey, exact = plan.exact;
    var counted = exact ? exact.then(function (cands) { return engine.allowedEntries(cands.of(key), msg.opts, key); })
      : engine.matchingInChunks(function (i) { return ftsIndex.entryChunk(r.meta, i); }, r.cands, terms, msg.opts, key, stale);
    return counted.then(function (out) {
      if (!stale()) plan.counts.set(key, out);
      return out;
    });
  }

  function search(msg) {
    var id = msg.id, terms = core.parseQuery(msg.query);
    var stale = function () { return !running[id]; };
    running[id] = true;
    return planned(JSON.stringify([msg.query, msg.opts, msg.per]), terms).then(function (plan) {
      var found = plan.found;
      if (stale()) return;
      if (!found) { post({ id: id, type: 'plan', index: false }); return; }
      var n = {}, local = {}, remote = [];
      msg.texts.forEach(function (t, at) {
        var meta = ftsIndex.text(found.index, t.textKey);
        n[t.textKey] = meta ? meta.n : -1;
        if (!meta) return;
        var cands = found.cands.of(t.textKey);
        if (t.local) local[t.textKey] = cands;
        else remote.push({ at: at, ctx: t, meta: meta, cands: cands });
      });
      post({ id: id, type: 'plan', index: true, n: n, local: local });
      var ahead = remote.filter(function (r) { return !plan.results.has(r.ctx.textKey); });
      var stopAhead = ftsIndex.prefetch(ahead.map(function (r) { return { text: r.meta, entries: r.cands }; }), msg.per);
      var chain = Promise.resolve();
      remote.forEach(function (r) {
        chain = chain.then(function () {
          if (stale()) return;
          return textResults(plan, r, terms, msg, stale).then(function (out) {
            if (!stale()) post({ id: id, type: 'text', at: r.at, found: out });
          }, function () {
            if (!stale()) post({ id: id, type: 'text', at: r.at, failed: true });
          });
        });
      });
      chain = chain.then(stopAhead, stopAhead);
      // Where the index's candidates are not exactly the matches, every word is read when that makes them so (a
      // failed read is tried again by the next count); else every candidate is read, six chunks at a time.
      var stopCounting = function () {};
      if (!msg.opts.wholeWords && ftsIndex.countable(found.index, terms)) {
        chain = chain.then(function () {
          if (plan.exact || stale()) return;
          var exact = plan.exact = found.cands.exact ? Promise.resolve(found.cands) : ftsIndex.candidates(found.index, terms, true);
          exact.catch(function () { if (plan.exact === exact) plan.exact = null; });
        });
      } else {
        chain = chain.then(function () {
          var uncounted = remote.filter(function (r) { return !plan.counts.has(r.ctx.textKey); });
          if (!stale()) stopCounting = ftsIndex.prefetch(uncounted.map(function (r) { return { text: r.meta, entries: r.cands }; }), Infinity);
        });
      }
      remote.forEach(function (r) {
        chain = chain.then(function () {
          if (stale()) return;
          return textCount(plan, r, terms, msg, stale).then(function (entries) {
            if (!stale()) post({ id: id, type: 'count', at: r.at, entries: entries });
          }, function () {
            if (!stale()) post({ id: id, type: 'count', at: r.at, failed: true });
          });
        });
      });
      return chain.then(function () { stopCounting(); }, function () { stopCounting(); });
    }).catch(function (err) {
      console.warn('[qx] search worker', err);
      post({ id: id, type: 'lost' });
    }).then(function () { delete running[id]; });
  }

  root.onmessage = function (ev) {
    var msg = ev.data || {};
    if (msg.op === 'search') search(msg);
    else if (msg.op === 'cancel') delete running[msg.id];
  };
  ftsIndex.load();
})(self);
