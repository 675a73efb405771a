// SPDX-License-Identifier: GPL-3.0-or-later
/* The full-text search panel ("Search the Library"): qxOpenDeepSearch / openFullText, option, author
   and recent chips, streamed results, and opening a result on its words in the reader. */
(function () {
  'use strict';
  if (window.__qxFts2) return;
  window.__qxFts2 = true;

  var core = window.__qxSearchCore, runner = window.__qxFtsRun;
  var RECENT_KEY = 'qx-fts2-recent';
  var SHORT = 'Type at least 2 characters — use quotes for an exact phrase.';
  var INTRO = 'Search every passage in the library — all words must appear together; wrap words in quotes for an exact phrase.';
  var esc = core.esc;

  var state = { scope: null, lang: '', wholeWords: false, author: null, run: 0, results: [], totals: {}, lastQuery: '', running: false };
  var BATCH = 60; // result rows drawn at a time in a long group, more as the list scrolls
  var positions = new Map(), more = null;
  var panel = null;

  function $(id) { return document.getElementById(id); }
  function count(n, noun) { return n + ' ' + noun + (n === 1 ? '' : (noun === 'match' ? 'es' : 's')); }

  function store() { return window.__qxStore; }
  function readRecent() {
    var list = store() ? store().getJSON(RECENT_KEY, []) : [];
    return Array.isArray(list) ? list.filter(function (q) { return typeof q === 'string'; }) : [];
  }
  function addRecent(q) {
    if (!q || !store()) return;
    var list = readRecent().filter(function (x) { return x !== q; });
    list.unshift(q);
    try { store().set(RECENT_KEY, JSON.stringify(list.slice(0, 8))); } catch (e) { /* the list is a convenience */ }
  }

  function currentWork() {
    var w = window.__qxCurrent;
    return w && w.key ? w : null;
  }

  function build() {
    if (panel) return panel;
    panel = document.createElement('section');
    panel.id = 'qx-fts2-panel';
    panel.setAttribute('aria-label', 'Search the Library');
    panel.innerHTML =
      '<div class="ft-head"><h2 class="ft-title">Search the Library</h2>' +
      '<button type="button" class="ft-close" aria-label="Close search">×</button></div>' +
      '<div class="ft-field"><span class="ft-mag" aria-hidden="true"><svg viewBox="0 0 24 24" width="18" height="18"><circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="currentColor" stroke-width="2"/><path d="M15.5 15.5L21 21" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg></span>' +
      '<input id="qx-fts2-input" type="search" placeholder="words, or &quot;an exact phrase&quot;…" aria-label="Search every passage" autocomplete="off" spellcheck="false" enterkeyhint="search">' +
      '<button type="button" id="qx-fts2-go">Search</button></div>' +
      '<div id="qx-fts2-opts" class="ft-chips"></div>' +
      '<div id="qx-fts2-recent" class="ft-chips" hidden></div>' +
      '<div id="qx-fts2-status" class="ft-status" role="status" aria-live="polite"></div>' +
      '<div class="ft-track"><div id="qx-fts2-bar" class="ft-bar" hidden></div></div>' +
      '<div id="qx-fts2-authors" class="ft-chips" hidden></div>' +
      '<div id="qx-fts2-results" class="ft-results"></div>';
    var browse = $('browse-section');
    var host = (browse && browse.parentNode) || $('library-view') || document.body;
    host.insertBefore(panel, browse && browse.parentNode === host ? browse : null);

    panel.querySelector('.ft-close').addEventListener('click', close);
    $('qx-fts2-go').addEventListener('click', function () { run(); });
    $('qx-fts2-input').addEventListener('keydown', onInputKey);
    $('qx-fts2-opts').addEventListener('click', onOption);
    $('qx-fts2-recent').addEventListener('click', function (ev) {
      var chip = ev.target.closest('[data-q]');
      if (!chip) return;
      $('qx-fts2-input').value = chip.getAttribute('data-q');
      run(chip.getAttribute('data-q'));
    });
    $('qx-fts2-authors').addEventListener('click', function (ev) {
      var chip = ev.target.closest('[data-author]');
      if (!chip) return;
      var name = chip.getAttribute('data-author');
      state.author = !name || state.author === name ? null : name;
      drawAuthors();
      drawResults();
    });
    var list = $('qx-fts2-results');
    list.addEventListener('click', function (ev) {
      var all = ev.target.closest('.ft-all');
      if (all) { showAll(all.getAttribute('data-text'), all); return; }
      var row = ev.target.closest('.ft-result');
      if (row) openResult(Number(row.getAttribute('data-i')));
    });
    list.addEventListener('keydown', onResultKey);
    return panel;
  }

  /* ---- drawing ---- */

  function setStatus(text) { var s = $('qx-fts2-status'); if (s) s.textContent = text; }
  function setBar(fraction) {
    var bar = $('qx-fts2-bar');
    if (!bar) return;
    bar.hidden = fraction == null;
    if (fraction != null) bar.style.width = (Math.max(0, Math.min(1, fraction)) * 100).toFixed(1) + '%';
  }

  function chip(label, attrs, on) {
    return '<button type="button" class="ft-chip' + (on ? ' on' : '') + '" aria-pressed="' + (on ? 'true' : 'false') + '" ' + attrs + '>' + label + '</button>';
  }

  // The Greek filter can only find something where a Greek text or companion exists.
  function hasGreek() {
    var texts = window.TEXTS || {};
    return Object.keys(texts).some(function (k) { return /-e$/.test(k) || /^grc?$/.test((texts[k] && texts[k].lang) || ''); });
  }

  function drawOptions() {
    var box = $('qx-fts2-opts');
    if (!box) return;
    var cur = currentWork();
    if (state.scope && (!cur || cur.key !== state.scope)) state.scope = null;
    var html = '<span class="ft-eyebrow">Scope</span>' + chip('All texts', 'data-opt="scope" data-v=""', !state.scope);
    if (cur) html += chip(esc((cur.en || 'This work') + ' only'), 'data-opt="scope" data-v="' + esc(cur.key) + '"', state.scope === cur.key);
    html += '<span class="ft-eyebrow">Language</span>' +
      chip('All', 'data-opt="lang" data-v=""', state.lang === '') +
      chip('English', 'data-opt="lang" data-v="en"', state.lang === 'en') +
      (state.lang === 'grc' || hasGreek() ? chip('Greek', 'data-opt="lang" data-v="grc"', state.lang === 'grc') : '') +
      chip('Whole words', 'data-opt="ww"', state.wholeWords);
    box.innerHTML = html;
  }

  function drawRecent() {
    var box = $('qx-fts2-recent');
    if (!box) return;
    var list = readRecent();
    var show = list.length && !state.running && !visibleResults().length;
    box.hidden = !show;
    box.innerHTML = show ? '<span class="ft-eyebrow">Recent</span>' + list.map(function (q) {
      return '<button type="button" class="ft-chip" data-q="' + esc(q) + '">' + esc(q) + '</button>';
    }).join('') : '';
  }

  function authorCounts() {
    var counts = new Map();
    state.results.forEach(function (r) { if (!r.isTitle) counts.set(r.author, (counts.get(r.author) || 0) + 1); });
    return counts;
  }

  function drawAuthors() {
    var box = $('qx-fts2-authors');
    if (!box) return;
    var counts = authorCounts();
    var show = counts.size >= 2 && !state.running;
    box.hidden = !show;
    if (!show) { box.innerHTML = ''; return; }
    var names = Array.from(counts.keys());
    var top = names.map(function (n, i) { return [n, counts.get(n), i]; })
      .sort(function (a, b) { return b[1] - a[1] || a[2] - b[2]; }).slice(0, 10);
    box.innerHTML = '<span class="ft-eyebrow">Author</span>' + chip('All', 'data-author=""', !state.author) +
      top.map(function (a) {
        return chip(esc(a[0]) + ' <span class="ft-n">' + a[1] + '</span>', 'data-author="' + esc(a[0]) + '"', state.author === a[0]);
      }).join('');
  }

  function visibleResults() {
    return state.results.filter(function (r) { return r.isTitle || !state.author || r.author === state.author; });
  }

  function safeColor(c) { return /^#[0-9a-f]{3,8}$/i.test(c || '') ? c : '#a87800'; }

  function resultButton(r, grouped) {
    var where = [r.ref ? esc(r.ref) : '', r.lang === 'grc' ? 'Greek' : ''].filter(Boolean).join(' · ');
    // Under its work's heading a hit shows only where it is; the title would repeat the heading.
    var head = grouped ? (where ? '<span class="ft-rt"><span class="ft-ref">' + where + '</span></span>' : '')
      : '<span class="ft-rt">' + esc(r.title) + (where ? '<span class="ft-ref">' + where + '</span>' : '') + '</span>';
    return '<button type="button" class="ft-result' + (r.isTitle ? ' ft-work' : '') + '" data-i="' + positions.get(r) + '"' +
      ' data-key="' + esc(r.key) + '" data-trans="' + esc(r.transKey) + '" data-ref="' + esc(r.ref || '') + '" data-lang="' + esc(r.lang) + '"' +
      ' style="--ft-c:' + safeColor(r.color) + '">' + head + '<span class="ft-snip">' + r.snippet + '</span></button>';
  }

  // Consecutive results of one text (or the title results) form a group under one heading.
  function groupsOf(shown) {
    var groups = [];
    shown.forEach(function (r) {
      var g = r.isTitle ? '\u0000titles' : r.transKey, last = groups[groups.length - 1];
      if (last && last.id === g) last.items.push(r);
      else groups.push({ id: g, titles: r.isTitle, items: [r] });
    });
    return groups;
  }

  function workOf(key) {
    return (window.DIALOGUES || []).find(function (w) { return w.key === key; }) || { en: key };
  }

  // The texts with matching entries but no result listed (those after the overall cap), so that each can be shown.
  function unlisted(groups) {
    var listed = new Set(groups.map(function (g) { return g.id; }));
    return Object.keys(state.totals).filter(function (key) { return state.totals[key].length && !listed.has(key); })
      .map(function (key) {
        var w = workOf(key);
        return { id: key, titles: false, items: [], title: w.en, color: w.color };
      });
  }

  // A text's heading: its title, how many of its matching passages are listed, and the way to list them all.
  function groupHead(g) {
    if (g.titles) return '<div class="ft-ghead"><h3 class="ft-group">Matching works</h3></div>';
    var first = g.items[0] || { title: g.title, trans: '' };
    var total = (state.totals[g.id] || []).length, shown = g.items.length;
    var head = '<div class="ft-ghead"><h3 class="ft-group">' + esc(first.title) + (first.trans ? ' · ' + esc(first.trans) : '') + '</h3>';
    if (total) head += '<span class="ft-count">' + shown + ' of ' + total + '</span>';
    if (total > shown) head += '<button type="button" class="ft-all" data-text="' + esc(g.id) + '">Show all ' + total + '</button>';
    return head + '</div>';
  }

  function drawResults() {
    var box = $('qx-fts2-results');
    if (!box) return;
    var shown = visibleResults();
    positions = new Map();
    state.results.forEach(function (r, i) { positions.set(r, i); });
    var groups = groupsOf(shown);
    if (!state.running && !state.author) groups = groups.concat(unlisted(groups));
    if (!groups.length) {
      box.innerHTML = !state.running && state.lastQuery ? '<p class="ft-none">No matches found.</p>' : '';
      return;
    }
    box.innerHTML = groups.map(function (g) {
      var color = safeColor((g.items[0] || g).color);
      var rows = g.items.slice(0, BATCH).map(function (r) { return resultButton(r, !g.titles); }).join('');
      var rest = g.items.length > BATCH ? '<div class="ft-more" data-text="' + esc(g.id) + '" data-from="' + BATCH + '"></div>' : '';
      return '<section class="ft-grp' + (g.items.length <= 3 ? ' ft-few' : '') + '" style="--ft-c:' + color + '">' +
        groupHead(g) + rows + rest + '</section>';
    }).join('');
    watchMore(box);
  }

  // The next rows of a long group once its end comes near the view.
  function watchMore(box) {
    var marks = box.querySelectorAll('.ft-more');
    if (!marks.length) return;
    if (typeof IntersectionObserver !== 'function') { marks.forEach(function (m) { while (m.isConnected) drawMore(m); }); return; }
    if (!more) more = new IntersectionObserver(function (seen) {
      seen.forEach(function (s) { if (s.isIntersecting) drawMore(s.target); });
    }, { rootMargin: '800px 0px' });
    marks.forEach(function (m) { more.observe(m); });
  }

  function drawMore(mark) {
    var key = mark.getAttribute('data-text'), from = Number(mark.getAttribute('data-from'));
    var group = groupsOf(visibleResults()).find(function (g) { return g.id === key; });
    var items = group ? group.items : [];
    mark.insertAdjacentHTML('beforebegin', items.slice(from, from + BATCH).map(function (r) { return resultButton(r, true); }).join(''));
    if (more) more.unobserve(mark);
    if (from + BATCH >= items.length) { mark.remove(); return; }
    mark.setAttribute('data-from', String(from + BATCH));
    if (more) more.observe(mark); // observed afresh, it is reported again while it stays near the view
  }

  // Lists every matching passage of one text in place of the few shown.
  function showAll(key, button) {
    var entries = state.totals[key];
    if (!entries || !runner.all) return;
    var run = state.run;
    button.disabled = true;
    button.textContent = 'Reading ' + entries.length + '…';
    runner.all(state.lastQuery, { lang: state.lang, wholeWords: state.wholeWords }, key, entries).then(function (list) {
      if (run !== state.run) return;
      var mine = function (r) { return !r.isTitle && r.transKey === key; };
      var at = state.results.findIndex(mine);
      var kept = state.results.filter(function (r) { return !mine(r); });
      if (at === -1) at = kept.length;
      state.results = kept.slice(0, at).concat(list, kept.slice(at));
      drawResults();
    }, function (err) {
      console.warn('[qx] full-text search', err);
      if (run !== state.run) return;
      button.disabled = false;
      button.textContent = 'Could not read them — try again';
    });
  }

  // What was found: the passages listed of all that match, in how many works; or the works matching by title.
  function summary(q, results, totals) {
    var hits = results.filter(function (r) { return !r.isTitle; }).length;
    var titles = results.length - hits, total = 0, works = new Set();
    Object.keys(totals).forEach(function (key) {
      total += totals[key].length;
      if (totals[key].length) works.add(workOf(key).key || key);
    });
    var plural = window.__qxU.plural;
    if (total) {
      return (hits < total ? hits + ' shown of ' + total + ' passages' : plural(total, 'passage')) + ' in ' + plural(works.size, 'work') + '.';
    }
    if (titles) return 'No passage holds “' + q + '”; ' + plural(titles, 'work') + ' ' + (titles === 1 ? 'matches' : 'match') + ' by title or author.';
    return 'No matches found for “' + q + '”.';
  }

  /* ---- running ---- */

  function run(query) {
    build();
    var input = $('qx-fts2-input');
    var q = String(query != null ? query : input.value).trim();
    var terms = core.parseQuery(q);
    if (q.length < 2 || !terms.length) { setStatus(SHORT); setBar(null); return Promise.resolve(); }
    state.lastQuery = q;
    state.author = null;
    state.results = [];
    state.totals = {};
    state.running = true;
    addRecent(q);
    var run = ++state.run;
    var isStale = function () { return run !== state.run; };
    drawRecent(); drawAuthors(); drawResults();
    setStatus('Searching…');
    setBar(0);
    var lastDraw = 0;
    var nonTitle = function (list) { return list.filter(function (r) { return !r.isTitle; }); };
    return runner.search(q, { scope: state.scope, lang: state.lang, wholeWords: state.wholeWords }, {
      isStale: isStale,
      progress: function (done, total, results) {
        var now = Date.now();
        if (done < total && now - lastDraw < 200) return;
        lastDraw = now;
        state.results = results;
        drawResults();
        setStatus('Searching… ' + done + ' / ' + total + ' works · ' + count(nonTitle(results).length, 'match'));
        setBar(total ? done / total : 1);
      },
      counting: function (results) {
        state.results = results;
        drawResults();
        setStatus('Counting every passage… ' + nonTitle(results).length + ' shown');
      }
    }).then(function (out) {
      if (isStale()) return;
      state.running = false;
      state.results = out.results;
      state.totals = out.totals || {};
      setStatus(summary(q, out.results, state.totals));
      setBar(null);
      drawAuthors(); drawResults(); drawRecent();
    }).catch(function (err) {
      if (isStale()) return;
      console.warn('[qx] full-text search', err);
      state.running = false;
      setStatus('Search hit an error — please try again.');
      setBar(null);
    });
  }

  function onOption(ev) {
    var b = ev.target.closest('[data-opt]');
    if (!b) return;
    var opt = b.getAttribute('data-opt');
    if (opt === 'scope') state.scope = b.getAttribute('data-v') || null;
    else if (opt === 'lang') state.lang = b.getAttribute('data-v') || '';
    else state.wholeWords = !state.wholeWords;
    drawOptions();
    var text = $('qx-fts2-input').value.trim();
    run(text || state.lastQuery);
  }

  /* ---- opening and closing ---- */

  function readerOpen() { var v = $('reader-view'); return !!(v && v.classList.contains('open')); }

  function open(query) {
    if (readerOpen() && typeof closeReader === 'function') closeReader();
    build();
    document.body.classList.add('qx-fts2-active');
    drawOptions();
    drawRecent();
    var q = typeof query === 'string' ? query.trim() : (($('lib-search-input') || {}).value || '').trim();
    setTimeout(function () { panel.scrollIntoView({ behavior: 'smooth', block: 'start' }); }, 80);
    if (q) $('qx-fts2-input').value = q;
    setTimeout(function () { try { $('qx-fts2-input').focus({ preventScroll: true }); } catch (e) { /* focus is a nicety */ } }, 60);
    if (q.length >= 2) { run(q); return; }
    setStatus(INTRO);
    setBar(null);
    drawResults();
    drawAuthors();
  }

  function close() {
    state.run++;
    state.running = false;
    document.body.classList.remove('qx-fts2-active');
  }

  function openResult(i) {
    var r = state.results[i];
    if (!r) return;
    var work = (typeof qxResolveDialogue === 'function' && qxResolveDialogue(r.transKey)) ||
      (window.DIALOGUES || []).find(function (w) { return w.key === r.key; });
    if (!work) return;
    close();
    if (typeof openReader !== 'function') return;
    openReader(work);
    if (typeof __qxFtsLand === 'function') __qxFtsLand(r, work, state.lastQuery, state.wholeWords);
  }

  /* ---- keys ---- */

  function onInputKey(ev) {
    if (ev.key === 'Enter') { ev.preventDefault(); run(); }
    else if (ev.key === 'Escape') { ev.preventDefault(); close(); }
    else if (ev.key === 'ArrowDown') {
      var first = panel.querySelector('.ft-result');
      if (first) { ev.preventDefault(); first.focus(); }
    }
  }

  function onResultKey(ev) {
    var row = ev.target.closest('.ft-result');
    if (!row) return;
    var rows = Array.prototype.slice.call(panel.querySelectorAll('.ft-result'));
    var at = rows.indexOf(row);
    if (ev.key === 'ArrowDown') { ev.preventDefault(); if (rows[at + 1]) rows[at + 1].focus(); }
    else if (ev.key === 'ArrowUp') { ev.preventDefault(); (rows[at - 1] || $('qx-fts2-input')).focus(); }
    else if (ev.key === 'Enter') { ev.preventDefault(); openResult(Number(row.getAttribute('data-i'))); }
    else if (ev.key === 'Escape') { ev.preventDefault(); close(); }
  }

  // Going back to the library closes the panel: the logo and an author chosen in the search dialog
  // both set the filter; the Library tab does not, so its click is caught on the way down.
  function closeIfActive() { if (document.body.classList.contains('qx-fts2-active')) close(); }
  __qxWrap('setFilter', function (kept, guard) {
    return function () {
      guard(closeIfActive);
      return kept.apply(this, arguments);
    };
  }, 'fts2-close');
  document.addEventListener('click', function (ev) {
    if (ev.target.closest && ev.target.closest('.qx-tb2-tab[data-key="library"]')) closeIfActive();
  }, true);

  window.qxOpenDeepSearch = function (query) { open(query); };
  window.openFullText = window.qxOpenDeepSearch;
  window.__qxFts2Panel = { run: run, close: close, state: state };
})();
