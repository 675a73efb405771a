// Writes the full-text search's files into the packed tree, from the book files the packer wrote there and with the
// client's own stripping and folding (library/search/search-core.js), so the index and the search never disagree:
//
//   node packer/search_index.mjs --library <library dir> --tree <tree dir>
//
// app/data/search/index.bin, one file read once by the first search:
//   "QXW1", then three little-endian u32: meta bytes, vocabulary bytes, word count; the meta JSON (UTF-8);
//   the vocabulary (UTF-8, the folded words sorted and each followed by "\n"); zero bytes up to a multiple of 4;
//   u32 offsets (word count + 1) into the postings; the postings: per word, the number of entries holding it and
//   then the entry numbers, each as the gap from the one before (the first from -1), all as LEB128 varints.
//   meta: {"v":1, "entries": total, "texts": [{"key", "first": number of its entry 0, "n": entries,
//   "chunks": [first entry of each chunk]}]}; entry numbers run through the texts in this order.
// app/data/search/<key>/<chunk>.json: {"t": [stripped text of each entry], "s": [its label or null]}.
// A text with a parallel-language candidate (an entry with "gr") is left out: the search reads its book.
import { readFileSync, readdirSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { gunzipSync, gzipSync, constants } from 'node:zlib';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';

const CHUNK_CHARS = 24000;

function options(argv) {
  const out = {};
  for (let i = 2; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  if (!out.library || !out.tree) throw new Error('usage: node search_index.mjs --library <dir> --tree <dir>');
  return out;
}

export function searchCore(library) {
  const sandbox = {};
  vm.runInNewContext(readFileSync(path.join(library, 'search/search-core.js'), 'utf8'), sandbox);
  return sandbox.__qxSearchCore;
}

// Every book file of the tree as the client registers it.
function readBooks(tree) {
  const dir = path.join(tree, 'app/books');
  const books = [];
  const window = { __tolvar_register_book: (key, entries) => books.push({ key, entries }) };
  for (const name of readdirSync(dir).filter((n) => n.endsWith('.js.gz')).sort()) {
    vm.runInNewContext(gunzipSync(readFileSync(path.join(dir, name))).toString('utf8'), { window });
  }
  return books.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}

// The client's folding one character at a time (as its matcher folds), each distinct character folded once.
function folder(core) {
  const seen = new Map();
  return (text) => {
    let out = '';
    for (const ch of text) {
      let f = seen.get(ch);
      if (f === undefined) seen.set(ch, (f = core.ftsFold(ch)));
      out += f;
    }
    return out;
  };
}

function varint(out, value) {
  while (value > 0x7f) { out.push((value & 0x7f) | 0x80); value >>>= 7; }
  out.push(value);
}

function gzip(bytes) {
  return gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION });
}

// The index file and the chunk files ([name under data/search/, JSON text]) for books [{key, entries}].
export function searchFiles(books, core) {
  const fold = folder(core);
  const texts = [], postings = new Map(), files = [];
  let entryNo = 0;
  for (const book of books) {
    if (book.entries.some((e) => typeof e.gr === 'string' && e.gr)) continue;
    const text = { key: book.key, first: entryNo, n: book.entries.length, chunks: [] };
    let chunk = null;
    book.entries.forEach((e, i) => {
      const stripped = typeof e.t === 'string' && e.t ? core.stripEntry(e.t) : '';
      if (!chunk || chunk.chars >= CHUNK_CHARS) {
        chunk = { t: [], s: [], chars: 0 };
        text.chunks.push(i);
        files.push([`${book.key}/${text.chunks.length - 1}.json`, chunk]);
      }
      chunk.t.push(stripped);
      chunk.s.push(e.st == null ? null : e.st);
      chunk.chars += stripped.length;
      for (const word of new Set(core.wordRuns(fold(stripped)))) {
        let list = postings.get(word);
        if (!list) postings.set(word, (list = []));
        list.push(entryNo);
      }
      entryNo++;
    });
    texts.push(text);
  }

  const words = [...postings.keys()].sort();
  const bytes = [], offsets = new Uint32Array(words.length + 1);
  words.forEach((word, k) => {
    offsets[k] = bytes.length;
    const list = postings.get(word);
    varint(bytes, list.length);
    let last = -1;
    for (const no of list) { varint(bytes, no - last); last = no; }
  });
  offsets[words.length] = bytes.length;

  const meta = Buffer.from(JSON.stringify({ v: 1, entries: entryNo, texts }));
  const vocab = Buffer.from(words.map((w) => w + '\n').join(''));
  const head = Buffer.alloc(16);
  head.write('QXW1', 0, 'latin1');
  head.writeUInt32LE(meta.length, 4);
  head.writeUInt32LE(vocab.length, 8);
  head.writeUInt32LE(words.length, 12);
  const pad = Buffer.alloc((4 - ((16 + meta.length + vocab.length) % 4)) % 4);
  const index = Buffer.concat([head, meta, vocab, pad, Buffer.from(offsets.buffer), Buffer.from(bytes)]);
  return { index, chunks: files.map(([name, chunk]) => [name, JSON.stringify({ t: chunk.t, s: chunk.s })]), words: words.length };
}

function writeSearchFiles({ library, tree }) {
  const made = searchFiles(readBooks(tree), searchCore(library));
  const out = path.join(tree, 'app/data/search');
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, 'index.bin.gz'), gzip(made.index));
  for (const [name, json] of made.chunks) {
    mkdirSync(path.dirname(path.join(out, name)), { recursive: true });
    writeFileSync(path.join(out, name + '.gz'), gzip(Buffer.from(json)));
  }
  console.log(`search index: ${made.words} words, ${made.chunks.length} chunks, index ${(made.index.length / 1048576).toFixed(1)} MB`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  try {
    writeSearchFiles(options(process.argv));
  } catch (e) {
    console.error('search_index.mjs: error: ' + (e && e.message));
    process.exit(1);
  }
}
