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
  ['my-bondage-and-my-freedom', 'a <i>“thing”</i>', /a“/],
  ['personal-memoirs-of-grant', 'Frank Gardner,¹ of the 7th', /\[NOTE|\[Afterwards General|\[See Appendix|\[Mentioned in the reports/],
  ['personal-memoirs-of-grant', '“Reading, ’Riting, ’Rithmetic.”', /‘Riting|‘Rithmetic/],
  ['narrative-of-frederick-douglass', 'WM. LLOYD GARRISON.<br>BOSTON, <i>May</i> 1, 1845.', /GARRISON BOSTON|<br>She was free/],
  ['civil-disobedience', 'have described them; but seen from a point of view a little higher, they are what I have described them; seen from a higher still',
    /make use and get|emerged a gray-headed/],
  ['souls-of-black-folk', 'When her mother could spare her, ’Tildy came', /‘Tildy|‘Thenie/],
  ['uncle-toms-cabin', 'said to him—‘Tom, why don’t you make tracks for Canada?’ ‘Ah, master trusted me', /’Ah, master|—‘tan’t|“‘tan’t|\(1759- /]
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

// [work, how the footnote begins, text of the entry that carries its reference]
const NOTES = [
  ['personal-memoirs-of-grant', 'Since writing this chapter I have received from Mrs. W. H. L. Wallace', 'This day everything was favorable to the Union side'],
  ['personal-memoirs-of-grant', 'Afterwards General Gardner, C.S.A.', 'Frank Gardner,'],
  ['personal-memoirs-of-grant', 'Mentioned in the reports of Major Lee, Colonel Garland and General Worth.—PUBLISHERS.', 'General Worth saw it from his position.'],
  ['narrative-of-frederick-douglass', 'I had changed my name from Frederick <i>Bailey</i> to that of <i>Johnson</i>.', 'in holy matrimony Frederick Johnson'],
  ['narrative-of-frederick-douglass', 'She was free.', 'and Anna Murray,'],
  ['uncle-toms-cabin', 'Dr. Joel Parker of Philadelphia. [Mrs. Stowe’s note.]', 'an American divine'],
  ['uncle-toms-cabin', 'Presbyterian clergyman (1798–1873)', 'in social and domestic life']
];
const SUPERSCRIPTS = '⁰¹²³⁴⁵⁶⁷⁸⁹';

test('notes printed in the text are footnotes, each referenced from its place', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  for (const [key, note, place] of NOTES) {
    const found = await page.evaluate(async ([k, n, p]) => {
      await loadBook(k);
      const t = TEXTS[k];
      const fn = t.footnotes.find((f) => f.t.startsWith(n));
      return fn && { n: String(fn.n), inText: t.entries.some((e) => e.t.includes(n)),
        hosts: t.entries.filter((e) => e.t.includes(p)).map((e) => e.t) };
    }, [key, note, place]);
    assert.ok(found, `${key}: a footnote begins “${note}”`);
    assert.equal(found.inText, false, `${key}: “${note}” is no longer in the text`);
    const mark = [...found.n].map((d) => SUPERSCRIPTS[Number(d)]).join('');
    const run = new RegExp(`(?<![${SUPERSCRIPTS}])${mark}(?![${SUPERSCRIPTS}])`);
    assert.ok(found.hosts.some((h) => run.test(h)), `${key}: note ${found.n} is referenced where “${place}” stands`);
  }
  assert.deepEqual(lib.errors(page), []);
});

// [work, kind, what the entry holds]: front matter set apart before the book's first heading
const FRONT = [
  ['twelve-years-a-slave', 'dedication', 'Harriet Beecher Stowe:<br>'],
  ['twelve-years-a-slave', 'epigraph', '“Such dupes are men to custom'],
  ['american-indian-stories', 'epigraph', 'There is no great; there is no small'],
  ['autobiography-of-black-hawk', 'dedication', 'Hon. Bailey Davenport,'],
  ['autobiography-of-franklin', 'epigraph', '“I was born in Boston, New England'],
  ['souls-of-black-folk', 'dedication', 'To Burghardt and Yolande<br>The Lost and the Found']
];

test('the dedications and mottoes the sources print stand before the book as dedications and epigraphs', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  for (const [key, kind, text] of FRONT) {
    const place = await page.evaluate(async ([k, w, x]) => {
      await loadBook(k);
      const entries = TEXTS[k].entries;
      return { at: entries.findIndex((e) => e.kind === w && e.t.includes(x)), firstHeader: entries.findIndex((e) => e.sp === 'HDR') };
    }, [key, kind, text]);
    assert.ok(place.at >= 0 && place.at < place.firstHeader, `${key}: the ${kind} “${text}” opens the book (${JSON.stringify(place)})`);
  }
});

// [work, heading text the contents list now holds]
const HEADINGS = [
  ['personal-memoirs-of-grant', 'Chapter XXIII'],
  ['personal-memoirs-of-grant', 'Chapter XVIII: Appointed Colonel of the 21st Illinois'],
  ['the-american-crisis', 'The Crisis Extraordinary: On the Subject of Taxation'],
  ['the-american-crisis', 'A Supernumerary Crisis: To Sir Guy Carleton'],
  ['autobiography-of-black-hawk', 'Stillman’s Defeat'],
  ['autobiography-of-black-hawk', 'The Black Hawk War'],
  ['autobiography-of-black-hawk', 'Affidavit']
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
