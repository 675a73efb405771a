// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the Explain panel's cards file, app/books/cx-about.js.gz, from the card sources under content/cards/ and the
// book files the packer wrote, matching names with the client's own matcher (library/reference/card-match.js):
//
//   node packer/about_cards.mjs --library <library dir> --cards <cards dir> --tree <tree dir> [--level 1-9]
//
// The file is a book-file-style script, (function(){…window.__qxCxRegister("@about",{"cards":[…]});})();, each card
// {"title", "kind", "names": [its other forms], "dates" (when it has them), "text", "works": [[work key, entry index,
// form]], "notIn": [work keys] (when it has them)}: the works its names occur in, in key order, each with the entry of the first occurrence and which form
// occurs there (0 the title, n the n-th of names). A name that several cards share ("Adams") counts only for a card
// none of whose own names occurs anywhere. A card none of whose names occurs in any work, and a name that the works
// mostly print in lower case (an ordinary word), stop the build.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';
import { readBook, bookFiles } from './search_index.mjs';

// The card files and the kind each one's cards are.
export const KINDS = {
  'persons.txt': 'person',
  'peoples.txt': 'people or nation',
  'places.txt': 'place',
  'events.txt': 'event',
  'works.txt': 'document or work',
  'terms.txt': 'term',
};

// A name is an ordinary word when at least this many of its occurrences, and this share of them, are in lower case,
// in more than one work (one work may print a name in lower case throughout: the journals' "mandans").
const LOWER_COUNT = 3, LOWER_SHARE = 0.25;

function options(argv) {
  const out = {};
  for (let i = 2; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  out.level = out.level === undefined ? 9 : Number(out.level);
  if (!out.library || !out.cards || !out.tree || !(out.level >= 1 && out.level <= 9)) {
    throw new Error('usage: node about_cards.mjs --library <dir> --cards <dir> --tree <dir> [--level 1-9]');
  }
  return out;
}

// The search core and the card matcher, loaded as the client loads them.
export function cardMatcher(library) {
  const sandbox = {};
  vm.createContext(sandbox);
  for (const file of ['search/search-core.js', 'reference/card-match.js']) {
    vm.runInContext(readFileSync(path.join(library, file), 'utf8'), sandbox);
  }
  return { core: sandbox.__qxSearchCore, match: sandbox.__qxCardMatch };
}

// The cards of one card file: blocks parted by blank lines; a block's first line is the card's title, then optional
// "forms: a | b", "dates: …" and "not in: key | key" lines (works whose same name is someone or something else), then
// its text. Lines starting with "#" are comments.
export function parseCards(source, file) {
  const kind = KINDS[path.basename(file)];
  if (!kind) throw new Error(`${file}: not a card file (the card files are ${Object.keys(KINDS).join(', ')})`);
  const cards = [];
  const lines = source.split('\n').map((l) => l.trimEnd());
  for (let i = 0; i < lines.length;) {
    if (!lines[i] || lines[i].startsWith('#')) { i++; continue; }
    const line = i + 1, block = [];
    while (i < lines.length && lines[i]) { if (!lines[i].startsWith('#')) block.push(lines[i]); i++; }
    const card = { title: block[0], kind, names: [], dates: '', notIn: [], text: '', at: `${file}:${line}` };
    let k = 1;
    for (; k < block.length; k++) {
      const field = /^(forms|dates|not in): (.+)$/.exec(block[k]);
      if (!field) break;
      const list = field[2].split('|').map((n) => n.trim()).filter(Boolean);
      if (field[1] === 'forms') card.names = list;
      else if (field[1] === 'not in') card.notIn = list;
      else card.dates = field[2].trim();
    }
    card.text = block.slice(k).join(' ').trim();
    if (!card.text) throw new Error(`${card.at}: the card "${card.title}" has no text`);
    cards.push(card);
  }
  return cards;
}

// Every card's occurrences over the books: for each card, per work key, the first occurrence by one of its own
// names and the first by a shared one; for each form, how often it occurs and how often in lower case.
function occurrences(cards, books, { core, match }) {
  const index = match.compile(cards.map((c) => [c.title, ...c.names]));
  const found = cards.map(() => new Map());
  const counts = cards.map((c) => c.names.concat(c.title).map(() => ({ all: 0, lower: 0, lowerIn: new Set() })));
  for (const book of books) {
    book.entries.forEach((entry, no) => {
      if (typeof entry.t !== 'string' || !entry.t) return;
      const text = core.stripEntry(entry.t);
      const fm = core.foldMap(text);
      for (const hit of match.scanFolded(index, fm.folded.replace(/\s/g, ' '))) {
        const source = text.slice(fm.map[hit.at], fm.map[hit.end - 1] + 1);
        const lower = source === source.toLowerCase();
        const shared = hit.hits.length > 1;
        for (const { card, form } of hit.hits) {
          if (cards[card].notIn.includes(book.key)) continue;
          counts[card][form].all++;
          if (lower) { counts[card][form].lower++; counts[card][form].lowerIn.add(book.key); }
          const seen = found[card].get(book.key) || {};
          const slot = shared ? 'shared' : 'own';
          if (!seen[slot]) seen[slot] = [book.key, no, form];
          found[card].set(book.key, seen);
        }
      }
    });
  }
  return { found, counts };
}

// The card data for the cards file, with each card's works; fails on a card found nowhere or an ordinary word,
// naming every such card at once.
export function cardData(cards, books, matcher) {
  const { found, counts } = occurrences(cards, books, matcher);
  const faults = [];
  const fail = (message) => faults.push(message);
  const keys = new Set(books.map((b) => b.key));
  const out = cards.map((card, c) => {
    for (const key of card.notIn) if (!keys.has(key)) fail(`${card.at}: "not in: ${key}" (card "${card.title}") names no work`);
    const forms = [card.title, ...card.names];
    forms.forEach((form, f) => {
      const { all, lower, lowerIn } = counts[c][f];
      if (lower >= LOWER_COUNT && lower >= all * LOWER_SHARE && lowerIn.size > 1) {
        fail(`${card.at}: "${form}" (card "${card.title}") is an ordinary word: ${lower} of its ${all} occurrences in the works (in ${lowerIn.size}) are in lower case`);
      }
    });
    const seen = [...found[c].values()];
    const own = seen.filter((s) => s.own).map((s) => s.own);
    const works = (own.length ? own : seen.map((s) => s.shared)).sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    if (!works.length) fail(`${card.at}: no work holds any form of the card "${card.title}" (${forms.join(', ')})`);
    const data = { title: card.title, kind: card.kind, names: card.names };
    if (card.dates) data.dates = card.dates;
    data.text = card.text;
    data.works = works;
    if (card.notIn.length) data.notIn = card.notIn;
    return data;
  });
  if (faults.length) throw new Error(faults.join('\n'));
  return { cards: out };
}

// The cards file's text for the card files [{file, source}] over the books [{key, entries}].
export function aboutScript(files, books, matcher) {
  const cards = files.flatMap(({ file, source }) => parseCards(source, file));
  const titles = new Set();
  for (const card of cards) {
    const key = `${card.kind}\n${card.title}`;
    if (titles.has(key)) throw new Error(`${card.at}: a second ${card.kind} card "${card.title}"`);
    titles.add(key);
  }
  return '(function(){if(!window.__qxCxRegister)return;window.__qxCxRegister("@about",' +
    JSON.stringify(cardData(cards, books, matcher)) + ');})();';
}

function writeAboutFile({ library, cards, tree, level }) {
  const files = readdirSync(cards).filter((n) => n.endsWith('.txt')).sort()
    .map((n) => ({ file: path.posix.join('content/cards', n), source: readFileSync(path.join(cards, n), 'utf8') }));
  const books = bookFiles(tree).map(readBook);
  const script = aboutScript(files, books, cardMatcher(library));
  const packed = gzipSync(Buffer.from(script), { level });
  writeFileSync(path.join(tree, 'app/books/cx-about.js.gz'), packed);
  const count = (script.match(/"kind":/g) || []).length;
  console.log(`explain cards: ${count} cards, ${(script.length / 1024).toFixed(0)} KB (${(packed.length / 1024).toFixed(0)} KB compressed)`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  try {
    writeAboutFile(options(process.argv));
  } catch (e) {
    console.error('about_cards.mjs: error: ' + (e && e.message));
    process.exit(1);
  }
}

