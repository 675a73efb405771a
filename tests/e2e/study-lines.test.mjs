// SPDX-License-Identifier: GPL-3.0-or-later
// Taken text keeps the source's lines, and its citation names a place a reader can find: over verse, letters,
// journal entries and the founding papers, the clipboard, the quote card's drawn lines, the Saved card and the
// Markdown export (rendered by cmark) against the lines of the work's own entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { useLibrary } from './harness.mjs';
import { studyPage, toast } from './study-fixture.mjs';
import { openWork } from './reader-fixture.mjs';

const lib = useLibrary();

// `needle` starts the selected entry; `from`, when given, starts the selection inside the entry before it.
const CASES = [
  { work: 'day-of-doom', needle: 'Reader, I am a fool',
    place: 'To the Christian Reader',
    cite: 'Michael Wigglesworth, The Day of Doom, with Other Poems, To the Christian Reader' },
  { work: 'day-of-doom', needle: 'Still was the night',
    place: 'I', cite: 'Michael Wigglesworth, The Day of Doom, with Other Poems I' },
  { work: 'jefferson-memoir-and-letters-1', needle: 'Yours affectionately,<br>Th: Jefferson.', from: 'Once more, adieu.',
    place: 'Letter LXIV.—To Colonel Monroe, June 17, 1785',
    cite: 'Thomas Jefferson, Memoir and Letters of Thomas Jefferson, Volume I, Letter LXIV.—To Colonel Monroe, June 17, 1785' },
  { work: 'journals-of-lewis-and-clark', needle: '<i>Clark, May 23, 1804</i>',
    place: 'Clark, May 23, 1804', cite: 'Lewis & Clark, The Journals of Lewis and Clark, Clark, May 23, 1804' },
  { work: 'united-states-constitution', needle: 'Section 3. The Senate',
    place: 'I.3', cite: 'The Constitution of the United States I.3' },
  { work: 'the-federalist-papers', needle: 'Thursday, November 22, 1787',
    place: 'Federalist No. 10', cite: 'Hamilton, Madison & Jay, The Federalist Papers, Federalist No. 10' }
];

// The lines of an entry as the book file holds them: split at <br>, tags out, blanks collapsed.
const linesOf = (html) => html.split(/<br\s*\/?>/i)
  .map((l) => l.replace(/<[^>]*>/g, '').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim()).filter(Boolean);

// Opens the work at the case's entry and selects it; returns the expected lines.
async function selectCase(page, c) {
  await openWork(page, c.work);
  const at = await page.evaluate(({ work, needle, from }) => {
    const entries = TEXTS[work].entries;
    const ei = entries.findIndex((e) => e.sp !== 'HDR' && e.t.includes(needle));
    location.hash = '#/read/' + work + '/p' + (from ? ei - 1 : ei);
    return { ei, texts: (from ? [entries[ei - 1].t.slice(entries[ei - 1].t.indexOf(from))] : []).concat(entries[ei].t) };
  }, c);
  assert.ok(at.ei >= 0, `${c.work}: "${c.needle}" found`);
  await page.waitForSelector(`#reader-content [data-entry-idx="${at.ei}"] .narrative-text`);
  await page.evaluate(({ ei, from }) => {
    const text = (i) => document.querySelector(`#reader-content [data-entry-idx="${i}"] .narrative-text`);
    const range = document.createRange();
    range.selectNodeContents(text(ei));
    if (from) {
      const walker = document.createTreeWalker(text(ei - 1), NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (n.data.includes(from)) { range.setStart(n, n.data.indexOf(from)); break; }
      }
    }
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, { ei: at.ei, from: c.from });
  await page.waitForSelector('#qx-seltool');
  return { ei: at.ei, lines: at.texts.flatMap(linesOf) };
}

// Drawn lines, each a source line or a source line wrapped: joining runs of them with blanks gives the source lines.
function assertWrapsOf(drawn, lines, what) {
  let i = 0;
  for (const line of lines) {
    let acc = drawn[i++];
    while (acc !== line && i < drawn.length && line.startsWith(acc)) acc += ' ' + drawn[i++];
    assert.equal(acc, line, `${what}: a drawn line ends where the source line does`);
  }
  assert.equal(i, drawn.length, `${what}: no drawn line beyond the source's`);
}

for (const c of CASES) {
  test(`${c.work}, "${c.needle.replace(/<br>/g, ' / ').replace(/<[^>]*>/g, '')}": clipboard, card, Saved card and export keep the lines and name "${c.cite}"`, async () => {
    const page = await studyPage(lib, { open: null });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: lib.baseURL });
    const { lines } = await selectCase(page, c);

    await page.click('#qx-seltool button[title="Copy with citation"]');
    assert.equal(await toast(page), 'Copied with citation');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `"${lines.join('\n')}"\n\n— ${c.cite}`);

    await selectCase(page, c);
    await page.click('#qx-seltool button[title="Quote card"]');
    await page.waitForSelector('#qx-card-modal[data-style]');
    const drawn = JSON.parse(await page.getAttribute('#qx-card-modal', 'data-lines'));
    assertWrapsOf(drawn, lines, 'quote card');
    assert.ok((await page.getAttribute('#qx-card-modal .qx-card-img', 'alt')).endsWith('— ' + c.cite));
    await page.keyboard.press('Escape');
    await page.waitForSelector('#qx-card-modal', { state: 'detached' });

    await selectCase(page, c);
    await page.click('#qx-seltool button[title="Highlight green"]');
    await page.evaluate(() => { closeReader(); qxOpenSaved('hl'); });
    // One card per passage the selection touched, in passage order; a card shows 258 characters of a long quote.
    await page.waitForSelector('#qx-nb.open .qx-nb-card');
    const cards = await page.$$eval('#qx-nb .qx-nb-card', (list) => list.map((c) => ({
      body: c.querySelector('.qx-nb-body').innerText, place: c.querySelector('.qx-nb-place').textContent
    })));
    const shown = (t) => (t.length > 260 ? t.slice(0, 258) + '…' : t);
    const perCard = c.from ? [lines.slice(0, 1), lines.slice(1)] : [lines];
    assert.deepEqual(cards.map((k) => k.body), perCard.map((l) => shown(l.join('\n'))), 'the Saved cards');
    assert.ok(cards.every((k) => k.place.startsWith(c.place)), 'the Saved cards name the place');

    const download = page.waitForEvent('download');
    await page.click('#qx-nb .qx-nb-export');
    const markdown = readFileSync(await (await download).path(), 'utf8');
    assert.ok(markdown.includes('- **Highlight** · ' + c.place.replace(/[\\`*_[\]<>~|#]/g, '\\$&') + '\n'), markdown);
    const html = execFileSync('cmark', [], { input: markdown, encoding: 'utf8' });
    const quotes = [...html.matchAll(/<blockquote>\n<p>([\s\S]*?)<\/p>\n<\/blockquote>/g)];
    assert.deepEqual(quotes.flatMap((q) => q[1].split('<br />\n')).map((l) => l.replace(/&amp;/g, '&')), lines, 'the export');
  });
}
