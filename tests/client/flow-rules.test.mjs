// SPDX-License-Identifier: GPL-3.0-or-later
// The verse judgement and the paragraph-joining rule on small fixtures of entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import '../../library/reader/flow-rules.js';

const R = globalThis.__qxFlowRules;
const N = (t, st) => (st === undefined ? { sp: 'N', t } : { sp: 'N', t, st });

test('joining: a piece ending mid-sentence flows into a piece opening in lower case', () => {
  const a25 = 'abcdefghij klmnopqrst uvw'; // 25 characters, ends with a letter
  assert.equal(a25.length, 25);
  const cases = [
    [N(a25), N('and so on.'), true, '25 characters'],
    [N(a25.slice(1)), N('and so on.'), false, '24 characters are never joined'],
    [N(a25 + '.'), N('and so on.'), false, 'the first ends with a full stop'],
    [N(a25), N('And so on.'), false, 'the second opens with a capital'],
    [N(a25 + ','), N('“and so on.”'), true, 'a comma, then an opening quote before the lower case'],
    [N(a25 + ' —'), N('(or so) it went'), true, 'a dash, then an opening parenthesis'],
    [N(a25 + '¹²'), N('and so on.'), true, 'judged by the text before superscript note digits'],
    [N(a25 + '.³'), N('and so on.'), false, 'a full stop before the note digits'],
    [N(a25 + ' 1776'), N('was the year.'), true, 'trailing digits are set aside too'],
    [N('<i>' + a25 + '</i>'), N('<i>and</i> so on.'), true, 'markup is not text'],
    [N(a25 + ' &amp;'), N('and so on.'), false, 'an ampersand is not a letter'],
    [N(a25 + ' <img class="qx-fig" alt="x" src="a.webp">'), N('and so on.'), false, 'a picture inside the first'],
    [N(a25), N('and <table><tr><td>1</td></tr></table>'), false, 'a table inside the second'],
    [N(a25 + ' Dear Sir,'), N('your friend and servant,<br>Th: Jefferson.'), false, 'a closing set as lines'],
    [N('The names of the hirelings, in the boat—<br>in Perogue'), N('bow men<br>Pieter Crousatt'), false, 'rows of a list'],
    [{ sp: 'HDR', t: a25 }, N('and so on.'), false, 'a header is no text block'],
    [N(a25), N(''), false, 'an empty second piece'],
    [N(a25), N('ärger and more'), true, 'a lower-case accented letter'],
    [N(a25), N('éa'), true, 'é is in the lower-case range']
  ];
  for (const [p, b, want, why] of cases) assert.equal(R.joinable(p, b, false), want, why);
});

test('joining: a picture entry between two pieces keeps them apart, and runs chain', () => {
  const a = 'the river bends to the west and then';
  const entries = [N(a), { sp: 'IMG', src: 'x.webp', caption: 'A bend' }, N('turns north again')];
  assert.deepEqual(R.continuations(entries, true), [false, false, false]);
  const run = [N(a), N('it turns north and the current'), N('grows swift near the falls'), N('Then we camped.')];
  assert.deepEqual(R.continuations(run, true), [false, true, true, false]);
});

test('joining: a work that keeps its paragraphs is never joined, though its entries open in lower case', () => {
  // Clark's entries, each a paragraph of the journal, written without capitals or full stops.
  const entries = [N('&amp; wished us to take pity on them, the wanted Powder Ball &amp; a little milk'),
    N('last night the Indians Danced untill late in their dances we gave them Som knives'),
    N('made by the waves brakeing on the rockey Shores (as I Suppose) may be heard distictly'),
    N('we made 34 miles to day as Computed')];
  assert.deepEqual(R.continuations(entries, false), [false, true, true, true], 'the rule alone would run them together');
  assert.deepEqual(R.continuations(entries, false, true), [false, false, false, false]);
});

test('joining: dialogue pieces join only under the same speaker', () => {
  const a = 'I will say no more of that, only that';
  assert.equal(R.joinable({ sp: 'SO', t: a }, { sp: 'SO', t: 'we went on' }, false), true);
  assert.equal(R.joinable({ sp: 'SO', t: a }, { sp: 'GL', t: 'we went on' }, false), false);
  assert.equal(R.joinable({ sp: 'SO', t: a }, N('we went on'), false), false);
});

function verseWork(count, label) {
  const lines = ['Sing, muse, the wrath', 'that brought a thousand woes', 'upon the ships and men', 'and sent them down'];
  return Array.from({ length: count }, (_, i) => N(lines[i % lines.length], label ? label(i) : undefined));
}

test('verse judgement: short lower-case lines are verse; prose, few blocks and dialogue forms are not', () => {
  assert.equal(R.judgeVerse(verseWork(11), {}), null, 'fewer than 12 text blocks: not judged');
  assert.deepEqual(R.judgeVerse(verseWork(12), {}), { verse: true, dense: false });
  const prose = Array.from({ length: 30 }, (_, i) => N(`Paragraph ${i} of plain prose. `.repeat(12)));
  assert.equal(R.judgeVerse(prose, {}).verse, false);
  assert.equal(R.judgeVerse(verseWork(30), { form: 'DIALOGUE' }).verse, false);
  // Capitalised short open lines: verse by the second test (median under 75, nearly all short, many open).
  const capitals = Array.from({ length: 20 }, (_, i) => N(i % 3 ? `Upon the hill the shadows fall` : 'And night is here.'));
  assert.equal(R.judgeVerse(capitals, { form: 'POETRY' }).verse, true);
  const headed = [{ sp: 'HDR', t: 'Book One' }, ...verseWork(40)];
  assert.equal(R.judgeVerse(headed, {}).verse, true, 'headers are not text blocks');
});

test('verse numbering: dense markers show 1 and every fifth line; a dotted value shows its line', () => {
  const dense = verseWork(20, (i) => String(i + 1));
  assert.equal(R.judgeVerse(dense, {}).dense, true);
  const quiet = Array.from({ length: 16 }, (_, i) => String(i + 1)).filter((v) => R.quietLine(R.lineLabel(v)));
  assert.deepEqual(quiet, ['2', '3', '4', '6', '7', '8', '9', '11', '12', '13', '14', '16']);
  assert.equal(R.lineLabel('2.15'), '15');
  assert.equal(R.lineLabel('.5'), '.5', 'a full stop first is not a book number');
  assert.equal(R.quietLine('IV'), false, 'only numbers go quiet');
  assert.equal(R.judgeVerse(verseWork(20, (i) => (i % 5 === 0 ? String(i + 1) : undefined)), {}).dense, false);
});
