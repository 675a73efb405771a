// SPDX-License-Identifier: GPL-3.0-or-later
// A small work with every feature the reader tests need, served in place of real book files.
export const WORK = 'common-sense';
export const OTHER = 'civil-disobedience';

const filler = (i) =>
  `Paragraph ${i} of the fixture. It runs long enough to wrap over a few lines of the column, so that the ` +
  'work is much taller than the window and every position can be scrolled to the top of the view.';

// Entry indexes that tests name.
export const AT = { firstIV: 1, secondIV: 5, xxi: 6, xx: 7, ten: 20, twelve: 40, liberty: 60, many: 61, header2: 4, header3: 80 };

export function fixtureEntries() {
  const e = [];
  e[0] = { sp: 'HDR', t: 'Book One' };
  e[1] = { sp: 'N', t: 'Alpha opens the first part.', st: 'IV' };
  e[2] = { sp: 'N', t: 'Beta continues under the same label.', st: 'IV' };
  e[3] = { sp: 'N', t: 'Gamma as well.', st: 'IV' };
  e[4] = { sp: 'HDR', t: 'Book Two' };
  e[5] = { sp: 'N', t: 'Delta starts the second part under IV again.', st: 'IV' };
  e[6] = { sp: 'N', t: 'Here the <i>free</i>dom of the press is argued.¹', st: 'XXI' };
  e[7] = { sp: 'N', t: 'And here freedom again, plainly.', st: 'XX' };
  for (let i = 8; i < 120; i++) e[i] = { sp: 'N', t: filler(i) };
  e[AT.ten] = { sp: 'N', t: filler(AT.ten), st: '10' };
  e[AT.twelve] = { sp: 'N', t: filler(AT.twelve), st: '12' };
  e[AT.liberty] = { sp: 'N', t: 'Liberty, LIBERTY and libérty, said three voices.' };
  e[AT.many] = { sp: 'N', t: Array.from({ length: 30 }, () => 'echo').join(' ') };
  e[AT.header3] = { sp: 'HDR', t: 'Book Three', st: 'XL' }; // a reference carried by a header
  return e;
}

export const FOOTNOTES = [{ n: '1', t: 'The fixture’s only note.' }];

export function plainEntries(count = 150) {
  return Array.from({ length: count }, (_, i) => ({ sp: 'N', t: filler(i) }));
}

export const bookFile = (key, entries, footnotes = []) =>
  `(function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book(${JSON.stringify(key)}, ` +
  `${JSON.stringify(entries)}, ${JSON.stringify(footnotes)});})();`;

// Serves `books` (key -> {entries, footnotes, hold}) instead of the real book files; a `hold` promise delays the answer.
export async function serveBooks(page, books) {
  await page.route('**/books/*.js', async (route) => {
    const key = decodeURIComponent(new URL(route.request().url()).pathname.replace(/^\/books\//, '').replace(/\.js$/, ''));
    const book = books[key];
    if (!book) return route.continue();
    if (book.hold) await book.hold;
    if (book.status) return route.fulfill({ status: book.status, body: 'missing' });
    return route.fulfill({ contentType: 'text/javascript', body: bookFile(key, book.entries, book.footnotes || []) });
  });
}

// Opens the reader on `key` and waits until its entries are rendered.
export async function openWork(page, key, scrollTop) {
  await page.evaluate(([k, s]) => openReader(qxResolveDialogue(k), s), [key, scrollTop]);
  await page.waitForSelector('#reader-content [data-entry-idx]');
}

// Scroll offset of the reading area and the distance of an entry's top edge from the area's top.
export function entryOffset(page, idx) {
  return page.evaluate((i) => {
    const col = document.getElementById('reader-content');
    const el = col.querySelector(`[data-entry-idx="${i}"]`);
    return Math.round(el.getBoundingClientRect().top - col.getBoundingClientRect().top);
  }, idx);
}

// A work whose references sit on its headers only, as in the Federalist: "{#n} Paper n" and unlabelled paragraphs.
export const HEADED = 'the-federalist-papers';
export function headedEntries(papers = 6, paragraphs = 24) {
  const e = [];
  for (let p = 1; p <= papers; p++) {
    e.push({ sp: 'HDR', t: `Paper ${p}`, st: String(p) });
    for (let i = 0; i < paragraphs; i++) e.push({ sp: 'N', t: `Paper ${p}, paragraph ${i}. ` + filler(e.length) });
  }
  return e;
}

// The entry at the top of the reading area and how far its block's top stands above the area's top (px).
export function placeOf(page) {
  return page.evaluate(() => {
    const col = document.getElementById('reader-content');
    const top = col.getBoundingClientRect().top;
    // Scroll offsets are whole pixels: a block with less than 1.5 px of itself left in view has been read past.
    const el = [...col.querySelectorAll(':scope > .qx-chunk > [data-entry-idx]')].find((b) => b.getBoundingClientRect().bottom > top + 1.5);
    return { ei: Number(el.dataset.entryIdx), eo: Math.round(top - el.getBoundingClientRect().top) };
  });
}

// Scrolls entry `ei` to the top of the reading area with `eo` px of it above the edge.
export function scrollToPlace(page, ei, eo) {
  return page.evaluate(([i, o]) => {
    const col = document.getElementById('reader-content');
    col.scrollTop = __qxRelTop(col.querySelector(`[data-entry-idx="${i}"]`), col) + o;
  }, [ei, eo]);
}
