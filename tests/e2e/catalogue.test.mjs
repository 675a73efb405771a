// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue index, work kinds, categories and covers, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const manifestBlock = /(<script[^>]*\bid="tolvar-manifest"[^>]*>)([\s\S]*?)(<\/script>)/;

test('author ranks and sections follow the section lists; an unlisted author ranks 999 under "Other"', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => {
    const sections = JSON.parse(document.getElementById('qx-authors').textContent).sections;
    const listed = sections.flatMap((s) => s.authors);
    const lastSection = sections.filter((s) => s.authors.length).pop();
    const lastAuthor = lastSection.authors[lastSection.authors.length - 1];
    return {
      first: [QX_CATALOG.rank(listed[0]), QX_CATALOG.sectionOf(listed[0]) === sections[0].name],
      last: [QX_CATALOG.rank(lastAuthor), QX_CATALOG.sectionOf(lastAuthor) === lastSection.name],
      expectedLast: listed.length - 1,
      unknown: [QX_CATALOG.rank('Nobody In Particular'), QX_CATALOG.sectionOf('Nobody In Particular')],
      order: JSON.stringify(QX_CATALOG.sectionOrder) === JSON.stringify(sections.map((s) => s.name)),
      copied: (() => { const a = QX_CATALOG.authorsOf(sections[0].name); a.push('x'); return QX_CATALOG.authorsOf(sections[0].name).length === sections[0].authors.length; })(),
      none: QX_CATALOG.authorsOf('No Such Section'),
      everyAuthorListed: DIALOGUES.every((w) => QX_CATALOG.rank(w.author) < 999)
    };
  });
  assert.deepEqual(result.first, [0, true]);
  assert.deepEqual(result.last, [result.expectedLast, true]);
  assert.deepEqual(result.unknown, [999, 'Other']);
  assert.ok(result.order && result.copied && result.everyAuthorListed);
  assert.deepEqual(result.none, []);
});

test('index members, descriptions and categories come from the manifest', async () => {
  const page = await lib.shared();
  const bad = await page.evaluate(() => {
    const books = JSON.parse(document.getElementById('tolvar-manifest').textContent).books;
    const wrong = [];
    books.forEach((b, i) => {
      const k = b.meta.key;
      if (QX_CATALOG.byKey[k].meta.key !== k) wrong.push('byKey ' + k);
      if (QX_CATALOG.forms[k] !== b.meta.form) wrong.push('forms ' + k);
      if (QX_CATALOG.blurbs[k] !== b.meta.blurb || BOOK_DESCRIPTIONS[k] !== b.meta.blurb) wrong.push('blurb ' + k);
      if (QX_CATALOG.titles[k] !== (b.text.title || b.meta.en)) wrong.push('title ' + k);
      if (getCategory(b.meta) !== (b.meta.cat || b.meta.form)) wrong.push('category ' + k);
      const o = QX_CATALOG.omni[i];
      if (!o || o.k !== k || o.a !== b.meta.author || o.tr !== (b.text.translator || '')) wrong.push('omni ' + k);
    });
    if (QX_CATALOG.books.length !== books.length) wrong.push('books');
    if (getCategory({ key: 'x', en: 'An Essay on Ethics', cat: 'Custom' }) !== 'Custom') wrong.push('cat override');
    return wrong;
  });
  assert.deepEqual(bad, []);
});

test('a title ending in superscript digits loses them in the omni list only', async () => {
  const page = await lib.newPage();
  await lib.rewriteDocument(page, (html) => html.replace(manifestBlock, (m, open, json, close) => {
    const manifest = JSON.parse(json);
    manifest.books[0].meta.en += '¹²';
    manifest.books[0].text.title = manifest.books[0].meta.en;
    return open + JSON.stringify(manifest) + close;
  }));
  await page.goto('/');
  await lib.waitForBoot(page);
  const result = await page.evaluate(() => {
    const key = DIALOGUES[0].key;
    return { en: DIALOGUES[0].en, omni: QX_CATALOG.omni[0].t, title: QX_CATALOG.titles[key] };
  });
  assert.ok(result.en.endsWith('¹²'));
  assert.equal(result.omni, result.en.slice(0, -2));
  assert.equal(result.title, result.en);
});

test('works by one author share one cover class and one rule', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => {
    const byAuthor = {};
    DIALOGUES.forEach((w) => { (byAuthor[w.author] = byAuthor[w.author] || []).push(w); });
    const pair = Object.values(byAuthor).find((ws) => ws.length > 1);
    const other = DIALOGUES.find((w) => w.author !== pair[0].author && coverURI(w) !== coverURI(pair[0]));
    const sheet = () => document.querySelectorAll('style#qx-cover-rules').length;
    const rules = () => document.getElementById('qx-cover-rules')?.sheet.cssRules.length || 0;
    const before = rules();
    const a = coverClass(pair[0]);
    const afterFirst = rules();
    const b = coverClass(pair[1]);
    const c = coverClass(other);
    const rule = Array.from(document.getElementById('qx-cover-rules').sheet.cssRules).find((r) => r.selectorText === '.' + a);
    return {
      shared: a === b, distinct: a !== c, pattern: /^qxc\d+$/.test(a), sheets: sheet(),
      added: [afterFirst - before <= 1, rules() - afterFirst <= 1],
      image: rule && rule.style.backgroundImage.includes(coverURI(pair[0]).slice(0, 40))
    };
  });
  assert.deepEqual(result, { shared: true, distinct: true, pattern: true, sheets: 1, added: [true, true], image: true });
});

test('the name cover draws the initials large and the whole name under them, smaller where it is long', async () => {
  const page = await lib.shared();
  const svgs = await page.evaluate(() => ['  Black Hawk ', 'the people of the longhouse', '&Odd <b> Name', '',
    'J. Hector St. John de Crèvecœur', 'Hamilton, Madison & Jay', 'Charles A. Eastman (Ohiyesa)', 'Abcdefghij Klmnopqrst Uvwxyzabcd Efghijklmn'].map((n) => {
    const uri = qxNameCover(n);
    return uri && decodeURIComponent(uri.replace('data:image/svg+xml;charset=utf-8,', ''));
  }));
  const frame = '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="420" viewBox="0 0 300 420">' +
    '<rect width="300" height="420" fill="#3a342a"/>' +
    '<rect x="14" y="14" width="272" height="392" fill="none" stroke="#cdb87a" stroke-width="2" opacity="0.6"/>';
  const initials = (c, size) => `<text x="150" y="208" text-anchor="middle" font-family="Georgia,serif" font-size="${size}"` +
    ` fill="#e7d9ae" opacity="0.92">${c}</text>`;
  const word = (w, i, size = 24) => `<text x="150" y="${276 + Math.round(1.25 * size) * i}" text-anchor="middle" font-family="Georgia,serif"` +
    ` font-size="${size}" letter-spacing="${Math.round(size / 6)}" fill="#e7d9ae">${w}</text>`;
  assert.equal(svgs[0], frame + initials('BH', 128) + word('BLACK HAWK', 0) + '</svg>');
  assert.equal(svgs[1], frame + initials('T', 150) + word('THE PEOPLE', 0) + word('OF THE', 1) + word('LONGHOUSE', 2) + '</svg>');
  assert.equal(svgs[2], frame + initials('ON', 128) + word('&amp;ODD &lt;B&gt;', 0) + word('NAME', 1) + '</svg>');
  assert.equal(svgs[3], null);
  const lines = (svg) => [...svg.matchAll(/font-size="(\d+)" letter-spacing="\d+" fill="#e7d9ae">([^<]*)</g)].map((m) => [m[2], Number(m[1])]);
  assert.deepEqual(lines(svgs[4]), [['J. HECTOR', 24], ['ST. JOHN DE', 24], ['CRÈVECŒUR', 24]]);
  assert.deepEqual(lines(svgs[5]), [['HAMILTON,', 24], ['MADISON &amp;', 24], ['JAY', 24]]);
  assert.deepEqual(lines(svgs[6]), [['CHARLES A.', 24], ['EASTMAN', 24], ['(OHIYESA)', 24]]);
  assert.deepEqual(lines(svgs[7]).map(([, size]) => size), [17, 17, 17, 17], 'four long words: smaller type, four lines');
});

test('name-cover initials: first name and surname, every name of a group, a people by its name', async () => {
  const page = await lib.shared();
  const cases = [
    ['Michael Wigglesworth', 'MW'], ['J. Hector St. John de Crèvecœur', 'JC'], ['W. E. B. Du Bois', 'WD'],
    ['Charles A. Eastman (Ohiyesa)', 'CE'], ['Hamilton, Madison & Jay', 'HMJ'], ['The Iroquois', 'I'],
    ['Zitkala-Ša', 'Z'], ['the people of the longhouse', 'T'],
  ];
  // The initials are the cover's first text, the one drawn large.
  const got = await page.evaluate((names) => names.map((n) => {
    const svg = decodeURIComponent(qxNameCover(n).replace(/^data:image\/svg\+xml;charset=utf-8,/, ''));
    return new DOMParser().parseFromString(svg, 'image/svg+xml').querySelector('text').textContent;
  }), cases.map(([n]) => n));
  assert.deepEqual(got, cases.map(([, i]) => i));
});

test('authors without a portrait get their name cover; the others their portrait, a picture the tree serves', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(async () => {
    const portraits = JSON.parse(document.getElementById('qx-portraits').textContent || '{}');
    const without = DIALOGUES.filter((w) => !(w.author in portraits));
    const withPortrait = DIALOGUES.filter((w) => w.author in portraits);
    const served = await Promise.all(Object.values(portraits).map(async (file) => {
      const answer = await fetch('portraits/' + file);
      return answer.ok && /^image\//.test(answer.headers.get('content-type')) && (await answer.arrayBuffer()).byteLength > 1000;
    }));
    return {
      nameCovers: without.every((w) => coverURI(w) === qxNameCover(w.author)),
      portraits: withPortrait.length > 0 && withPortrait.every((w) => coverURI(w) === 'portraits/' + portraits[w.author]),
      served: served.length > 0 && served.every(Boolean),
      generic: coverURI({ key: 'x', author: '' }) === BUST_URI && coverURI({ key: 'x', author: '   ' }) === BUST_URI
    };
  });
  assert.deepEqual(result, { nameCovers: true, portraits: true, served: true, generic: true });
});

test('the detail sheet gives the edition line the title page gives, never "trans." before a recorder', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => {
    const lines = {};
    for (const key of ['myths-of-the-cherokee', 'the-federalist-papers', 'algonquin-legends-of-new-england']) {
      const w = DIALOGUES.find((d) => d.key === key);
      openDetail(w);
      lines[key] = document.getElementById('detail-sub').textContent.endsWith(__qxReaderUtil.editionLine(TEXTS[key].translator)) &&
        !/trans\. /i.test(document.getElementById('detail-sub').textContent);
    }
    return { lines, recorded: __qxReaderUtil.editionLine('Recorded by James Mooney (1900)'), english: __qxReaderUtil.editionLine('English text (1788)'),
      translated: __qxReaderUtil.editionLine('Jane Doe (1900)') };
  });
  assert.deepEqual(result, {
    lines: { 'myths-of-the-cherokee': true, 'the-federalist-papers': true, 'algonquin-legends-of-new-england': true },
    recorded: 'Recorded by James Mooney (1900)', english: 'The original English (1788)', translated: 'Trans. Jane Doe (1900)'
  });
});

test('work kinds complete text records and label the reference jump', async () => {
  const page = await lib.shared();
  const result = await page.evaluate(() => {
    const verse = DIALOGUES.find((w) => w.kind === 'verse') || { key: '__verse', kind: 'verse' };
    const verseText = TEXTS[verse.key] || {};
    Tolvar.normalizeWork(verse, verseText);
    const own = { title: 'x', reference: { label: 'Paragraph', abbr: '', placeholder: 'e.g. 1' } };
    Tolvar.normalizeWork({ key: 'x', kind: 'prose' }, own);
    Tolvar.normalizeWork({ key: 'x', kind: 'prose' }, own); // opening twice changes nothing
    const unknown = Tolvar.normalizeWork({ key: 'y', kind: 'scroll' }, { noSpeakerLabels: false });
    const none = Tolvar.normalizeWork({ key: 'z' }, {});
    document.getElementById('mode-stephanus').classList.add('active');
    Tolvar.applyReferenceLabels(own.reference);
    const labels = {
      placeholder: document.getElementById('stephanus-input').placeholder,
      verb: document.getElementById('search-action-btn').textContent,
      tip: document.getElementById('mode-stephanus').title,
      toggle: document.getElementById('search-toggle-btn').title
    };
    return {
      kinds: Tolvar.kinds(), defaultKind: Tolvar.defaultKind,
      verse: [verseText.noSpeakerLabels, verseText.reference.label, verseText.kind],
      own: own.reference, ownTranslator: own.translator,
      unknown: [unknown.kind, unknown.noSpeakerLabels, unknown.reference.label],
      none: [none.kind, none.noSpeakerLabels, none.layout],
      labels,
      markers: [
        hasStephanusMarkers({ entries: [{ sp: 'N', t: 'a', st: ' ? ' }, { sp: 'N', t: 'b', st: '—' }] }),
        hasStephanusMarkers({ entries: [{ sp: 'N', t: 'a', ref: 'IV' }] }),
        hasStephanusMarkers({ entries: [{ sp: 'N', t: 'a', st: '', ref: '3' }] }),
        hasStephanusMarkers({})
      ],
      speaker: getSpeakerName('SO'),
      author: [getAuthor({ author: 'Frederick Douglass' }), getAuthor({})]
    };
  });
  assert.deepEqual(result, {
    kinds: ['dialogue', 'letters', 'prose', 'treatise', 'verse', 'maxims'], defaultKind: 'dialogue',
    verse: [true, 'Line', 'verse'],
    own: { label: 'Paragraph', abbr: '', placeholder: 'e.g. 1', verb: 'Go' }, ownTranslator: '',
    unknown: ['scroll', false, 'Stephanus'],
    none: ['dialogue', false, ''],
    // no work with references is open, so the find toggle speaks of finding text
    labels: { placeholder: 'e.g. 1', verb: 'Go', tip: 'Jump to Paragraph', toggle: 'Find in text' },
    markers: [false, true, false, false],
    speaker: 'SO',
    author: ['Frederick Douglass', '']
  });
});

test('opening the verse work and the work with its own reference labels puts their words on the jump', async () => {
  const probe = await lib.shared();
  const keys = await probe.evaluate(() => {
    const books = JSON.parse(document.getElementById('tolvar-manifest').textContent).books;
    return {
      verse: books.find((b) => b.meta.kind === 'verse').meta.key,
      own: books.find((b) => b.text.reference && b.text.reference.label).meta.key
    };
  });
  const seen = {};
  for (const [name, key] of Object.entries(keys)) {
    const page = await lib.open('/#/read/' + encodeURIComponent(key));
    await page.waitForSelector('#reader-content [data-entry-idx]');
    await page.click('#search-toggle-btn');
    await page.waitForFunction(() => document.getElementById('mode-stephanus').classList.contains('active'));
    seen[name] = await page.evaluate((k) => ({
      noSpeakerLabels: TEXTS[k].noSpeakerLabels,
      placeholder: document.getElementById('stephanus-input').placeholder,
      verb: document.getElementById('search-action-btn').textContent,
      tip: document.getElementById('mode-stephanus').title
    }), key);
    assert.deepEqual(lib.errors(page), []);
  }
  assert.deepEqual(seen, {
    // the example names a label the work really has (its stanzas are numbered II, III, …)
    verse: { noSpeakerLabels: true, placeholder: 'e.g. II', verb: 'Go', tip: 'Jump to Line' },
    own: { noSpeakerLabels: true, placeholder: 'e.g. 1', verb: 'Go', tip: 'Jump to Paragraph' }
  });
});
