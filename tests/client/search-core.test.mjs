// SPDX-License-Identifier: GPL-3.0-or-later
// Search algorithms without a browser: omni scoring, query parsing, term finding, snippets, and the fast
// scan against the entry-by-entry scan on a small fixture that holds the awkward characters.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import './window-global.mjs';
import '../../library/shell/util.js';
import '../../library/search/search-core.js';
import '../../library/search/fts-index.js';
import '../../library/search/fts-engine.js';
import { searchFiles } from '../../packer/search_index.mjs';

const core = globalThis.__qxSearchCore;
const engine = globalThis.__qxFtsEngine;
const ftsIndex = globalThis.__qxFtsIndex;

// The word index and chunks the packer would write for these texts, read back as the client reads them.
function packedIndex(books) {
  const made = searchFiles(books, core);
  const own = (b) => b.buffer.slice(b.byteOffset, b.byteOffset + b.length);
  const index = ftsIndex.parse(own(made.index));
  index.readShard = (n) => Promise.resolve(own(made.shards[n]));
  index.readPlaces = (n) => Promise.resolve(own(made.places[n]));
  const chunks = new Map(made.chunks.map(([name, json]) => [name, JSON.parse(json)]));
  const chunkOf = (key) => (i) => {
    const text = index.texts.get(key);
    let c = text.chunks.length - 1;
    while (text.chunks[c] > i) c--;
    return Promise.resolve({ ...chunks.get(`${key}/${c}.json`), first: text.chunks[c] });
  };
  return { index, chunkOf };
}

function entry(title, hay) {
  return { title, hay: core.omniFold(hay ?? title) };
}

test('omni scores follow the ranking rules', () => {
  const walden = entry('Walden', 'walden henry david thoreau ');
  const common = entry('Common Sense', 'common sense thomas paine ');
  const cases = [
    [walden, 'WALDEN', 100, 'same title in another case'],
    [entry('Café Society'), 'cafe society', 100, 'accents ignored'],
    [walden, 'wal', 84, 'title begins with the query'],
    [common, 'sense', 22 + 20, 'a title word begins with the token, plus the contains bonus'],
    [walden, 'thoreau', 12, 'found in the hay only'],
    [common, 'sennse', 9, 'one letter extra in a title word'],
    [walden, 'thorau', 5, 'one letter missing in a hay word'],
    [common, 'comon', 9, 'one letter missing, five letters'],
    [entry('Moby Dick'), 'mobi', 0, 'four letters with one wrong is no near match'],
    [common, 'common sense common sense', 80, 'capped at 80'],
    [common, 'common walden', 0, 'every token must match'],
    [common, '— …', 0, 'no tokens'],
    [entry('Walden'), 'waldn', 9, 'a letter missing counts more than one in place of another'],
    [entry('Ralph Waldo Emerson'), 'waldn', 8, 'one letter in place of another'],
    [entry('Twelve Years a Slave'), 'slavery', 18, 'a title word with another ending'],
    [entry('Up from Slavery'), 'slave', 22 + 20, 'a title word beginning with the token'],
    [entry('The Mysteries of Free Masonry'), 'freemasonry', 22 + 20, 'two title words written as one'],
    [entry('W. E. B. Du Bois'), 'dubois', 22 + 20, 'a name written as one'],
    [entry('The Souls of Black Folk', 'the souls of black folk w. e. b. du bois'), 'dubois', 12, 'written as one in the hay'],
    [entry('Letters from an American Farmer', 'letters j. hector st. john de crèvecœur'), 'Crevecoeur', 12, 'ligatures folded'],
    [entry('The Constitution of the United States'), 'constitutoin', 9, 'two neighbours swapped']
  ];
  for (const [e, q, want, why] of cases) assert.equal(core.omniScore(e, q), want, why);
});

test('near match allows one edit from words of five letters', () => {
  const cases = [
    ['liberty', 'libert', true], ['liberty', 'libarty', true], ['liberty', 'liberyt', true], ['liberty', 'ilbeyrt', false],
    ['constitution', 'constitutoin', true], ['twain', 'twian', true], ['twain', 'witan', false],
    ['liberty', 'lxberty', true], ['freedom', 'fredom', true], ['frame', 'flame', true], ['fram', 'flam', false]
  ];
  for (const [w, s, want] of cases) assert.equal(core.nearMatch(w, s), want, `${w} ~ ${s}`);
});

test('query parsing: phrases, wildcards, short items and the Greek reading', () => {
  const terms = core.parseQuery('"Pursuit  of   happiness" free* Café a x* "b"');
  assert.deepEqual(terms.map((t) => [t.t, t.phrase, t.wild]), [
    ['pursuit of happiness', true, false], ['free*', false, true], ['cafe', false, false], ['x*', false, true]
  ]);
  assert.equal(terms[1].alt, 'φρεε*');
  assert.ok(terms[1].rx.test('freeholder'));
  assert.equal(terms[0].alt, undefined, 'a phrase with blanks has no Greek reading');
  assert.deepEqual(core.parseQuery('a b " "'), []);
});

test('finding a term honours whole words, phrases and the wildcard limits', () => {
  const [war] = core.parseQuery('war');
  const [phrase] = core.parseQuery('"war"');
  const [free] = core.parseQuery('free*');
  const cases = [
    ['the reward of war', war, false, 6],
    ['the reward of war', war, true, 14],
    ['the reward', war, true, -1],
    ['the reward', phrase, true, 6],
    ['a carefree freedom', free, false, 6],
    ['a carefree freedom', free, true, 11],
    ['free ranges', core.parseQuery('free*ranges')[0], false, -1],
    ['the δημοκρατία', core.parseQuery('dhmokratia')[0], false, 4]
  ];
  for (const [text, term, ww, want] of cases) assert.equal(core.findTerm(core.ftsFold(text), term, ww), want, `${term.t} in "${text}" ww=${ww}`);
  assert.equal(core.findTerm('freedomfreedomfree', core.parseQuery('free*')[0], false), 0);
  const ab = core.parseQuery('ab*')[0];
  assert.equal(core.findTerm('xab'.repeat(150) + ' ab', ab, true), 451, 'found after 150 refused matches');
  assert.equal(core.findTerm('xab'.repeat(250) + ' ab', ab, true), -1, 'at most 200 matches are examined');
});

test('snippets keep 70 characters before and 150 after the first hit, hits merged and escaped', () => {
  const before = 'b'.repeat(100), after = 'c'.repeat(200);
  const html = before + ' <i>Liberty</i>liberty &amp; <b>x</b> ' + after;
  const snip = core.matchCandidate(html, core.parseQuery('liberty'), false);
  assert.match(snip, /^…b{69} <mark>Libertyliberty<\/mark> &amp; x c+…$/);
  assert.equal(snip.replace(/<\/?mark>|…/g, '').replace(/&amp;/g, '&').length, 220);
  assert.equal(core.matchCandidate('Caf\u00e9 au lait', core.parseQuery('cafe'), false), '<mark>Café</mark> au lait');
  assert.equal(core.matchCandidate('one<br>two', core.parseQuery('"one two"'), false), '<mark>one two</mark>');
  assert.equal(core.matchCandidate('<x>', core.parseQuery('zz'), false), null);
});

test('snippets open on the cluster of query words and mark the words as searched', () => {
  const filler = (n) => 'x'.repeat(n);
  const cluster = 'Freedom early. ' + filler(300) + ' the pursuit of happiness here ' + filler(300);
  const cases = [
    // [text, query, expected marks, expected text right after the opening ellipsis (or at the start)]
    [cluster, 'pursuit happiness', ['pursuit', 'happiness'], filler(65) + ' the '],
    [cluster, '"pursuit of happiness"', ['pursuit of happiness'], filler(65) + ' the '],
    ['Of old, of course: ' + filler(200) + ' pursuit of happiness and of ' + filler(10), 'pursuit of happiness',
      ['pursuit', 'of', 'happiness'], filler(69) + ' '],
    ['The freedom, and freedom. Freeholders!', 'free*', ['freedom', 'freedom', 'Freeholders'], 'The '],
    ['Liberty, liberty', 'liberty', ['Liberty', 'liberty'], '']
  ];
  for (const [text, query, marks, opening] of cases) {
    const snip = core.matchCandidate(text, core.parseQuery(query), false);
    assert.deepEqual([...snip.matchAll(/<mark>(.*?)<\/mark>/g)].map((m) => m[1]), marks, query);
    assert.ok(snip.replace(/^…/, '').startsWith(opening), `${query}: ${snip.slice(0, 90)}`);
  }
});

test('the landing hit is the longest term where the snippet opens, wildcards without punctuation', () => {
  const text = 'Liberty first. ' + 'x'.repeat(300) + ' liberty and union, then liberty.';
  const cases = [
    [text, 'liberty', 'Liberty', 0],
    [text, 'union liberty', 'liberty', text.indexOf(' liberty and') + 1],
    ['The freedom, of all', 'free*', 'freedom', 4],
    ['Piñon nuts and piñon', 'pinon', 'Piñon', 0]
  ];
  for (const [stripped, query, words, start] of cases) {
    const hit = core.landingHit(stripped, core.parseQuery(query), false);
    assert.deepEqual([stripped.slice(hit.start, hit.end), hit.start], [words, start], query);
  }
  assert.equal(core.landingHit('anything', [], false), null);
});

test('character references are decoded once, and apostrophes and quotes fold to one form each', () => {
  const cases = [
    ['Prints &amp; manuscripts', 'Prints & manuscripts'],
    ['&amp;lt;b&amp;gt; stays text', '&lt;b&gt; stays text'],
    ['a&lt;b&gt;c &quot;q&quot; &#39;s &#x2019;t', 'a<b>c "q" \'s \u2019t'],
    ['one&nbsp;two', 'one two'],
    ['&c; and &bogus; and &#0; stay', '&c; and &bogus; and &#0; stay']
  ];
  for (const [html, want] of cases) assert.equal(core.stripEntry(html), want, html);
  assert.equal(core.matchCandidate('Prints &amp; manuscripts', core.parseQuery('prints'), false), '<mark>Prints</mark> &amp; manuscripts');
  const folds = [
    ["don't", 'They don\u2019t know', true], ['don\u2019t', "They don't know", true], ['don\u02bct', 'I don\u2018t', true],
    ['"we the people"', 'said \u201cwe the people\u201d', false], ['\u201cwe', 'said "we the people"', true]
  ];
  for (const [q, html, found] of folds) {
    assert.equal(core.matchCandidate(html, core.parseQuery(q), false) !== null, true, `${q} in ${html}`);
    if (found) assert.equal(core.omniFold(q), core.omniFold(q.replace(/[\u2018\u2019\u02bc]/g, "'").replace(/[\u201c\u201d]/g, '"')));
  }
});

test('folding spells out ligatures and drops primes and modifier letters, in the query as in the text', () => {
  const cases = [
    ['Crèvecœur', 'crevecoeur'], ['CÆSAR', 'caesar'], ['Bayou Bœuf', 'bayou boeuf'], ['Kana\u2032tĭ', 'kanati'],
    ['Łódź', 'lodz'], ['Ørsted', 'orsted'], ['STRAẞE Straße', 'strasse strasse'], ['Oyataʼgeʻronoñʼ', "oyata'geronon'"],
    ['pĭ´skŭn', 'piskun'], ['Nûñ\u2032dăye\u2032ʻlĭ', 'nundayeli']
  ];
  for (const [text, want] of cases) {
    assert.equal(core.ftsFold(text), want, `full text: ${text}`);
    assert.equal(core.omniFold(text), want, `omni: ${text}`);
    assert.equal(core.foldMap(text).folded, want, `folded with its map: ${text}`);
  }
  const fm = core.foldMap('Bœuf');
  assert.deepEqual(fm.map, [0, 1, 1, 2, 3], 'both letters of œ map back to it');
});

test('a word is found written as one, hyphenated or as two words, the other spellings as whole words', () => {
  const cases = [
    ['smallpox', 'ten had the small-pox', 12],
    ['smallpox', 'the small pox came', 4],
    ['small-pox', 'of smallpox', 3],
    ['small-pox', 'of small pox', 3],
    ['"every thing"', 'everything here', 0],
    ['"every thing"', 'every-thing here', 0],
    ['today', 'To-day, and to day', 0],
    ['tomorrow', 'not till to-morrow', 9],
    ['there', 'for the reason', -1],
    ['there', 'for the re', 4],
    ['smallpox', 'small-poxes', -1],
    ['into', 'went in to dine', -1],
    ['to-day', 'today', 0]
  ];
  for (const [q, text, want] of cases) assert.equal(core.findTerm(core.ftsFold(text), core.parseQuery(q)[0], false), want, `${q} in "${text}"`);
  assert.equal(core.matchCandidate('The small-pox and smallpox', core.parseQuery('smallpox'), false), 'The <mark>small-pox</mark> and <mark>smallpox</mark>');
});

const SAMPLE = [
  { sp: 'HDR', t: 'CHAPTER Σ ONE' },
  { sp: 'N', t: 'The pursuit of <i>Happiness</i>, and Liberty.', st: 'IV' },
  { sp: 'N', t: 'Happiness without pursuit; e\u0301te\u0301 and caf\u00e9.' },
  { sp: 'N', t: 'ΟΔΟΣ and ὁδός, a road; the carefree reward' },
  { sp: 'N', t: 'line one<br>line two of war' },
  { sp: 'N', t: '' },
  { sp: 'N', t: 'They don\u2019t say \u201cliberty\u201d; Prints &amp; manuscripts, x-ray' },
  { sp: 'N', t: 'Bayou B\u0153uf and C\u00e6sar; Kana\u2032t\u012d; the small-pox to-day, every thing for the reason' },
  { sp: 'N', t: 'Smallpox today and everything to morrow, Stra\u00dfe' },
  ...Array.from({ length: 9 }, (_, i) => ({ sp: 'N', t: `war number ${i} ${'filler '.repeat(i * 900)}`, st: '—' }))
];
const QUERIES = ['pursuit happiness', '"pursuit of happiness"', 'ete', 'cafe', 'free*', 'war', 'οδος', 'σ one',
  '"one line"', 'odos', 'nothing here', 'liberty iv', "don't", '"liberty"', 'prints & manuscripts', 'x-ray',
  'th*r', '-- war', 'f*r*r', 'the', 'boeuf', 'Bœuf', 'caesar', 'kanati', 'smallpox', 'small-pox', 'small pox', 'today',
  '"every thing"', 'everything', 'tomorrow', 'strasse', 'there', '"to day"', '"of happiness"', '"ursuit of happ"',
  '"happiness, and liberty"', '"line two"', '"one line"', '"bayou boeuf"', '"the small"', '"pox to-day"', '"don\u2019t say"',
  '"war number 3"', '"number 3 filler"', '"filler filler"', '"and liberty"', '"liberty and"', '"and caf"', 'war "number 2"'];

test('the fast scans, from entries, from the word index and from its chunks, return what the entry-by-entry scan returns', async () => {
  const ctx = { work: { key: 'sample-work', en: 'Sample', color: '#123456' }, author: 'A. Writer', textKey: 'sample-work', trans: '' };
  const { index, chunkOf } = packedIndex([{ key: 'sample-work', entries: SAMPLE }]);
  assert.ok(index.texts.get('sample-work').chunks.length > 3, 'the long entries fill several chunks');
  for (const q of QUERIES) {
    for (const wholeWords of [false, true]) {
      const terms = core.parseQuery(q), opts = { lang: '', wholeWords };
      const slow = engine.scanSlow(SAMPLE, terms, opts, 6, ctx);
      const cands = (await ftsIndex.candidates(index, terms)).of('sample-work');
      assert.deepEqual(engine.scanText(SAMPLE, terms, opts, 6, ctx), slow, `${q} ww=${wholeWords}`);
      assert.deepEqual(engine.scanEntries(SAMPLE, cands, terms, opts, 6, ctx), slow, `${q} ww=${wholeWords}, index over entries`);
      assert.deepEqual(await engine.scanChunks(chunkOf('sample-work'), cands, terms, opts, 6, ctx, () => false), slow,
        `${q} ww=${wholeWords}, index over chunks`);
    }
  }
  const war = engine.scanText(SAMPLE, core.parseQuery('war'), { lang: '', wholeWords: true }, 6, ctx);
  assert.equal(war.length, 6);
  assert.deepEqual([war[0].ref, war[1].ref], [null, null]);
});

test('the word index narrows candidates to entries holding every term, skipping words too common to help', async () => {
  const books = [
    { key: 'a-work', entries: ['the liberty bell', 'the freedom bell', 'the bell', 'liberty and freedom', 'the'].map((t) => ({ sp: 'N', t })) },
    { key: 'b-work', entries: Array.from({ length: 12 }, (_, i) => ({ sp: 'N', t: i === 5 ? 'the bells of liberty' : 'the end' })) }
  ];
  const { index } = packedIndex(books);
  const cases = [
    ['liberty', { 'a-work': [0, 3], 'b-work': [5] }],
    ['bell liberty', { 'a-work': [0], 'b-work': [5] }],
    ['lib*ty', { 'a-work': [0, 3], 'b-work': [5] }],
    ['"liberty bell"', { 'a-work': [0], 'b-work': [] }, 'a phrase needs its words one after another'],
    ['"bells of liberty"', { 'a-work': [], 'b-work': [5] }],
    ['"ells of lib"', { 'a-work': [], 'b-work': [5] }, 'the first word ending with its start, the last beginning with its end'],
    ['"bell of"', { 'a-work': [], 'b-work': [] }, 'bells does not end with bell'],
    ['"freedom bell" liberty', { 'a-work': [], 'b-work': [] }],
    ['"the liberty"', { 'a-work': [0, 3], 'b-work': [5] }, 'within a phrase too, the is not read'],
    ['the liberty', { 'a-work': [0, 3], 'b-work': [5] }, 'the matches nearly every entry and is not read'],
    ['the', { 'a-work': [0, 1, 2, 4], 'b-work': [...Array(12).keys()] }],
    ['x*', { 'a-work': [], 'b-work': [] }],
    ['** --', { 'a-work': [0, 1, 2, 3, 4], 'b-work': [...Array(12).keys()] }, 'no letters: every entry']
  ];
  for (const [q, want, why] of cases) {
    const c = await ftsIndex.candidates(index, core.parseQuery(q));
    assert.deepEqual({ 'a-work': c.of('a-work'), 'b-work': c.of('b-work') }, want, why || q);
  }
  books.push({ key: 'c-work', entries: ['the small-pox', 'smallpox', 'small pox', 'no pox', 'small poxes', 'the smallpoxes'].map((t) => ({ sp: 'N', t })) });
  const joined = packedIndex(books).index;
  const spellings = [['smallpox', { 'a-work': [], 'b-work': [], 'c-work': [0, 1, 2, 5] }, 'hyphenated and spaced spellings are in the index'],
    ['small-pox', { 'a-work': [], 'b-work': [], 'c-work': [0, 1, 2, 4, 5] }, 'both words anywhere: a superset'],
    ['smallpoxes', { 'a-work': [], 'b-work': [], 'c-work': [4, 5] }, 'small poxes, as smallpoxes is a word of the library']];
  const exact = [['liberty', true], ['smallpox', true], ['bell liberty', true], ['the liberty', false, 'the is not read'],
    ['"liberty bell"', false, 'a phrase'], ['lib*ty', false], ['tinypox', false, 'not a word of the library: its spellings as two words are checked']];
  for (const [q, want, why] of exact) assert.equal((await ftsIndex.candidates(joined, core.parseQuery(q))).exact, want, why || q);
  for (const [q, want, why] of spellings) {
    const c = await ftsIndex.candidates(joined, core.parseQuery(q));
    assert.deepEqual({ 'a-work': c.of('a-work'), 'b-work': c.of('b-work'), 'c-work': c.of('c-work') }, want, why || q);
  }
  assert.equal((await ftsIndex.candidates(index, core.parseQuery('liberty'))).of('unindexed-work'), null);
  assert.equal(ftsIndex.parse(new ArrayBuffer(20)), null);
  const broken = packedIndex(books).index;
  broken.readShard = () => Promise.reject(new Error('GET data/search/postings/0.bin 404'));
  await assert.rejects(ftsIndex.candidates(broken, core.parseQuery('liberty')), /404/);
  assert.ok(await ftsIndex.candidates(broken, core.parseQuery('--')), 'no word to read: no shard asked for');
  const unplaced = packedIndex(books).index;
  unplaced.readPlaces = () => Promise.reject(new Error('GET data/search/positions/0.bin 404'));
  await assert.rejects(ftsIndex.candidates(unplaced, core.parseQuery('"liberty bell"')), /404/);
  assert.deepEqual((await ftsIndex.candidates(unplaced, core.parseQuery('liberty bell'))).of('a-work'), [0], 'words, not a phrase: no places read');
});
