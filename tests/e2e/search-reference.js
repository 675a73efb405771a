// SPDX-License-Identifier: GPL-3.0-or-later
// The full-text scan written the plain way, entry by entry, straight from its definition. Loaded into the page by
// the search tests and the search benchmark; the library's fast scan must give exactly these result lists.
// Expects every work's text to be loaded already.
globalThis.__qxReferenceSearch = function (query, opts) {
  opts = opts || {};
  const MARKS = /[\u0300-\u036f]/g;
  // Apostrophes ' ’ ‘ ʼ search as one character, double quotes " “ ” as another; œ æ ß ø ł read as oe ae ss o l,
  // and primes, the spacing acute and the other modifier letters are not there at all.
  const letters = { œ: 'oe', æ: 'ae', ß: 'ss', ø: 'o', ł: 'l' };
  const fold = (s) => s.toLowerCase().normalize('NFD').replace(MARKS, '').replace(/[\u2018\u2019\u02bc]/g, "'").replace(/[\u201c\u201d]/g, '"')
    .replace(/[œæßøł]/g, (c) => letters[c]).replace(/[\u00b4\u02b0-\u02bb\u02bd-\u02ff\u2032-\u2037\u2057]/g, '');
  const esc = (s) => String(s ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const isWord = (c) => !!c && /[a-z0-9\u0370-\u03ff\u1f00-\u1fff]/.test(c);
  const beta = { a: 'α', b: 'β', g: 'γ', d: 'δ', e: 'ε', z: 'ζ', h: 'η', q: 'θ', i: 'ι', k: 'κ', l: 'λ', m: 'μ', n: 'ν',
    c: 'ξ', o: 'ο', p: 'π', r: 'ρ', s: 'σ', t: 'τ', u: 'υ', f: 'φ', x: 'χ', y: 'ψ', w: 'ω' };
  const wildRx = (t) => new RegExp(t.split(/\*+/).map((p) => p.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')).join('[^\\s]{0,14}'), 'g');

  const terms = [];
  for (const m of String(query).matchAll(/"([^"]+)"|\S+/g)) {
    const phrase = m[1] !== undefined;
    const t = fold(phrase ? m[1] : m[0]).replace(/\s+/g, ' ').trim();
    if (t.length < 2) continue;
    const term = { t, phrase, wild: !phrase && t.includes('*') };
    if (term.wild) term.rx = wildRx(t);
    // Other spellings, found as whole words only: split in two with a hyphen or a blank (a word of five letters
    // or more, two at least each side), or two words of letters written as one or with the other joiner.
    term.joins = [];
    const two = /^([a-z]{2,})([- ])([a-z]{2,})$/.exec(t);
    if (!term.wild && two) term.joins.push(two[1] + two[3], two[1] + (two[2] === '-' ? ' ' : '-') + two[3]);
    else if (!term.wild && /^[a-z]{5,}$/.test(t)) {
      for (let i = 2; i <= t.length - 2; i++) term.joins.push(t.slice(0, i) + '-' + t.slice(i), t.slice(0, i) + ' ' + t.slice(i));
    }
    if (/^[a-z*]+$/.test(t)) {
      const alt = fold([...t].map((c) => beta[c] || c).join(''));
      if (alt !== t) { term.alt = alt; if (term.wild) term.altRx = wildRx(alt); }
    }
    terms.push(term);
  }
  const ww = !!opts.wholeWords;
  const bounded = (s, a, b) => !isWord(s[a - 1]) && !isWord(s[b]);

  // Every accepted occurrence of one form, in order; `limit` caps how many are examined (find) or kept (marks).
  function occurrences(s, term, form, rx, examineLimit, keepLimit, whole = ww && !term.phrase) {
    const out = [];
    if (rx) {
      let from = 0, examined = 0;
      while (examined < examineLimit && out.length < keepLimit) {
        rx.lastIndex = from;
        const m = rx.exec(s);
        if (!m) break;
        examined++;
        if (m[0].length && (!ww || bounded(s, m.index, m.index + m[0].length))) out.push([m.index, m.index + m[0].length]);
        from = m.index + 1;
      }
    } else {
      for (let at = s.indexOf(form); at !== -1 && out.length < keepLimit; at = s.indexOf(form, at + 1)) {
        if (!whole || bounded(s, at, at + form.length)) out.push([at, at + form.length]);
      }
    }
    return out;
  }
  function find(s, term) {
    const first = occurrences(s, term, term.t, term.wild ? term.rx : null, 200, 1)[0];
    if (first) return first[0];
    const second = term.alt && occurrences(s, term, term.alt, term.wild ? term.altRx : null, 200, 1)[0];
    if (second) return second[0];
    for (const form of term.joins) {
      const other = occurrences(s, term, form, null, Infinity, 1, true)[0];
      if (other) return other[0];
    }
    return -1;
  }

  // Text as the reader shows it: tags removed, then each character reference decoded once.
  const named = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
  function decode(text) {
    return text.replace(/&(#\d+|#x[0-9a-f]+|[a-z]+);/gi, (whole, name) => {
      if (name[0] !== '#') return named[name.toLowerCase()] ?? whole;
      const cp = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return cp > 0 && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff) ? String.fromCodePoint(cp) : whole;
    });
  }
  function strip(html) {
    return decode(html.replace(/<span\b[^>]*\bqx-steph\b[^>]*>[\s\S]*?<\/span>/gi, '').replace(/<br\s*\/?>/gi, ' ')
      .replace(/<[^>]*>/g, '')).replace(/\s+/g, ' ').trim();
  }
  function foldWithMap(s) {
    let folded = '';
    const map = [];
    for (let i = 0; i < s.length;) {
      const ch = String.fromCodePoint(s.codePointAt(i));
      const f = fold(ch);
      for (let k = 0; k < f.length; k++) map.push(i);
      folded += f;
      i += ch.length;
    }
    return { folded, map };
  }
  // The window opens at the hit from which the most query words (a phrase counting as all its words) lie
  // within 150 characters, the earliest such hit on a tie; a wildcard's hit drops punctuation at its ends;
  // in a query of several terms, a non-phrase term under 4 letters is marked only at its first hit in reach.
  function snippet(stripped, fm) {
    const hits = terms.map((term) => {
      const forms = [[term.t, term.wild ? term.rx : null]];
      if (term.alt) forms.push([term.alt, term.wild ? term.altRx : null]);
      for (const form of term.joins) forms.push([form, null, true]);
      const list = [];
      for (const [form, rx, whole] of forms) {
        for (let [a, b] of occurrences(fm.folded, term, form, rx, Infinity, 60, whole)) {
          if (term.wild) {
            const word = /[a-z0-9\u0370-\u03ff\u1f00-\u1fff](?:.*[a-z0-9\u0370-\u03ff\u1f00-\u1fff])?/s.exec(fm.folded.slice(a, b));
            if (word) [a, b] = [a + word.index, a + word.index + word[0].length];
          }
          const last = fm.map[b - 1];
          list.push([fm.map[a], last + String.fromCodePoint(stripped.codePointAt(last)).length]);
        }
      }
      return list.sort((x, y) => x[0] - y[0]);
    });
    let anchor = 0, bestWeight = -1;
    for (const at of hits.flat().map((r) => r[0]).sort((x, y) => x - y)) {
      let weight = 0;
      hits.forEach((list, k) => { if (list.some(([a, b]) => a >= at && b <= at + 150)) weight += terms[k].t.split(' ').length; });
      if (weight > bestWeight) { anchor = at; bestWeight = weight; }
    }
    const from = Math.max(0, anchor - 70), to = Math.min(stripped.length, anchor + 150);
    const ranges = [];
    hits.forEach((list, k) => {
      const short = terms.length > 1 && !terms[k].phrase && terms[k].t.replace(/\*/g, '').length < 4;
      if (!short) ranges.push(...list);
      else {
        const own = list.find(([a, b]) => a >= anchor && b <= anchor + 150);
        if (own) ranges.push(own);
      }
    });
    ranges.sort((x, y) => x[0] - y[0]);
    const merged = [];
    for (const r of ranges) {
      const top = merged[merged.length - 1];
      if (top && r[0] <= top[1]) top[1] = Math.max(top[1], r[1]); else merged.push([...r]);
    }
    let out = from > 0 ? '…' : '', pos = from;
    for (const [a, b] of merged) {
      const s = Math.max(a, from), e = Math.min(b, to);
      if (e <= s) continue;
      out += esc(stripped.slice(pos, s)) + '<mark>' + esc(stripped.slice(s, e)) + '</mark>';
      pos = e;
    }
    return out + esc(stripped.slice(pos, to)) + (to < stripped.length ? '…' : '');
  }

  // The stripped and folded text of an entry; kept across queries when the caller gives a `memo` map (the test's
  // many queries then fold the library once), made afresh otherwise (the benchmark times a whole scan). The
  // folded text's map back to the stripped text is made again for the few entries that match.
  const memo = globalThis.__qxReferenceSearch.memo;
  function prepared(html) {
    let p = memo && memo.get(html);
    if (!p) {
      const stripped = strip(html);
      p = { stripped, folded: foldWithMap(stripped).folded };
      if (memo) memo.set(html, p);
    }
    return p;
  }

  const author = (w) => (typeof getAuthor === 'function' ? getAuthor(w) : w.author);
  let works = DIALOGUES.filter((w) => w.key && !w.hidden);
  if (opts.scope) works = works.filter((w) => w.key === opts.scope);
  else if (window.__qxCurrent) {
    const at = works.findIndex((w) => w.key === __qxCurrent.key);
    if (at > 0) works.unshift(works.splice(at, 1)[0]);
  }
  // With opts.counts, the numbers of every matching entry of each text searched, no cap applying, instead of results.
  const results = [], counts = {};
  if (!opts.scope && !opts.lang && !opts.counts) {
    for (const w of works) {
      if (results.length === 15) break;
      const hay = fold(w.en + ' ' + author(w));
      if (terms.every((t) => hay.includes(t.t))) {
        results.push({ key: w.key, transKey: w.key, lang: '', trans: '', title: w.en, author: author(w), color: w.color || '#a87800',
          ref: null, isTitle: true, snippet: '<i>' + esc(author(w)) + ' — open this work</i>' });
      }
    }
  }
  for (const w of works) {
    if (!opts.counts && results.length >= 400) break;
    const keys = [w.key, ...['b', 'c', 'd', 'e', 'f'].map((s) => w.key + '-' + s).filter((k) => TEXTS[k])];
    for (const key of keys) {
      const entries = (TEXTS[key] && TEXTS[key].entries) || [];
      let inText = 0;
      for (const [index, e] of entries.entries()) {
        if (!opts.counts && (inText === 6 || results.length >= 400)) break;
        const cands = [];
        if (typeof e.t === 'string' && e.t) cands.push([e.t, key.endsWith('-e') ? 'grc' : '']);
        if (typeof e.gr === 'string' && e.gr) cands.push([e.gr, 'grc']);
        for (const [html, lang] of cands) {
          if ((opts.lang === 'en' && lang === 'grc') || (opts.lang === 'grc' && lang !== 'grc')) continue;
          const { stripped, folded } = prepared(html);
          const firsts = terms.map((t) => find(folded, t));
          if (firsts.includes(-1)) continue;
          if (opts.counts) { (counts[key] = counts[key] || []).push(index); break; }
          const fm = foldWithMap(stripped);
          results.push({ key: w.key, transKey: key, lang, trans: key === w.key ? '' : (TEXTS[key].translator || 'variant'),
            title: w.en, author: author(w), color: w.color || '#a87800', ref: e.st != null && e.st !== '' && e.st !== '—' ? e.st : null,
            isTitle: false, snippet: snippet(stripped, fm), entry: index });
          inText++;
          break;
        }
      }
    }
  }
  return opts.counts ? counts : results;
};
