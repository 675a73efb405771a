// Reading a book file piece by piece, as it streams in: whatever the places the pieces are cut at, the work registers
// exactly what the whole file holds, the entries are told of in order a batch at a time, and a file of another shape
// is run as script once it is complete.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadClient } from './load-client.mjs';

const plain = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
const HEAD = '(function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book(';
const TAIL = ');})();';

// Entries whose text holds what a reader of JSON must not mistake for structure.
const ENTRIES = [
  { sp: 'HDR', t: 'Chapter I' },
  { sp: 'N', t: 'He said \\"no\\", then } and ] and { [ inside the text.' },
  { sp: 'N', t: 'A backslash at the end \\' },
  { sp: 'N', t: 'Two backslashes and a quote \\\\" — Ünïcode “quotes”', st: '12a' },
  { sp: 'N', t: '<img class="qx-fig" alt="A \\"picture\\"" src="data:image/webp;base64,UklGR+/=">', ref: '3' },
  { sp: 'N', t: '', extra: { list: [1, { deep: '}]' }], none: null } },
  ...Array.from({ length: 600 }, (_, i) => ({ sp: 'N', t: `Paragraph ${i}, with a comma, and a colon: here.` }))
];
const FOOTNOTES = [{ n: '1', t: 'A note with ) and ); and })();' }];

const file = (args) => HEAD + args + TAIL;
const SHAPES = [
  ['entries and notes', file(`"demo", ${JSON.stringify(ENTRIES)}, ${JSON.stringify(FOOTNOTES)}`), FOOTNOTES],
  ['no notes', file(`"demo",${JSON.stringify(ENTRIES)}`), undefined],
  ['spaced out, notes null', file(`"demo" ,\n[ ${ENTRIES.map((e) => JSON.stringify(e, null, 1)).join(' ,\n ')} ] ,\n null`), null]
];

function readInPieces(source, size) {
  const w = loadClient(['books/loader.js']);
  const registered = [];
  const told = [];
  w.__tolvar_register_book = (...args) => registered.push(plain(args));
  const book = w.__qxBookReader((key, entries) => { told.push([key, entries.length]); return false; });
  for (let at = 0; at < source.length; at += size) {
    book.add(source.slice(at, at + size));
    while (book.step()) { /* every batch that is complete */ }
  }
  book.end();
  return { registered, told };
}

for (const [shape, source, notes] of SHAPES) {
  test(`a file with ${shape} reads the same in pieces of any size`, () => {
    for (const size of [1, 2, 3, 7, 64, 1000, source.length]) {
      const { registered, told } = readInPieces(source, size);
      assert.deepEqual(registered, [['demo', ENTRIES, notes]].map(plain), `pieces of ${size}`);
      assert.equal(told.at(-1)[1], ENTRIES.length, `pieces of ${size}: every entry was told of`);
      told.forEach(([key, count], i) => {
        assert.equal(key, 'demo');
        if (i) assert.ok(count > told[i - 1][1] && count - told[i - 1][1] <= 256, `pieces of ${size}: batch ${i}`);
      });
    }
  });
}

test('a file in another shape, or one that stops making sense part-way, is run as script at the end', () => {
  const cases = [
    ['script', 'window.__tolvar_register_book("demo", [{sp: "N", t: \'single quotes\'}]);', [['demo', [{ sp: 'N', t: 'single quotes' }]]]],
    ['an expression among the entries', file('"demo", [{"sp": "N", "t": "a"}, {"sp": "N", "t": "b" + "c"}]'), [['demo', [{ sp: 'N', t: 'a' }, { sp: 'N', t: 'bc' }]]]],
    ['a tail that is not JSON', file('"demo", [{"sp": "N", "t": "a"}], [].concat([{"n": "1"}])'), [['demo', [{ sp: 'N', t: 'a' }], [{ n: '1' }]]]]
  ];
  for (const [name, source, want] of cases) {
    for (const size of [5, source.length]) assert.deepEqual(readInPieces(source, size).registered, want.map(plain), `${name}, pieces of ${size}`);
  }
  assert.throws(() => readInPieces(file('"demo", [{"sp": "N", "t": "cut short'), 9), { name: 'SyntaxError' });
});
