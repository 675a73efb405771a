// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the full-text search's files into the packed tree, from the book files the packer wrote there and with the
// client's own stripping and folding (library/search/search-core.js), so the index and the search never disagree:
//
//   node packer/search_index.mjs --library <library dir> --tree <tree dir> [--level 1-9]
//
// The books are read and their entries stripped and folded in worker threads, one book at a time each; the files are
// gzip-compressed at --level (zlib's, 9 by default) on node's thread pool.
//
// app/data/search/words.bin, read once by the first search:
//   "QXW3", then three little-endian u32: meta bytes, vocabulary bytes, word count; the meta JSON (UTF-8);
//   the vocabulary (UTF-8, the folded words sorted and each followed by "\n"); zero bytes up to a multiple of 4;
//   u32 per word: the number of entries holding it.
//   meta: {"v":3, "entries": total, "shards": [number of the first word of each postings shard], "texts": [{"key",
//   "first": number of its entry 0, "n": entries, "chunks": [first entry of each chunk]}], "heads": [[text keys]]};
//   entry numbers run through the texts in order.
// app/data/search/postings/<n>.bin, read when a query needs one of its words: the entries holding the words from
//   shards[n] up to the next shard's first: u32 offsets (one per word, plus the end) into the gaps that follow, each
//   entry number as the gap from the one before (the first from -1), as LEB128 varints. A shard holds about
//   SHARD_BYTES of gaps (a word with more has one to itself), so that a query reads little beyond the words it needs.
// app/data/search/positions/<n>.bin, read only by a phrase: for the same words as postings/<n>.bin, where in each
//   of their entries they stand: u32 offsets (one per word, plus the end) into the bytes that follow, each word's
//   entries in its postings' order, each as its number of places then each place as the gap from the one before
//   (the first from -1), as LEB128 varints; a place is the number of the word among the entry's words (wordRuns).
//   A joined spelling ("today~") has no places, nor has a word held by more than a quarter of all entries (the
//   search never narrows by those, so never reads their places): their bytes are left out.
// app/data/search/<key>/<chunk>.json: {"t": [stripped text of each entry], "s": [its label or null]}.
// app/data/search/heads/<n>.json: {"texts": [the first chunk of each text of meta.heads[n], as above]}, read instead
//   of those chunks one by one by a query that wants several of them (a query of common words wants nearly all).
//   meta.heads: the keys of the texts of each such bundle, texts in order, about HEAD_CHARS of entry text each.
// A text with a parallel-language candidate (an entry with "gr") is left out: the search reads its book.
// An entry's words include the joined spelling of each pair of words of letters written with a hyphen between them
// ("to-day" gives "today~"), and of each pair written with a blank between them whose joined spelling is a word of
// the library ("every thing" gives "everything~"), so that a search for one spelling finds the others from the
// index; the "~" keeps them apart from the words the text has.
import { readFileSync, readdirSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { gunzipSync, gzip } from 'node:zlib';
import path from 'node:path';
import { promisify } from 'node:util';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

const JOINED = '~';
const CHUNK_CHARS = 24000, SHARD_BYTES = 16384, HEAD_CHARS = 200000;

function options(argv) {
  const out = {};
  for (let i = 2; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  out.level = out.level === undefined ? 9 : Number(out.level);
  if (!out.library || !out.tree || !(out.level >= 1 && out.level <= 9)) {
    throw new Error('usage: node search_index.mjs --library <dir> --tree <dir> [--level 1-9]');
  }
  return out;
}

export function searchCore(library) {
  const sandbox = {};
  vm.runInNewContext(readFileSync(path.join(library, 'search/search-core.js'), 'utf8'), sandbox);
  return sandbox.__qxSearchCore;
}

// The works' book files of the tree; the Explain cards file (cx-about.js) beside them is no work.
export function bookFiles(tree) {
  const dir = path.join(tree, 'app/books');
  return readdirSync(dir).filter((n) => n.endsWith('.js.gz') && n !== 'cx-about.js.gz').sort().map((n) => path.join(dir, n));
}

// A book file's text without its pictures' base64 data, cut from the bytes before they are decoded: the entries'
// tags are stripped anyway, and the pictures are most of the bytes.
function withoutPictureData(bytes) {
  const marker = Buffer.from(';base64,'), kept = [];
  let from = 0;
  for (let at = bytes.indexOf(marker, from); at !== -1; at = bytes.indexOf(marker, from)) {
    kept.push(bytes.subarray(from, at + marker.length));
    from = at + marker.length;
    while (from < bytes.length && isBase64(bytes[from])) from++;
  }
  kept.push(bytes.subarray(from));
  return Buffer.concat(kept).toString('utf8');
}

function isBase64(byte) {
  return (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a) || (byte >= 0x30 && byte <= 0x39) ||
    byte === 0x2b || byte === 0x2f || byte === 0x3d;
}

// A book file of the tree as the client registers it: {key, entries}.
export function readBook(file) {
  let book = null;
  const window = { __tolvar_register_book: (key, entries) => { book = { key, entries }; } };
  vm.runInNewContext(withoutPictureData(gunzipSync(readFileSync(file))), { window });
  if (!book) throw new Error(`${file} registers no book`);
  return book;
}

// What the index needs of one book: each entry's stripped text, its label and its words; null for a text with a
// parallel-language candidate (an entry with "gr"), which the search reads from its book.
export function bookIndexPart(book, core) {
  if (book.entries.some((e) => typeof e.gr === 'string' && e.gr)) return null;
  return {
    key: book.key,
    entries: book.entries.map((e) => {
      const stripped = typeof e.t === 'string' && e.t ? core.stripEntry(e.t) : '';
      const folded = core.foldMap(stripped).folded, pairs = joinedPairs(folded);
      const places = new Map();
      core.wordRuns(folded).forEach((w, at) => {
        if (!places.has(w)) places.set(w, []);
        places.get(w).push(at);
      });
      const words = new Set(places.keys());
      pairs.hyphened.forEach((w) => words.add(w + JOINED));
      return { t: stripped, s: e.st == null ? null : e.st, words: [...words], places, spaced: pairs.spaced };
    }),
  };
}

// The pairs of words of letters (two at least each, as the search's other spellings have them; whole words as the
// search bounds them) with one hyphen or one blank between them, each pair joined.
const PAIRED = /(?<![a-z0-9\u0370-\u03ff\u1f00-\u1fff])(?=([a-z]{2,})([- ])([a-z]{2,})(?![a-z0-9\u0370-\u03ff\u1f00-\u1fff]))/g;
function joinedPairs(folded) {
  const hyphened = new Set(), spaced = new Set();
  for (const m of folded.matchAll(PAIRED)) (m[2] === '-' ? hyphened : spaced).add(m[1] + m[3]);
  return { hyphened: [...hyphened], spaced: [...spaced] };
}

// Gives each entry the joined spellings of its blank-separated pairs that are words of the library, then drops the
// rest.
function addSpacedJoins(parts) {
  const known = new Set();
  for (const book of parts) if (book) for (const e of book.entries) for (const w of e.words) known.add(w.replace(JOINED, ''));
  for (const book of parts) {
    if (!book) continue;
    for (const e of book.entries) {
      for (const w of e.spaced) if (known.has(w) && !e.words.includes(w + JOINED)) e.words.push(w + JOINED);
      delete e.spaced;
    }
  }
  return parts;
}

// The index parts of every book file, made by workers that take the next book as they finish one; in key order.
async function readIndexParts(tree, library) {
  const files = bookFiles(tree), parts = new Array(files.length);
  let next = 0;
  const workers = Array.from({ length: Math.min(availableParallelism(), files.length) }, () =>
    new Promise((resolve, reject) => {
      const worker = new Worker(new URL(import.meta.url), { workerData: { library } });
      const give = () => worker.postMessage(next < files.length ? { at: next, file: files[next++] } : null);
      worker.on('message', ({ at, part }) => { parts[at] = part; give(); });
      worker.on('error', reject);
      worker.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`a search worker stopped (${code})`))));
      give();
    }));
  await Promise.all(workers);
  return parts.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)).map((p) => p.part);
}

function serveIndexParts({ library }) {
  const core = searchCore(library);
  parentPort.on('message', (job) => {
    if (!job) return parentPort.close();
    const book = readBook(job.file);
    parentPort.postMessage({ at: job.at, part: { key: book.key, part: bookIndexPart(book, core) } });
  });
}

function varint(out, value) {
  while (value > 0x7f) { out.push((value & 0x7f) | 0x80); value >>>= 7; }
  out.push(value);
}

// A word's entry numbers as LEB128 gaps.
function gaps(list) {
  const bytes = [];
  let last = -1;
  for (const no of list) { varint(bytes, no - last); last = no; }
  return bytes;
}

// A word's places in each of its entries, as varints: the count, then the gaps.
function placeBytes(lists) {
  const bytes = [];
  for (const list of lists) {
    varint(bytes, list.length);
    gaps(list).forEach((b) => bytes.push(b));
  }
  return bytes;
}

// Words' bytes from `first` up to `end`, behind their offsets.
function shardOf(wordBytes, first, end) {
  const offsets = new Uint32Array(end - first + 1);
  for (let k = first; k < end; k++) offsets[k - first + 1] = offsets[k - first] + wordBytes[k].length;
  return Buffer.concat([Buffer.from(offsets.buffer), Buffer.from(wordBytes.slice(first, end).flat())]);
}

// The words' gaps (in word order) cut into shards of about SHARD_BYTES, and their places in shards of the same words:
// {shards: [bytes], places: [bytes], firsts: [first word]}.
function postingShards(wordGaps, wordPlaces) {
  const shards = [], places = [], firsts = [];
  for (let first = 0; first < wordGaps.length;) {
    let end = first + 1, size = wordGaps[first].length;
    while (end < wordGaps.length && size + wordGaps[end].length <= SHARD_BYTES) size += wordGaps[end++].length;
    shards.push(shardOf(wordGaps, first, end));
    places.push(shardOf(wordPlaces, first, end));
    firsts.push(first);
    first = end;
  }
  return { shards, places, firsts };
}

// The texts in bundles of about HEAD_CHARS of their first chunks: [[{key, head: its first chunk}]].
function headBundles(texts, files) {
  const bundles = [];
  let chars = Infinity;
  for (const text of texts) {
    const head = files.get(`${text.key}/0.json`);
    if (!head) continue;
    if (chars >= HEAD_CHARS) { bundles.push([]); chars = 0; }
    bundles.at(-1).push({ key: text.key, head });
    chars += head.chars;
  }
  return bundles;
}

// The index file and the chunk files ([name under data/search/, JSON text]) for books [{key, entries}].
export function searchFiles(books, core) {
  return indexFiles(books.map((book) => bookIndexPart(book, core)));
}

// The same from the books' index parts, in key order.
function indexFiles(parts) {
  addSpacedJoins(parts);
  const texts = [], postings = new Map(), placesOf = new Map(), files = [];
  let entryNo = 0;
  for (const book of parts) {
    if (!book) continue;
    const text = { key: book.key, first: entryNo, n: book.entries.length, chunks: [] };
    let chunk = null;
    book.entries.forEach((e, i) => {
      if (!chunk || chunk.chars >= CHUNK_CHARS) {
        chunk = { t: [], s: [], chars: 0 };
        text.chunks.push(i);
        files.push([`${book.key}/${text.chunks.length - 1}.json`, chunk]);
      }
      chunk.t.push(e.t);
      chunk.s.push(e.s);
      chunk.chars += e.t.length;
      for (const word of e.words) {
        let list = postings.get(word);
        if (!list) postings.set(word, (list = []));
        list.push(entryNo);
        let places = placesOf.get(word);
        if (!places) placesOf.set(word, (places = []));
        places.push(e.places.get(word) || []);
      }
      entryNo++;
    });
    texts.push(text);
  }

  const words = [...postings.keys()].sort();
  const counts = new Uint32Array(words.map((w) => postings.get(w).length));
  const placed = (w) => !w.endsWith(JOINED) && postings.get(w).length <= entryNo / 4;
  const { shards, places, firsts } = postingShards(words.map((w) => gaps(postings.get(w))),
    words.map((w) => (placed(w) ? placeBytes(placesOf.get(w)) : [])));

  const heads = headBundles(texts, new Map(files));
  const meta = Buffer.from(JSON.stringify({ v: 3, entries: entryNo, shards: firsts, texts, heads: heads.map((b) => b.map((t) => t.key)) }));
  const vocab = Buffer.from(words.map((w) => w + '\n').join(''));
  const head = Buffer.alloc(16);
  head.write('QXW3', 0, 'latin1');
  head.writeUInt32LE(meta.length, 4);
  head.writeUInt32LE(vocab.length, 8);
  head.writeUInt32LE(words.length, 12);
  const pad = Buffer.alloc((4 - ((16 + meta.length + vocab.length) % 4)) % 4);
  const index = Buffer.concat([head, meta, vocab, pad, Buffer.from(counts.buffer)]);
  const json = (chunk) => ({ t: chunk.t, s: chunk.s });
  return {
    index, shards, places, words: words.length,
    chunks: files.map(([name, chunk]) => [name, JSON.stringify(json(chunk))])
      .concat(heads.map((b, n) => [`heads/${n}.json`, JSON.stringify({ texts: b.map((t) => json(t.head)) })]))
  };
}

async function writeSearchFiles({ library, tree, level }) {
  const made = indexFiles(await readIndexParts(tree, library));
  const out = path.join(tree, 'app/data/search');
  const files = [['words.bin', made.index], ...made.shards.map((shard, n) => [`postings/${n}.bin`, shard]),
    ...made.places.map((shard, n) => [`positions/${n}.bin`, shard]),
    ...made.chunks.map(([name, json]) => [name, Buffer.from(json)])];
  const packed = await Promise.all(files.map(([, bytes]) => promisify(gzip)(bytes, { level })));
  rmSync(out, { recursive: true, force: true });
  files.forEach(([name], k) => {
    mkdirSync(path.dirname(path.join(out, name)), { recursive: true });
    writeFileSync(path.join(out, name + '.gz'), packed[k]);
  });
  const mb = (list) => (list.reduce((sum, bytes) => sum + bytes.length, 0) / 1048576).toFixed(1);
  console.log(`search index: ${made.words} words (${(made.index.length / 1048576).toFixed(1)} MB), postings in ` +
    `${made.shards.length} shards (${mb(made.shards)} MB), places ${mb(made.places)} MB, ${made.chunks.length} files of entry text`);
}

if (!isMainThread) {
  serveIndexParts(workerData);
} else if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  writeSearchFiles(options(process.argv)).catch((e) => {
    console.error('search_index.mjs: error: ' + (e && e.message));
    process.exit(1);
  });
}
