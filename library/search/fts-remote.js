// SPDX-License-Identifier: GPL-3.0-or-later
/* The search worker, seen from the page: made on first need from the text of this document's search modules,
   it reads the word index and checks candidate entries off the main thread (fts-worker.js). Where no worker can
   be had (a page opened from a file, an old browser, a worker that failed), `job` gives null and the search runs
   in the page as before. */
(function () {
  'use strict';
  if (window.__qxFtsRemote) return;

  // The worker's script: these modules as the document carries them, the last one running only there.
  var PARTS = ['qx-util', 'qx-fetch-js', 'qx-search-core-js', 'qx-fts-index-js', 'qx-fts-engine-js', 'qx-fts-worker-js'];

  var worker = null, broken = false, jobs = new Map(), nextId = 1;

  function scriptURL() {
    if (typeof Worker !== 'function' || typeof Blob !== 'function' || !window.URL || !URL.createObjectURL) return null;
    if (!/^https?:$/.test(location.protocol)) return null;
    var texts = PARTS.map(function (id) {
      var el = document.getElementById(id);
      return el ? el.textContent : '';
    });
    if (texts.some(function (text) { return !text; })) return null;
    var prelude = 'self.window = self;\nself.__qxBaseURL = ' + JSON.stringify(document.baseURI) + ';\n';
    return URL.createObjectURL(new Blob([prelude].concat(texts.join('\n;\n')), { type: 'text/javascript' }));
  }

  // Every open job learns that the worker is gone; later searches run in the page.
  function fail(why) {
    console.warn('[qx] search worker', why);
    broken = true;
    if (worker) worker.terminate();
    worker = null;
    jobs.forEach(function (job) { job.lost(); });
    jobs.clear();
  }

  function receive(ev) {
    var msg = ev.data || {}, job = jobs.get(msg.id);
    if (job) job.receive(msg);
  }

  function get() {
    if (worker || broken) return worker;
    var url = scriptURL();
    if (!url) { broken = true; return null; }
    try {
      worker = new Worker(url);
    } catch (e) {
      URL.revokeObjectURL(url);
      broken = true;
      return null;
    }
    // The script's address is given up once the worker has spoken (it has read its script by then).
    worker.onmessage = function (ev) {
      URL.revokeObjectURL(url);
      worker.onmessage = receive;
      receive(ev);
    };
    worker.onerror = function (ev) { if (ev && ev.preventDefault) ev.preventDefault(); fail(ev && ev.message); };
    return worker;
  }

  function send(message) {
    try { worker.postMessage(message); return true; } catch (e) { fail(e); return false; }
  }

  // A deferred value: a promise and the means to settle it.
  function deferred() {
    var d = {};
    d.promise = new Promise(function (resolve, reject) { d.resolve = resolve; d.reject = reject; });
    d.promise.catch(function () {});
    return d;
  }

  /* job(query, opts, texts, per) -> null, or {plan, text(at), cancel()}:
     texts: [{textKey, trans, work: {key, en, color}, author, local}] in the order results are wanted, `local`
     for those the page checks itself (loaded books); plan resolves with the worker's plan message (see
     fts-worker.js), text(at) with the results of texts[at], or rejects when its chunks could not be read;
     count(at) with the numbers of all its matching entries, likewise; all reject when the worker is lost. */
  function job(query, opts, texts, per) {
    if (!get()) return null;
    var id = nextId++, plan = deferred(), waiting = new Map(), gone = null;
    // A settled promise stays as it is, so a text answered before the worker was lost keeps its answer.
    var slot = function (at) {
      if (!waiting.has(at)) {
        waiting.set(at, deferred());
        if (gone) waiting.get(at).reject(gone);
      }
      return waiting.get(at);
    };
    var countSlot = function (at) { return slot('count ' + at); };
    var entry = {
      receive: function (msg) {
        if (msg.type === 'lost') entry.lost();
        else if (msg.type === 'plan') plan.resolve(msg);
        else if (msg.type === 'text' && msg.failed) slot(msg.at).reject(new Error('search chunks of ' + texts[msg.at].textKey));
        else if (msg.type === 'text') slot(msg.at).resolve(msg.found);
        else if (msg.type === 'count' && msg.failed) countSlot(msg.at).reject(new Error('search chunks of ' + texts[msg.at].textKey));
        else if (msg.type === 'count') countSlot(msg.at).resolve(msg.entries);
      },
      lost: function () {
        gone = new Error('search worker lost');
        plan.reject(gone);
        waiting.forEach(function (d) { d.reject(gone); });
      }
    };
    jobs.set(id, entry);
    if (!send({ op: 'search', id: id, query: query, opts: opts, texts: texts, per: per })) return null;
    return {
      plan: plan.promise,
      text: function (at) { return slot(at).promise; },
      count: function (at) { return countSlot(at).promise; },
      cancel: function () {
        if (!jobs.delete(id)) return;
        if (worker) send({ op: 'cancel', id: id });
      }
    };
  }

  // Without a worker, the page reads the index ahead, once, so that it is in by the first query (a failed read is
  // tried again by the next search). A worker reads it as it starts.
  var warmed = false;
  function warm() {
    if (warmed) return;
    warmed = true;
    document.removeEventListener('focusin', warmOnFocus);
    if (window.__qxFtsIndex) window.__qxFtsIndex.load();
  }

  function warmOnFocus(ev) {
    var t = ev.target;
    if (t && t.closest && t.closest('#qx-omni, #qx-fts2-panel')) warm();
  }

  window.__qxFtsRemote = { job: job };

  // The vocabulary (about 300 KB) is read ahead so that it is in by the first query: by the worker, made here while
  // the page is still being read and reading it as it starts; else by the page in its idle time once the home is
  // drawn, at the latest when a search can be typed. On a reader's address the book comes first: the vocabulary
  // waits until the text is on screen (a search asked for before then makes the worker at once).
  function readAhead() {
    if (get()) return;
    document.addEventListener('focusin', warmOnFocus);
    __qxOnBoot('search/index ahead', function () {
      if (typeof requestIdleCallback === 'function') requestIdleCallback(warm, { timeout: 3000 });
      else setTimeout(warm, 500);
    });
  }

  if (/^#\/read\//.test(location.hash) && typeof qxOnBlocks === 'function') {
    var textShown = false;
    qxOnBlocks(function () {
      if (textShown) return;
      textShown = true;
      setTimeout(readAhead, 0);
    });
  } else {
    readAhead();
  }
})();
