// SPDX-License-Identifier: GPL-3.0-or-later
/* The full-text search's word index (data/search/, written at pack time with this client's own stripping and
   folding): which entries may hold every term of a query, read from the vocabulary and from the postings shards
   of the words the query needs; and the entry texts of those entries, fetched in chunks when first needed (the
   first chunks of many texts in a few bundles). Candidates may be too many, never too few. */
(function (root) {
  'use strict';
  if (root.__qxFtsIndex) return;
  var core = root.__qxSearchCore;

  var BASE = 'data/search/';

  function align4(n) { return (n + 3) & ~3; }

  // The vocabulary file: the words, how many entries hold each, and where the texts' entries are numbered.
  // Postings shards are read later, only those a query needs.
  function parse(buffer) {
    var u8 = new Uint8Array(buffer), view = new DataView(buffer);
    if (u8.length < 16 || String.fromCharCode(u8[0], u8[1], u8[2], u8[3]) !== 'QXW3') return null;
    var metaLen = view.getUint32(4, true), vocabLen = view.getUint32(8, true), count = view.getUint32(12, true);
    var decoder = new TextDecoder();
    var meta = JSON.parse(decoder.decode(u8.subarray(16, 16 + metaLen)));
    var vocab = decoder.decode(u8.subarray(16 + metaLen, 16 + metaLen + vocabLen));
    var counts = new Uint32Array(buffer, align4(16 + metaLen + vocabLen), count);
    var starts = new Int32Array(count + 1);
    for (var k = 0, at = 0; k < count; k++) {
      starts[k] = at;
      at = vocab.indexOf('\n', at) + 1;
    }
    starts[count] = vocab.length;
    var texts = new Map();
    meta.texts.forEach(function (t) { texts.set(t.key, t); });
    meta.heads.forEach(function (keys, n) {
      var bundle = { n: n, texts: keys.map(function (key) { return texts.get(key); }) };
      bundle.texts.forEach(function (t) { t.bundle = bundle; });
    });
    return { total: meta.entries, firsts: Int32Array.from(meta.shards.concat([count])), texts: texts, vocab: vocab,
      starts: starts, counts: counts, shards: new Map(), places: new Map(), runs: new Map(), readShard: readShard,
      readPlaces: readPlaces };
  }

  function readShard(n) {
    return root.__qxGet(BASE + 'postings/' + n + '.bin', 'arraybuffer');
  }

  function readPlaces(n) {
    return root.__qxGet(BASE + 'positions/' + n + '.bin', 'arraybuffer');
  }

  /* ---- postings ---- */

  function shardOf(index, k) { return root.__qxU.spanAt(index.firsts, k); }

  // A postings shard (or the places shard of the same words), once: {offsets, bytes}; a failed read is tried again
  // by the next query.
  function loadShard(index, n, places) {
    var kept = places ? index.places : index.shards, p = kept.get(n);
    if (p) return p;
    p = Promise.resolve().then(function () { return places ? index.readPlaces(n) : index.readShard(n); }).then(function (buffer) {
      var words = index.firsts[n + 1] - index.firsts[n];
      var offsets = new Uint32Array(buffer, 0, words + 1);
      return { offsets: offsets, bytes: new Uint8Array(buffer, 4 * (words + 1)) };
    });
    p.catch(function () { kept.delete(n); });
    kept.set(n, p);
    return p;
  }

  // A LEB128 reader over a shard's bytes from a word's offset.
  function reader(index, k, shard) {
    var bytes = shard.bytes, at = shard.offsets[k - index.firsts[shardOf(index, k)]];
    return function () {
      var value = 0, shift = 0, b;
      do { b = bytes[at++]; value += (b & 0x7f) * Math.pow(2, shift); shift += 7; } while (b & 0x80);
      return value;
    };
  }

  function addPostings(index, k, shard, bits) {
    var next = reader(index, k, shard), n = index.counts[k], no = -1;
    for (var i = 0; i < n; i++) {
      no += next();
      bits[no] = 1;
    }
  }

  // Where a word stands in each of its entries that `bits` holds, added to `into` (entry number -> places).
  function addPlaces(index, k, shard, places, bits, into) {
    var entries = reader(index, k, shard), at = reader(index, k, places), n = index.counts[k], no = -1;
    for (var i = 0; i < n; i++) {
      no += entries();
      var count = at(), list = bits[no] ? into.get(no) || [] : null;
      for (var j = 0, place = -1; j < count; j++) {
        place += at();
        if (list) list.push(place);
      }
      if (list) into.set(no, list);
    }
  }

  // The vocabulary words holding a run of letters, and how many entries they hold at most. The packer's joined
  // spellings of hyphenated and spaced pairs are words ending in "~", left out here. A run written "=run" stands
  // for the run as a whole word (no word character either side of it in the word); ">word" for the joined
  // spelling "word~" alone; "^run" for words beginning with it, "$run" for words ending with it.
  function runInfo(index, run) {
    var known = index.runs.get(run);
    if (known) return known;
    var kind = run.charAt(0), needle = KINDS.indexOf(kind) !== -1 ? run.slice(1) : run;
    var words = [], estimate = 0, vocab = index.vocab;
    var add = function (k) { words.push(k); estimate += index.counts[k]; };
    if (kind === '>') {
      var line = wordAt(index, needle + JOINED);
      if (line !== -1) add(line);
    } else {
      for (var at = vocab.indexOf(needle); at !== -1;) {
        var k = root.__qxU.spanAt(index.starts, at), end = index.starts[k + 1] - 1;
        var fits = vocab[end - 1] !== JOINED &&
          (kind !== '=' || (!core.isWordChar(vocab[at - 1]) && !core.isWordChar(vocab[at + needle.length]))) &&
          (kind !== '^' || at === index.starts[k]) && (kind !== '$' || at + needle.length === end);
        if (fits) add(k);
        at = vocab.indexOf(needle, fits ? end + 1 : at + 1);
      }
    }
    var info = { words: words, estimate: estimate, bits: null };
    if (index.runs.size > 256) index.runs.clear();
    index.runs.set(run, info);
    return info;
  }

  var JOINED = '~', KINDS = '=>^$';

  // The number of a vocabulary word, or -1 (the words are sorted).
  function wordAt(index, word) {
    var lo = 0, hi = index.counts.length - 1, vocab = index.vocab;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1, w = vocab.slice(index.starts[mid], index.starts[mid + 1] - 1);
      if (w === word) return mid;
      if (w < word) lo = mid + 1; else hi = mid - 1;
    }
    return -1;
  }

  // Entries holding the run (its shards already read).
  function runBits(index, info, shards) {
    if (info.bits) return info.bits;
    var bits = new Uint8Array(index.total);
    info.words.forEach(function (k) { addPostings(index, k, shards.get(shardOf(index, k)), bits); });
    return (info.bits = bits);
  }

  function and(into, bits) {
    for (var i = 0; i < into.length; i++) into[i] &= bits[i];
    return into;
  }

  function or(into, bits) {
    for (var i = 0; i < into.length; i++) into[i] |= bits[i];
    return into;
  }

  /* ---- candidates ---- */

  // A form of a term (its text or its alternative reading) as the runs of letters every match must hold.
  function formRuns(form, wild) {
    var runs = [];
    (wild ? form.split(/\*+/) : [form]).forEach(function (part) { runs = runs.concat(core.wordRuns(part)); });
    return runs;
  }

  // The constraints worth reading, narrowest first: the narrowest always; one that matches more than a
  // quarter of all entries is skipped once something narrower is in, since checking the extra candidates
  // costs less than reading it (unless `every` is asked for). Parts without an estimate (no run to narrow by)
  // constrain nothing.
  function chosen(index, parts, estimateOf, every) {
    return parts.map(function (p) { return { part: p, estimate: estimateOf(p) }; })
      .filter(function (s) { return s.estimate !== null; })
      .sort(function (a, b) { return a.estimate - b.estimate; })
      .filter(function (s, n) { return every || n === 0 || s.estimate <= index.total / 4; })
      .map(function (s) { return s.part; });
  }

  // Bits of the entries meeting every chosen constraint, or null for "any entry".
  function narrowest(index, parts, estimateOf, bitsOf, every) {
    var bits = null;
    chosen(index, parts, estimateOf, every).forEach(function (part) {
      var next = bitsOf(part);
      bits = bits ? and(bits, next) : Uint8Array.from(next);
    });
    return bits;
  }

  function runEstimate(index) { return function (r) { return runInfo(index, r).estimate; }; }

  function formEstimate(index, runs) {
    return runs.length ? Math.min.apply(null, runs.map(runEstimate(index))) : null;
  }

  // A term's other spelling ("small pox" for smallpox) is held by the entries the packer gave its joined spelling
  // ("smallpox~") when that is a word of the library; else only by entries holding both parts as whole words. One
  // written as one word, as a whole word.
  function joinRuns(index, form) {
    var parts = form.split(/[- ]/), joined = parts.join('');
    if (form === joined) return ['=' + joined];
    return wordAt(index, joined) !== -1 || wordAt(index, joined + JOINED) !== -1 ? ['>' + joined] : parts.map(function (p) { return '=' + p; });
  }

  // A phrase of several words as the words it is made of, in order: the first a word ending with it and the last a
  // word beginning with it, where the phrase does not bound them, and the others whole words; null for one word.
  function phraseRuns(term) {
    var runs = term.phrase ? core.wordRuns(term.t) : [];
    if (runs.length < 2) return null;
    var t = term.t, last = runs.length - 1;
    return runs.map(function (run, n) {
      if (n === 0 && t.indexOf(run) === 0) return '$' + run;
      if (n === last && t.lastIndexOf(run) === t.length - run.length) return '^' + run;
      return '=' + run;
    });
  }

  function termForms(index, term) {
    var forms = [phraseRuns(term) || formRuns(term.t, term.wild)];
    if (term.alt) forms.push(formRuns(term.alt, term.wild));
    (term.joins || []).forEach(function (form) {
      var runs = joinRuns(index, form);
      if (!forms.some(function (f) { return f.join('\n') === runs.join('\n'); })) forms.push(runs);
    });
    return forms;
  }

  function termEstimate(index, term) {
    var sum = 0, forms = termForms(index, term);
    for (var i = 0; i < forms.length; i++) {
      var e = formEstimate(index, forms[i]);
      if (e === null) return null;
      sum += e;
    }
    return sum;
  }

  // A term matches through any of its forms; a form needs all of its runs, and a phrase its words one after another.
  function termBits(index, term, shards, places) {
    var bits = null;
    termForms(index, term).forEach(function (runs, n) {
      var b = narrowest(index, runs, runEstimate(index), function (r) { return runBits(index, runInfo(index, r), shards); });
      if (n === 0 && places && phraseRuns(term)) b = inOrder(index, runs, b, shards, places);
      bits = bits ? or(bits, b) : b;
    });
    return bits;
  }

  // The runs of a phrase whose places are read, each with its place in the phrase: those its candidates are made
  // from, when there are two at least. Never a run held by more than a quarter of all entries, whose places the
  // index leaves out.
  function placedRuns(index, runs) {
    var estimate = runEstimate(index);
    var read = chosen(index, runs.map(function (run, n) { return { run: run, offset: n }; }),
      function (r) { return estimate(r.run); });
    return read.length >= 2 ? read : [];
  }

  // Of the entries `bits` holds (a copy of them), those where the phrase's read runs stand at the places their order
  // in the phrase gives, counted from where its first run would stand.
  function inOrder(index, runs, bits, shards, places) {
    var read = placedRuns(index, runs);
    if (!read.length) return bits;
    var out = Uint8Array.from(bits);
    var at = read.map(function (r) {
      var into = new Map();
      runInfo(index, r.run).words.forEach(function (k) {
        var n = shardOf(index, k);
        addPlaces(index, k, shards.get(n), places.get(n), bits, into);
      });
      return { offset: r.offset, places: into };
    });
    for (var no = 0; no < out.length; no++) {
      if (out[no]) out[no] = phraseAt(at, no) ? 1 : 0;
    }
    return out;
  }

  function phraseAt(at, no) {
    var lead = at[0].places.get(no) || [];
    var others = at.slice(1).map(function (r) { return new Set(r.places.get(no) || []); });
    return lead.some(function (place) {
      var from = place - at[0].offset;
      return others.every(function (set, k) { return set.has(from + at[k + 1].offset); });
    });
  }

  function termsEstimate(index) { return function (t) { return termEstimate(index, t); }; }

  // The runs the candidates of these terms are made from.
  function runsRead(index, terms, every) {
    var runs = [];
    chosen(index, terms, termsEstimate(index), every).forEach(function (term) {
      termForms(index, term).forEach(function (form) { runs = runs.concat(chosen(index, form, runEstimate(index))); });
    });
    return runs;
  }

  // Whether the entries holding a term are exactly those its words give: a plain word, its other spellings all
  // held by that same word.
  function exactTerm(index, term) {
    return !term.wild && termForms(index, term).every(function (runs) {
      return runs.length === 1 && (runs[0] === term.t || runs[0] === term.alt || runs[0] === '>' + term.t);
    });
  }

  // Whether the index can say exactly which entries hold every term, when every term's words are read.
  function countable(index, terms) {
    return terms.every(function (t) { return exactTerm(index, t); });
  }

  // Promise of, for each indexed text, the sorted entry numbers (within the text) that may hold every term, and
  // whether they are exactly those that do (when every term is exact and none was left unread: `every` reads even
  // the words too common to narrow by); rejects when a postings shard cannot be read.
  function candidates(index, terms, every) {
    var wanted = new Set(), placed = new Set();
    runsRead(index, terms, every).forEach(function (r) {
      runInfo(index, r).words.forEach(function (k) { wanted.add(shardOf(index, k)); });
    });
    chosen(index, terms, termsEstimate(index), every).forEach(function (term) {
      var runs = phraseRuns(term);
      if (runs) placedRuns(index, runs).forEach(function (r) {
        runInfo(index, r.run).words.forEach(function (k) { placed.add(shardOf(index, k)); });
      });
    });
    var shards = new Map(), places = new Map();
    var reads = Array.from(wanted).map(function (n) {
      return loadShard(index, n).then(function (shard) { shards.set(n, shard); });
    }).concat(Array.from(placed).map(function (n) {
      return loadShard(index, n, true).then(function (shard) { places.set(n, shard); });
    }));
    return Promise.all(reads).then(function () {
      var bits = narrowest(index, terms, termsEstimate(index), function (t) { return termBits(index, t, shards, places); }, every);
      var known = new Map();
      var read = chosen(index, terms, termsEstimate(index), every);
      return {
        exact: read.length === terms.length && countable(index, terms),
        // Worked out once per text.
        of: function (textKey) {
          if (known.has(textKey)) return known.get(textKey);
          var text = index.texts.get(textKey), out = null;
          if (text) {
            out = [];
            for (var i = 0; i < text.n; i++) if (!bits || bits[text.first + i]) out.push(i);
          }
          known.set(textKey, out);
          return out;
        }
      };
    });
  }

  /* ---- loading ---- */

  var loading = null;

  // Loaded once; a failed load is retried by the next search, which meanwhile reads the books.
  function load() {
    if (loading) return loading;
    var p = Promise.resolve()
      .then(function () { return root.__qxGet(BASE + 'words.bin', 'arraybuffer'); })
      .then(parse)
      .catch(function (err) { console.warn('[qx] search index', err); return null; });
    loading = p.then(function (index) { if (!index) loading = null; return index; });
    return loading;
  }

  var chunks = new Map();

  function chunkOf(text, i) {
    var lo = 0, hi = text.chunks.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (text.chunks[mid] <= i) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  function chunkURL(text, c) { return BASE + encodeURIComponent(text.key) + '/' + c + '.json'; }

  function chunkData(data, text, c, url) {
    if (!data || !Array.isArray(data.t) || !Array.isArray(data.s)) throw new Error('bad search chunk ' + url);
    return { t: data.t, s: data.s, first: text.chunks[c] };
  }

  // A chunk being read is kept; one that fails is let go, so the next need reads it again.
  function keep(url, p) {
    chunks.set(url, p);
    p.catch(function () { if (chunks.get(url) === p) chunks.delete(url); });
    return p;
  }

  // One chunk of a text's entries: {t: stripped texts, s: labels, first: its first entry}; rejects when unreadable.
  function chunk(text, c) {
    var url = chunkURL(text, c);
    if (c === 0 && !chunks.has(url) && text.bundle) readPlanned(text.bundle);
    return chunks.get(url) || keep(url, root.__qxGet(url, 'text').then(function (body) {
      return chunkData(JSON.parse(body), text, c, url);
    }));
  }

  // The first chunks of a bundle's texts from its one file (each from its own file when that fails).
  function readBundle(bundle) {
    var url = BASE + 'heads/' + bundle.n + '.json';
    var read = root.__qxGet(url, 'text').then(function (body) {
      var data = JSON.parse(body);
      if (!data || !Array.isArray(data.texts) || data.texts.length !== bundle.texts.length) throw new Error('bad search bundle ' + url);
      return data.texts;
    });
    bundle.texts.forEach(function (text, k) {
      var first = chunkURL(text, 0);
      if (chunks.has(first)) return;
      keep(first, read.then(function (texts) { return chunkData(texts[k], text, 0, url); }, function () {
        chunks.delete(first);
        return chunk(text, 0);
      }));
    });
  }

  function readPlanned(bundle) {
    if (!bundle.planned) return;
    bundle.planned = false;
    readBundle(bundle);
  }

  // The chunk holding entry i of a text.
  function entryChunk(text, i) {
    return chunk(text, chunkOf(text, i));
  }

  var BUNDLE_AT = 3; // first chunks wanted from one bundle for its file to be read instead of them

  // The chunks holding the first `per` candidates of a text, in order.
  function leadingChunks(item, per) {
    var out = [];
    item.entries.slice(0, per).forEach(function (i) {
      var c = chunkOf(item.text, i);
      if (out.indexOf(c) === -1) out.push(c);
    });
    return out;
  }

  // The bundles to read: those from which several texts want their first chunk. The first text's is read on its own,
  // so that its results, the first shown, wait for no more than that.
  function bundlesWanted(list, wanted) {
    var counts = new Map(), out = [];
    list.forEach(function (item, k) {
      var b = item.text.bundle;
      if (k > 0 && b && wanted[k][0] === 0) counts.set(b, (counts.get(b) || 0) + 1);
    });
    counts.forEach(function (n, b) { if (n >= BUNDLE_AT) out.push(b); });
    return out;
  }

  // Starts fetching the chunks that hold the first `per` candidates of each text, in this order, at most 6 at a time
  // (as many as the browser reads at once from one server); first chunks from their bundles where several are wanted.
  function prefetch(list, per) {
    var wanted = list.map(function (item) { return leadingChunks(item, per); });
    var bundles = bundlesWanted(list, wanted), queue = [];
    list.forEach(function (item, k) {
      wanted[k].forEach(function (c) {
        if (c !== 0 || k === 0 || bundles.indexOf(item.text.bundle) === -1) queue.push([item.text, c]);
      });
    });
    var running = 0;
    function pump() {
      while (running < 6 && queue.length) {
        var next = queue.shift();
        if (chunks.has(chunkURL(next[0], next[1]))) continue;
        running++;
        chunk(next[0], next[1]).catch(function () {}).then(function () { running--; pump(); });
      }
    }
    pump();
    // The bundles once the first text's chunks are in (reading them alongside would hold up the first results shown),
    // or as soon as a chunk of theirs is wanted.
    bundles.forEach(function (b) { b.planned = true; });
    var first = list.length ? wanted[0].map(function (c) { return chunk(list[0].text, c).catch(function () {}); }) : [];
    Promise.all(first).then(function () { bundles.forEach(readPlanned); });
    return function stop() {
      queue.length = 0;
      bundles.forEach(function (b) { b.planned = false; });
    };
  }

  root.__qxFtsIndex = {
    load: load,
    parse: parse,
    candidates: candidates,
    countable: countable,
    entryChunk: entryChunk,
    prefetch: prefetch,
    text: function (index, key) { return index.texts.get(key) || null; }
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
