// SPDX-License-Identifier: GPL-3.0-or-later
// The Explain cards file: card sources and two small books become exactly the expected script (works in key order,
// each at its first occurrence, the longer name winning inside it, a name several cards share counting only for a card
// none of whose own names occurs anywhere); a card no work names, an ordinary word as a name, an unknown file and a card without text
// stop the build with a message naming the card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { aboutScript, cardMatcher } from '../../packer/about_cards.mjs';

const matcher = cardMatcher(fileURLToPath(new URL('../../library', import.meta.url)));

const BOOKS = [
  { key: 'b-letters', entries: [
    { sp: 'HDR', t: 'Letters' },
    { sp: 'N', t: 'Mr. <i>Adams</i> wrote to Abigail from Philadelphia.' },
    { sp: 'N', t: 'John Adams and Samuel Adams met at the Café de Paris, in the state of Massachusetts.' }] },
  { key: 'a-journal', entries: [
    { sp: 'N', t: 'The Bird Woman, Sacajawea, came with us; the state was fair, the state calm.' },
    { sp: 'N', t: 'Sah-cah-gar-we-ah led the way past Adams’s house.' }] }
];

const PERSONS = `# people
John Adams
forms: Adams | Mr. Adams
dates: 1735–1826
Second president of the United States.

Samuel Adams
forms: Adams
dates: 1722–1803
not in: a-journal
Boston organiser of resistance to Britain.

Sacagawea
forms: Sacajawea | Sah-cah-gar-we-ah | the Bird Woman
dates: about 1788–1812
Lemhi Shoshone woman who travelled with
the expedition.
`;

const PLACES = `Café de Paris
A "café" <b>in</b> the fixture.
`;

const EXPECTED = '(function(){if(!window.__qxCxRegister)return;window.__qxCxRegister("@about",{"cards":[' +
  '{"title":"John Adams","kind":"person","names":["Adams","Mr. Adams"],"dates":"1735–1826","text":"Second president of the United States.","works":[["b-letters",1,2]]},' +
  '{"title":"Samuel Adams","kind":"person","names":["Adams"],"dates":"1722–1803","text":"Boston organiser of resistance to Britain.","works":[["b-letters",2,0]],"notIn":["a-journal"]},' +
  '{"title":"Sacagawea","kind":"person","names":["Sacajawea","Sah-cah-gar-we-ah","the Bird Woman"],"dates":"about 1788–1812","text":"Lemhi Shoshone woman who travelled with the expedition.","works":[["a-journal",0,3]]},' +
  '{"title":"Café de Paris","kind":"place","names":[],"text":"A \\"café\\" <b>in</b> the fixture.","works":[["b-letters",2,0]]}' +
  ']});})();';

test('card sources and books become exactly the expected cards file', () => {
  const script = aboutScript([{ file: 'content/cards/persons.txt', source: PERSONS }, { file: 'content/cards/places.txt', source: PLACES }], BOOKS, matcher);
  assert.equal(script, EXPECTED);
});

test('what stops the build, with a message naming the card', () => {
  const cases = [
    ['persons.txt', 'Pocahontas\nforms: Matoaka\nA woman of the Powhatan.\n',
      'content/cards/persons.txt:1: no work holds any form of the card "Pocahontas" (Pocahontas, Matoaka)'],
    ['terms.txt', 'State\nA member of the union.\n',
      'content/cards/terms.txt:1: "State" (card "State") is an ordinary word: 3 of its 3 occurrences in the works (in 2) are in lower case'],
    ['persons.txt', 'Adams\nnot in: b-letters | c-missing\nA name.\n',
      'content/cards/persons.txt:1: "not in: c-missing" (card "Adams") names no work'],
    ['gods.txt', 'Manitou\nA spirit.\n', 'content/cards/gods.txt: not a card file'],
    ['places.txt', '\n\nParis\nforms: Paree\n', 'content/cards/places.txt:3: the card "Paris" has no text'],
    ['places.txt', 'Philadelphia\nA city.\n\nPhiladelphia\nThe same city.\n', 'content/cards/places.txt:4: a second place card "Philadelphia"']
  ];
  for (const [name, source, message] of cases) {
    assert.throws(() => aboutScript([{ file: 'content/cards/' + name, source }], BOOKS, matcher),
      (e) => e.message.startsWith(message), name + ': ' + message);
  }
});
