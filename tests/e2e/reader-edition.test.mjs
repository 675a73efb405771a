// SPDX-License-Identifier: GPL-3.0-or-later
// Places of the real books where a transcription's apparatus, a heading set as a paragraph, a dedication or a
// keyboard slip was put right by the importer, read in the reader as the reader shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { openWork } from './reader-fixture.mjs';

const lib = useLibrary();

// [work, what the text holds, what it no longer holds]
const MENDED = [
  ['twenty-years-at-hull-house', 'Our very first Christmas at Hull-House', /Celebration of\s*Women Writers|Flo Carrierre|Hull- House/],
  ['zuni-folk-tales', 'It is all finished.', /amended to|Archaic and variant spelling/],
  ['the-federalist-papers', 'I have now gone through the examination of such of the powers', /\(E1\)|Two versions of th/],
  ['narrative-of-frederick-douglass', 'I was born in Tuckahoe', /born in slavery as Frederick Augustus/],
  ['american-indian-stories', 'I looked up into my mother’s face', /Dear Zitkala-Sa|This Book should be in every home|HELEN KELLER/],
  ['narrative-of-frederick-douglass', 'a d——d b——h', /b—-h/],
  ['my-bondage-and-my-freedom', 'a <i>“thing”</i>', /a“/]
];

// The text the work's entries and notes hold, read from the loaded book.
function bookText(page, key) {
  return page.evaluate(async (k) => {
    await loadBook(k);
    const t = TEXTS[k];
    return t.entries.map((e) => e.t).concat(t.footnotes.map((f) => f.t)).join('\n');
  }, key);
}

test('the apparatus of the transcriptions and the keyboard slips are gone from the books', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  for (const [key, kept, gone] of MENDED) {
    const text = await bookText(page, key);
    assert.doesNotMatch(text, gone, key);
    assert.ok(text.includes(kept), `${key} holds “${kept}”`);
  }
  assert.deepEqual(lib.errors(page), []);
});

test('the Federalist gives the other edition’s paragraph as a note of the one it follows', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  const note = await page.evaluate(async () => {
    await loadBook('the-federalist-papers');
    const t = TEXTS['the-federalist-papers'];
    const entry = t.entries.find((e) => e.t.startsWith('I have now gone through the examination of such of the powers'));
    const mark = /([⁰¹²³⁴⁵⁶⁷⁸⁹]+)$/.exec(entry.t)[1];
    const n = [...mark].map((c) => '⁰¹²³⁴⁵⁶⁷⁸⁹'.indexOf(c)).join('');
    return t.footnotes.find((f) => String(f.n) === n).t;
  });
  assert.match(note, /^Other editions give this paragraph as: “I have now gone through the examination of those powers/);
});

// [work, heading text the contents list now holds]
const HEADINGS = [
  ['personal-memoirs-of-grant', 'Chapter XXIII'],
  ['personal-memoirs-of-grant', 'Chapter XVIII: Appointed Colonel of the 21st Illinois'],
  ['the-american-crisis', 'The Crisis Extraordinary: On the Subject of Taxation'],
  ['the-american-crisis', 'A Supernumerary Crisis: To Sir Guy Carleton'],
  ['autobiography-of-black-hawk', 'Stillman’s Defeat'],
  ['autobiography-of-black-hawk', 'The Black Hawk War']
];

test('headings the sources set as paragraphs are headings of the contents', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  for (const [key, heading] of HEADINGS) {
    const headers = await page.evaluate(async (k) => {
      await loadBook(k);
      return TEXTS[k].entries.filter((e) => e.sp === 'HDR').map((e) => e.t);
    }, key);
    assert.ok(headers.some((h) => h.startsWith(heading)), `${key}: “${heading}” is a heading`);
  }
});

test('a dedication is set centred before the book, not as a chapter', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  await openWork(page, 'twenty-years-at-hull-house');
  const dedication = await page.evaluate(() => {
    const block = document.querySelector('#reader-content .narrative-block.qx-dedication');
    const first = document.querySelector('#reader-content [data-entry-idx="0"]');
    return block && { text: block.textContent, first: block === first, align: getComputedStyle(block).textAlign,
      headers: [...document.querySelectorAll('.section-header-text')].map((h) => h.textContent).slice(0, 1) };
  });
  assert.deepEqual(dedication, { text: 'To the Memory of My Father', first: true, align: 'center', headers: ['Preface'] });
  await lib.screenshots(page, 'edition-dedication', { themes: ['light'] });
  assert.deepEqual(lib.errors(page), []);
});
