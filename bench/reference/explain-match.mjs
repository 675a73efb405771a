// SPDX-License-Identifier: GPL-3.0-or-later
// Explain cards: the time to find the cards named in an 8,000-character selection (the most the panel passes), with
// the client's matcher over the packed cards file, beside the time to index the cards once; and the file's size.
//
//   node bench/reference/explain-match.mjs [build dir]
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { cardMatcher } from '../../packer/about_cards.mjs';
import { readBook } from '../../packer/search_index.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.argv[2] || path.join(REPO, 'build'));
const BOOKS = path.join(BUILD, 'assets/app/books');
const { core, match } = cardMatcher(path.join(REPO, 'library'));

const packed = readFileSync(path.join(BOOKS, 'cx-about.js.gz'));
let data = null;
new Function('window', gunzipSync(packed).toString('utf8'))({ __qxCxRegister: (name, d) => { data = d; } });
const names = data.cards.map((c) => [c.title, ...c.names]);

// Selections of 8,000 characters from works dense with names, as the panel receives them.
const selections = ['personal-memoirs-of-grant', 'journals-of-lewis-and-clark', 'jefferson-memoir-and-letters-1']
  .map((key) => readBook(path.join(BOOKS, key + '.js.gz')).entries.slice(200).map((e) => core.stripEntry(e.t || '')).join('\n').slice(0, 8000));

function median(fn, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return times.sort((a, b) => a - b)[Math.floor(runs / 2)];
}

const index = match.compile(names);
console.log(`cards ${data.cards.length}, names ${names.flat().length}; file ${(gunzipSync(packed).length / 1024).toFixed(0)} KB, gzip ${(packed.length / 1024).toFixed(1)} KB (target under 250 KB)`);
console.log(`index the cards once: median ${median(() => match.compile(names), 50).toFixed(2)} ms`);
for (const [i, text] of selections.entries()) {
  const found = match.scan(index, text).length;
  console.log(`match 8,000 characters (${['Grant', 'Lewis and Clark', 'Jefferson'][i]}, ${found} names): median ${median(() => match.scan(index, text), 200).toFixed(2)} ms (target under 20 ms)`);
}
