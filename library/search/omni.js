// SPDX-License-Identifier: GPL-3.0-or-later
/* The "Search everything" dialog: titles and authors ranked as you type, recent queries, and the
   hand-over to the full-text search. Publishes qxOpenOmni. */
(function () {
  'use strict';
  if (window.__qxOmni) return;
  var dialog = document.getElementById('qx-omni');
  var input = document.getElementById('qx-omni-q');
  var surface = document.getElementById('qx-omni-surface');
  if (!dialog || !input || !surface) return;

  var core = window.__qxSearchCore, esc = core.esc, fold = core.omniFold;
  var RECENT_KEY = 'qx_omni_recent', ROWS = 6, LEXICON_URL = 'data/qx-lemma.json.gz';
  var GROUPS = [
    ['author', 'Authors', 'Author'], ['text', 'Texts', 'Read'], ['figure', 'People', 'Person'],
    ['concept', 'Concepts', 'Concept'], ['deity', 'Gods & Myth', 'Deity'], ['greek', 'Greek', ''],
    ['history', 'Places & Events', 'Place'], ['school', 'Schools', 'School'], ['work', 'Works', 'Work']
  ];
  var GROUP_RANK = {}, GROUP_LABEL = {}, GROUP_TAG = {};
  GROUPS.forEach(function (g, i) { GROUP_RANK[g[0]] = i; GROUP_LABEL[g[0]] = g[1]; GROUP_TAG[g[0]] = g[2]; });

  var entries = [], encyclopedia = [], lexicon = null, lexiconLoading = false;
  var state = { open: false, query: '', sel: -1, shown: [] };

  function entry(fields) {
    fields.__ft = fold(fields.title);
    fields.__fw = core.splitTokens(fields.__ft);
    fields.__fj = core.runOn(fields.__fw);
    return fields;
  }

  (function buildEntries() {
    var omni = (window.QX_CATALOG && QX_CATALOG.omni) || [];
    var authors = [], works = {};
    omni.forEach(function (w) {
      entries.push(entry({ group: 'text', title: String(w.t || ''), sub: (w.a || '') + (w.tr ? ' · ' + w.tr : ''), key: w.k,
        hay: fold(w.t + ' ' + w.a + ' ' + (w.tr || '')) }));
      if (!w.a) return;
      if (!(w.a in works)) { works[w.a] = 0; authors.push(w.a); }
      works[w.a]++;
    });
    authors.forEach(function (name) {
      entries.push(entry({ group: 'author', title: name, sub: works[name] + (works[name] === 1 ? ' work' : ' works'), hay: fold(name) }));
    });
  })();

  function addEncyclopedia(list) {
    (Array.isArray(list) ? list : []).forEach(function (r) {
      if (!r || !r.id || !r.kind || !(r.kind in GROUP_RANK)) return;
      var tags = Array.isArray(r.tags) ? r.tags.join(' ') : '';
      var e = entry({ group: r.kind, title: String(r.title || ''), sub: r.teaser || '', id: r.id, era: r.era || '',
        hay: fold(r.title + ' ' + (r.era || '') + ' ' + tags + ' ' + (r.teaser || '')) });
      encyclopedia.push(e);
      entries.push(e);
    });
    if (state.open) redraw();
  }

  (function readEncyclopedia() {
    var block = document.getElementById('tolvar-encyclopedia');
    var text = block && block.textContent.trim();
    if (!text) return;
    try { var data = JSON.parse(text); addEncyclopedia(Array.isArray(data) ? data : data.entries); }
    catch (e) { console.warn('[qx] omni encyclopedia', e); }
  })();

  /* ---- lexicon (its file is optional; a failed load is tried again on the next opening) ---- */

  var GREEK_LATIN = { α: 'a', β: 'b', γ: 'g', δ: 'd', ε: 'e', ζ: 'z', η: 'e', θ: 'th', ι: 'i', κ: 'k', λ: 'l', μ: 'm', ν: 'n',
    ξ: 'x', ο: 'o', π: 'p', ρ: 'r', σ: 's', ς: 's', τ: 't', υ: 'y', φ: 'ph', χ: 'ch', ψ: 'ps', ω: 'o' };

  function loadLexicon() {
    if (lexicon || lexiconLoading || typeof window.__qxDataFetch !== 'function') return;
    lexiconLoading = true;
    window.__qxDataFetch(LEXICON_URL).then(function (buf) {
      var u8 = new Uint8Array(buf);
      if (u8[0] === 0x1f && u8[1] === 0x8b) {
        return new Response(new Blob([u8]).stream().pipeThrough(new DecompressionStream('gzip'))).text();
      }
      return new TextDecoder().decode(u8);
    }).then(function (text) {
      var data = JSON.parse(text), lem = data && data.lem ? data.lem : data, list = [];
      Object.keys(lem || {}).forEach(function (lemma) {
        var rec = lem[lemma];
        if (!rec || !rec.g) return;
        var tr = fold(lemma).replace(/./g, function (c) { return GREEK_LATIN[c] != null ? GREEK_LATIN[c] : c; });
        list.push(entry({ group: 'greek', title: lemma, tr: tr, gloss: String(rec.g), freq: Number(rec.f) || 0,
          hay: fold(lemma + ' ' + tr + ' ' + rec.g) }));
      });
      lexicon = list;
      lexiconLoading = false;
      if (state.open && state.query) redraw();
    }).catch(function () { lexiconLoading = false; });
  }

  /* ---- recent queries ---- */

  function readRecent() {
    var list = window.__qxStore ? __qxStore.getJSON(RECENT_KEY, []) : [];
    return Array.isArray(list) ? list.filter(function (q) { return typeof q === 'string'; }) : [];
  }

  function addRecent(query) {
    var q = String(query || '').trim();
    if (!q || !window.__qxStore) return;
    var lower = q.toLowerCase();
    var list = readRecent().filter(function (x) { return x.toLowerCase() !== lower; });
    list.unshift(q);
    try { __qxStore.set(RECENT_KEY, JSON.stringify(list.slice(0, 8))); } catch (e) { /* recent queries are a convenience */ }
  }

  /* ---- drawing ---- */

  function countOf(kind) { return encyclopedia.filter(function (e) { return e.group === kind; }).length; }
  function textCount() { return entries.filter(function (e) { return e.group === 'text'; }).length; }

  function actionButton(act, label, note) {
    return '<button type="button" class="oact" data-act="' + act + '"><span class="oact-l">' + label + '</span>' +
      '<span class="oact-n">' + note + '</span></button>';
  }

  function drawIdle() {
    state.shown = [];
    state.sel = -1;
    input.removeAttribute('aria-activedescendant');
    var html = '<div class="oacts">' +
      actionButton('deep0', 'Search inside the texts', 'every passage of every work →') +
      actionButton('alltexts', 'All texts', textCount() + ' works — browse the library →') + '</div>';
    var recent = readRecent();
    if (recent.length) {
      html += '<div class="osec"><div class="oeyebrow">Recent</div><div class="ochips">' +
        recent.map(function (q) { return '<button type="button" class="ochip" data-q="' + esc(q) + '">' + esc(q) + '</button>'; }).join('') +
        '<button type="button" class="ochip oclear" data-act="clear-recent" title="Clear" aria-label="Clear recent searches">×</button></div></div>';
    }
    var browse = [['text', 'Texts', textCount()], ['concept', 'Concepts', countOf('concept')], ['figure', 'People', countOf('figure')],
      ['deity', 'Gods & Myth', countOf('deity')], ['history', 'Places', countOf('history')], ['school', 'Schools', countOf('school')]];
    // Only what can lead somewhere: an encyclopedia kind with no entries, and the dice and featured
    // cards without concepts, stay out until data for them arrives.
    html += '<div class="osec"><div class="ochips">' + browse.filter(function (b) { return b[2] > 0; }).map(function (b) {
      return '<button type="button" class="ochip obrowse" data-browse="' + b[0] + '">' + b[1] + ' <span class="on">' + b[2] + '</span></button>';
    }).join('') + '</div></div>';
    var concepts = encyclopedia.filter(function (e) { return e.group === 'concept'; })
      .map(function (e) { return [Math.random(), e]; }).sort(function (a, b) { return a[0] - b[0]; }).slice(0, 4);
    if (concepts.length) {
      html += '<div class="osec"><div class="obegin"><span class="oeyebrow">A place to begin</span>' +
        '<button type="button" class="odice" data-act="dice" title="Surprise me" aria-label="Surprise me">⚄</button></div>' +
        '<div class="ocards">' + concepts.map(function (c) {
          var e = c[1];
          return '<button type="button" class="ocard" data-open="' + esc(e.id) + '"><b>' + esc(e.title) + '</b>' +
            (e.era ? '<i>' + esc(e.era) + '</i>' : '') + '<span>' + esc(e.sub) + '</span></button>';
        }).join('') + '</div></div>';
    }
    surface.innerHTML = html;
  }

  function rowHtml(e, query) {
    var title = core.markTitle(e.title, query), sub, tag = GROUP_TAG[e.group];
    if (e.group === 'greek') {
      sub = (e.tr ? '<i>' + esc(e.tr) + '</i> · ' : '') + esc(e.gloss);
      tag = e.freq ? e.freq + '×' : '';
    } else if (e.group !== 'author' && e.group !== 'text') {
      sub = (e.era ? '<i>' + esc(e.era) + '</i> — ' : '') + esc(e.sub);
    } else {
      sub = esc(e.sub);
    }
    return '<button type="button" class="orow" data-g="' + e.group + '" data-key="' + esc(e.key || '') + '" data-id="' + esc(e.id || '') +
      '" data-w="' + esc(e.title) + '"><span class="ot"><span class="otitle">' + title + '</span><span class="osub">' + sub + '</span></span>' +
      (tag ? '<span class="otag' + (e.group === 'text' ? ' oprimary' : '') + '">' + esc(tag) + '</span>' : '') + '</button>';
  }

  function ranked(query) {
    var all = lexicon ? entries.concat(lexicon) : entries;
    var byGroup = {};
    all.forEach(function (e, order) {
      var score = core.omniScore(e, query);
      if (score > 0) (byGroup[e.group] = byGroup[e.group] || []).push({ e: e, score: score, order: order });
    });
    return Object.keys(byGroup).map(function (g) {
      var list = byGroup[g].sort(function (a, b) { return b.score - a.score || (b.e.freq || 0) - (a.e.freq || 0) || a.order - b.order; });
      return { group: g, best: list[0].score, list: list };
    }).sort(function (a, b) { return b.best - a.best || GROUP_RANK[a.group] - GROUP_RANK[b.group]; });
  }

  function redraw() {
    var query = input.value.trim();
    state.query = query;
    if (!query) { drawIdle(); return; }
    var groups = ranked(query), html = '';
    state.shown = [];
    groups.forEach(function (g) {
      html += '<div class="ogroup"><div class="ohead"><span>' + esc(GROUP_LABEL[g.group]) + ' <span class="on">' + g.list.length + '</span></span>' +
        (g.list.length > ROWS ? '<button type="button" class="all" data-browse="' + g.group + '">see all ' + g.list.length + ' →</button>' : '') + '</div>';
      g.list.slice(0, ROWS).forEach(function (s) { html += rowHtml(s.e, query); });
      html += '</div>';
    });
    if (!groups.length) {
      html = '<div class="onone"><b>Nothing found for “' + esc(query) + '”</b>' +
        '<span>Try a title, a name or an idea — or search every passage below.</span></div>';
    }
    html += '<button type="button" class="odeep" data-act="deep"><span class="oact-l">Search every passage for “' + esc(query) + '”</span>' +
      '<span class="oact-n">inside the texts →</span></button>';
    surface.innerHTML = html;
    rows().forEach(function (r, n) { r.id = 'qx-omni-row-' + n; });
    state.sel = -1;
    input.removeAttribute('aria-activedescendant');
  }

  /* ---- open and close ---- */

  function open() {
    if (state.open) return;
    state.open = true;
    dialog.classList.add('open');
    dialog.setAttribute('aria-hidden', 'false');
    document.documentElement.style.overflow = 'hidden';
    if (window.__qxModal) __qxModal.opened(dialog, close);
    loadLexicon();
    drawIdle();
    // Focus at once so the first keystrokes land in the field, and again once the
    // opening transition has made it focusable on browsers that refused the first time.
    input.focus();
    setTimeout(function () { if (state.open && document.activeElement !== input) input.focus(); }, 130);
  }

  function close() {
    state.open = false;
    dialog.classList.remove('open');
    dialog.setAttribute('aria-hidden', 'true');
    document.documentElement.style.overflow = '';
    input.value = '';
    state.query = '';
    state.sel = -1;
    input.removeAttribute('aria-activedescendant');
    if (window.__qxModal) __qxModal.closed(dialog);
  }

  function leave(act) {
    close();
    setTimeout(function () { if (window.__qxGuard) window.__qxGuard(act); else act(); }, 60);
  }

  function deep(query) {
    leave(function () { if (typeof qxOpenDeepSearch === 'function') qxOpenDeepSearch(query); });
  }

  function chooseRow(row) {
    addRecent(state.query);
    var g = row.getAttribute('data-g');
    if (g === 'text') {
      var key = row.getAttribute('data-key');
      leave(function () { location.hash = '#/read/' + encodeURIComponent(key); });
    } else if (g === 'author') {
      var name = row.getAttribute('data-w');
      leave(function () {
        if (location.hash && location.hash !== '#/') location.hash = '';
        setTimeout(function () { if (typeof setFilter === 'function') setFilter(name); }, 80);
      });
    } else if (g === 'greek') {
      var lemma = row.getAttribute('data-w');
      leave(function () { location.hash = '#/lexicon/' + encodeURIComponent(lemma); });
    } else {
      leave(function () {});
    }
  }

  surface.addEventListener('click', function (ev) {
    var t = ev.target;
    var recent = t.closest('[data-q]');
    if (recent) { input.value = recent.getAttribute('data-q'); redraw(); input.focus(); return; }
    var row = t.closest('.orow');
    if (row) { chooseRow(row); return; }
    if (t.closest('[data-open]')) { leave(function () {}); return; }
    var act = t.closest('[data-act]');
    if (act) {
      var what = act.getAttribute('data-act');
      if (what === 'deep0') deep('');
      else if (what === 'deep') deep(state.query);
      else if (what === 'alltexts') leave(function () {});
      else if (what === 'clear-recent') { if (window.__qxStore) __qxStore.remove(RECENT_KEY); drawIdle(); }
      else if (what === 'dice') {
        var concepts = encyclopedia.filter(function (e) { return e.group === 'concept'; });
        if (concepts.length) { input.value = concepts[Math.floor(Math.random() * concepts.length)].title; redraw(); }
      }
      return;
    }
    if (t.closest('[data-browse]')) leave(function () {});
  });

  function rows() { return Array.prototype.slice.call(surface.querySelectorAll('.orow')); }

  // The selected row is announced through the field, which keeps the focus.
  function select(i) {
    var list = rows();
    list.forEach(function (r, n) { r.classList.toggle('sel', n === i); });
    state.sel = i;
    if (list[i]) {
      list[i].scrollIntoView({ block: 'nearest' });
      input.setAttribute('aria-activedescendant', list[i].id);
    } else {
      input.removeAttribute('aria-activedescendant');
    }
  }

  input.addEventListener('input', redraw);
  input.addEventListener('keydown', function (ev) {
    var list = rows();
    if (ev.key === 'ArrowDown') {
      ev.preventDefault();
      if (list.length) select(state.sel < 0 || state.sel >= list.length - 1 ? 0 : state.sel + 1);
    } else if (ev.key === 'ArrowUp') {
      ev.preventDefault();
      if (list.length) select(state.sel <= 0 ? list.length - 1 : state.sel - 1);
    } else if (ev.key === 'Enter') {
      ev.preventDefault();
      if (list.length) { (list[state.sel] || list[0]).click(); return; }
      var q = input.value.trim();
      if (q.length >= 2) { addRecent(q); deep(q); }
    }
  });

  var closeButton = document.getElementById('qx-omni-close');
  if (closeButton) closeButton.addEventListener('click', function () { api.onCloseButton(); });

  /* ---- opening gestures ---- */

  function typing(el) {
    return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA');
  }

  window.addEventListener('keydown', function (ev) {
    var k = ev.key;
    if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && (k === 'k' || k === 'K')) {
      ev.preventDefault();
      ev.stopImmediatePropagation();
      if (state.open) close(); else open();
    } else if (k === '/' && !state.open && !ev.ctrlKey && !ev.metaKey && !ev.altKey && !typing(document.activeElement)) {
      ev.preventDefault();
      ev.stopImmediatePropagation();
      open();
    }
  }, true);

  // The library's own filter field (in the document's markup, before this script) becomes a door into this dialog.
  (function adoptFilterField() {
    var field = document.getElementById('lib-search-input');
    if (!field) return;
    field.readOnly = true;
    field.setAttribute('inputmode', 'none');
    field.placeholder = 'Search everything…';
    var label = field.closest('.lib-search');
    var catchIt = function (ev) {
      ev.preventDefault();
      ev.stopImmediatePropagation();
      field.blur();
      open();
    };
    ['pointerdown', 'mousedown', 'click', 'focus', 'touchstart'].forEach(function (type) {
      field.addEventListener(type, catchIt, { capture: true, passive: false });
      if (label) label.addEventListener(type, catchIt, { capture: true, passive: false });
    });
  })();

  var api = {
    open: open,
    close: close,
    redraw: redraw,
    isOpen: function () { return state.open; },
    query: function () { return state.query; },
    onCloseButton: close,
    addEncyclopedia: addEncyclopedia,
    entries: function () { return entries; }
  };
  window.__qxOmni = api;
  window.qxOpenOmni = function () { open(); };
})();
