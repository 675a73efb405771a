// SPDX-License-Identifier: GPL-3.0-or-later
// The "Search everything" dialog in the real browser: ranking, groups, keys, recent queries, the way back to the
// results after reading, and how it looks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

async function openOmni(page) {
  await page.keyboard.press('Control+k');
  await page.waitForSelector('#qx-omni.open');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'qx-omni-q');
}

async function typeQuery(page, query) {
  await page.fill('#qx-omni-q', query);
}

// Groups in the order shown, each with its label and the titles of its rows.
function groups(page) {
  return page.$$eval('#qx-omni-surface .ogroup', (els) => els.map((g) => ({
    label: g.querySelector('.ohead > span').firstChild.textContent.trim(),
    all: (g.querySelector('.all') || {}).textContent || null,
    rows: [...g.querySelectorAll('.orow')].map((r) => r.getAttribute('data-w'))
  })));
}

test('ranking follows the scores, group order and row limits', async () => {
  const page = await lib.open('/');
  await openOmni(page);
  const cases = [
    ['COMMON SENSE', (g) => g[0].label === 'Texts' && g[0].rows[0] === 'Common Sense', 'exact title in another case comes first'],
    ['zuni folk tales', (g) => g[0].rows[0] === 'Zuñi Folk Tales', 'exact title without its accent comes first'],
    ['a', (g) => g.length === 2 && g.every((x) => x.rows.length === 6 && /^see all \d+ →$/.test(x.all)), 'one letter fills groups of six with see all'],
    ['waldan', (g) => g.some((x) => x.rows.includes('Walden, or Life in the Woods')), 'a five-letter word with one wrong letter still finds its title'],
    ['dool', (g) => !g.some((x) => x.rows.some((t) => /Doom/.test(t))), 'a four-letter word with one wrong letter does not'],
    ['walden zzzz', (g) => g.length === 0, 'two tokens of which only one matches give nothing'],
    ['douglass', (g) => g[0].label === 'Authors' && g[1].label === 'Texts', 'equal best scores put Authors before Texts']
  ];
  for (const [query, ok, why] of cases) {
    await typeQuery(page, query);
    const shown = await groups(page);
    assert.ok(ok(shown), `${why}: ${query} -> ${JSON.stringify(shown)}`);
  }
  await typeQuery(page, 'walden zzzz');
  assert.match(await page.textContent('#qx-omni-surface .onone'), /Nothing found for “walden zzzz”/);
  assert.match(await page.textContent('#qx-omni-surface [data-act="deep"]'), /Search every passage for “walden zzzz”/);
  assert.deepEqual(lib.errors(page).filter((e) => !/404/.test(e)), []);
});

// Queries as readers type them (names and titles run together, without their accents, misspelt, another ending)
// and the row each should show among the first three.
const TOP_THREE = [
  ['Crevecoeur', 'Letters from an American Farmer'], ['Crèvecœur', 'J. Hector St. John de Crèvecœur'],
  ['dubois', 'The Souls of Black Folk'], ['slavery', 'Twelve Years a Slave'], ['slavery', 'Incidents in the Life of a Slave Girl'],
  ['freemasonry', 'The Mysteries of Free Masonry'], ['constitutoin', 'The Constitution of the United States'],
  ['Twian', 'Life on the Mississippi'], ['Waldn', 'Walden, or Life in the Woods'], ['zuni', 'Zuñi Folk Tales'],
  ['zitkala sa', 'Zitkala-Ša'], ['ohiyesa', 'Charles A. Eastman (Ohiyesa)'], ['eastman', 'The Soul of the Indian'],
  ['cherokee', 'Myths of the Cherokee'], ['iroquois', 'Stories the Iroquois Tell Their Children'],
  ['ojibwe', 'The Indian Fairy Book'], ['lenape', 'The Lenape and Their Legends'], ['sioux', 'Myths and Legends of the Sioux'],
  ['blackfeet', 'Blackfeet Indian Stories'], ['black hawk', 'Autobiography of Black Hawk'],
  ['bradford', 'History of Plymouth Plantation'], ['wigglesworth', 'The Day of Doom, with Other Poems'],
  ['rowlandson', 'The Captivity of Mary Rowlandson'], ['cotton mather', 'The Wonders of the Invisible World'],
  ['woolman', 'The Journal of John Woolman'], ['hawthrone', 'The Scarlet Letter'], ['twice told tales', 'Twice-Told Tales'],
  ['declaration', 'The Declaration of Independence'], ['common sense', 'Common Sense'], ['paine', 'The American Crisis'],
  ['federalst', 'The Federalist Papers'], ['madison', 'The Federalist Papers'],
  ['franklin autobiography', 'The Autobiography of Benjamin Franklin'], ['abigail adams', 'Familiar Letters of John and Abigail Adams'],
  ['inaugural', 'Presidential Inaugural Addresses'], ['jefferson', 'Memoir and Letters of Thomas Jefferson, Volume I'],
  ['lincoln', 'Speeches and Letters of Abraham Lincoln'], ['grant memoirs', 'Personal Memoirs of U. S. Grant'],
  ['roosevelt', 'Theodore Roosevelt: An Autobiography'], ['lewis and clark', 'The Journals of Lewis and Clark'],
  ['parkman', 'The Oregon Trail'], ['powell colorado', 'Canyons of the Colorado'],
  ['frederick douglas', 'Narrative of the Life of Frederick Douglass'], ['bondage', 'My Bondage and My Freedom'],
  ['uncle tom', 'Uncle Tom’s Cabin'], ['booker washington', 'Up from Slavery'], ['thoreu', 'Walden, or Life in the Woods'],
  ['civil disobedience', 'On the Duty of Civil Disobedience'], ['emmerson', 'Essays: First Series'],
  ['riis', 'How the Other Half Lives'], ['hull house', 'Twenty Years at Hull-House'], ['wabanaki', 'The Algonquin Legends of New England']
];

test('each query a reader would type shows its work or name among the first three rows', async () => {
  const page = await lib.open('/');
  await openOmni(page);
  const missed = [];
  for (const [query, want] of TOP_THREE) {
    await typeQuery(page, query);
    const top = await page.$$eval('#qx-omni-surface .orow', (rows) => rows.slice(0, 3).map((r) => r.getAttribute('data-w')));
    if (!top.includes(want)) missed.push(`${query} -> ${JSON.stringify(top)}, not ${want}`);
  }
  assert.equal(TOP_THREE.length, 52);
  assert.deepEqual(missed, []);
});

test('keys: arrows wrap, Escape closes, Enter needs two characters to search every passage', async () => {
  const page = await lib.open('/');
  await openOmni(page);
  await typeQuery(page, 'thoreau');
  const rows = await page.$$eval('#qx-omni-surface .orow', (r) => r.length);
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#qx-omni-surface .orow.sel', (r) => [...r.parentNode.parentNode.querySelectorAll('.orow')].indexOf(r)), rows - 1);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$$eval('#qx-omni-surface .orow', (r) => r.findIndex((x) => x.classList.contains('sel'))), 0);

  await typeQuery(page, '%');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#qx-omni', (d) => d.classList.contains('open')), true, 'one character: nothing happens');
  await typeQuery(page, 'zq');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.classList.contains('qx-fts2-active'));
  assert.equal(await page.inputValue('#qx-fts2-input'), 'zq');
  assert.equal(await page.$eval('#qx-omni', (d) => d.getAttribute('aria-hidden')), 'true');
  await page.click('#qx-fts2-panel .ft-close');

  await page.keyboard.press('/');
  await page.waitForSelector('#qx-omni.open');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qx-omni:not(.open)', { state: 'attached' });
  assert.equal(await page.evaluate(() => document.documentElement.style.overflow), '');
});

test('recent queries: case-insensitive de-duplication, eight at most, newest first', async () => {
  const page = await lib.open('/');
  const chooseAuthor = async (query) => {
    await openOmni(page);
    await typeQuery(page, query);
    await page.click('#qx-omni-surface .orow[data-g="author"]');
    await page.waitForSelector('#qx-omni:not(.open)', { state: 'attached' });
  };
  await chooseAuthor('thoreau');
  await chooseAuthor('THOREAU');
  let recent = await page.evaluate(() => JSON.parse(localStorage.getItem('qx_omni_recent')));
  assert.deepEqual(recent, ['THOREAU']);
  for (const q of ['paine', 'twain', 'grant', 'lincoln', 'adams', 'jefferson', 'douglass', 'addams']) await chooseAuthor(q);
  recent = await page.evaluate(() => JSON.parse(localStorage.getItem('qx_omni_recent')));
  assert.deepEqual(recent, ['addams', 'douglass', 'jefferson', 'adams', 'lincoln', 'grant', 'twain', 'paine']);
  await openOmni(page);
  assert.deepEqual(await page.$$eval('#qx-omni-surface .ochip[data-q]', (c) => c.map((x) => x.textContent)), recent);
  await page.click('#qx-omni-surface [data-act="clear-recent"]');
  assert.equal(await page.$$eval('#qx-omni-surface .ochip[data-q]', (c) => c.length), 0);
});

test('clear button empties first, back button closes, and reading a result returns to it', async () => {
  const page = await lib.open('/');
  await openOmni(page);
  assert.equal(await page.$eval('#qx-omni-close', (b) => b.classList.contains('qx-empty')), true);
  await typeQuery(page, 'common');
  assert.equal(await page.$eval('#qx-omni-close', (b) => [b.textContent, b.getAttribute('aria-label'), b.classList.contains('qx-empty')].join()), '✕,Clear,false');
  await page.click('#qx-omni-close');
  assert.equal(await page.inputValue('#qx-omni-q'), '');
  assert.ok(await page.$('#qx-omni.open'));
  await page.click('#qx-omni .qx-ob-back');
  await page.waitForSelector('#qx-omni:not(.open)', { state: 'attached' });

  await openOmni(page);
  await typeQuery(page, 'common sense');
  await lib.screenshots(page, 'search-omni-results');
  await page.click('#qx-omni-surface .orow[data-key="common-sense"]');
  await page.waitForSelector('#reader-view.open');
  await page.waitForSelector('#reader-content .narrative-text');
  await page.click('#reader-view .back-btn');
  await page.waitForSelector('#qx-omni.open', { timeout: 5000 });
  await page.waitForFunction(() => document.getElementById('qx-omni-q').value === 'common sense');
  assert.equal(await page.$eval('#qx-omni-surface .orow', (r) => r.getAttribute('data-w')), 'Common Sense');
});

test('the dialog looks right when idle', async () => {
  const page = await lib.open('/');
  await page.evaluate(() => localStorage.setItem('qx_omni_recent', JSON.stringify(['liberty', 'Walden'])));
  await openOmni(page);
  // Without encyclopedia data only what can act is shown: no empty kinds, no dice, no "A place to begin".
  assert.deepEqual(await page.$$eval('#qx-omni-surface .obrowse', (c) => c.map((x) => x.textContent)), ['Texts 53']);
  assert.equal(await page.$('#qx-omni-surface [data-act="dice"]'), null);
  assert.doesNotMatch(await page.textContent('#qx-omni-surface'), /A place to begin/);
  await lib.screenshots(page, 'search-omni-idle');

  // The placeholder names what the library holds and fits the field at 400 px.
  await page.setViewportSize({ width: 400, height: 860 });
  const field = await page.$eval('#qx-omni-q', (el) => {
    const style = getComputedStyle(el, '::placeholder');
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = el.clientWidth - parseFloat(getComputedStyle(el).paddingLeft) - parseFloat(getComputedStyle(el).paddingRight);
    return { text: el.placeholder, fits: ctx.measureText(el.placeholder).width <= room };
  });
  assert.doesNotMatch(field.text, /Greek|ideas/);
  assert.ok(field.fits, JSON.stringify(field));

  // Data switches the encyclopedia parts on.
  await page.evaluate(() => __qxOmni.addEncyclopedia([{ id: 'liberty', kind: 'concept', title: 'Liberty', era: '', teaser: 'Freedom', tags: [] }]));
  await page.fill('#qx-omni-q', 'x');
  await page.fill('#qx-omni-q', '');
  assert.deepEqual(await page.$$eval('#qx-omni-surface .obrowse', (c) => c.map((x) => x.textContent)), ['Texts 53', 'Concepts 1']);
  assert.ok(await page.$('#qx-omni-surface [data-act="dice"]'));
});

test('the full-text panel offers no Greek filter where no Greek text exists', async () => {
  const page = await lib.open('/');
  await page.evaluate(() => qxOpenDeepSearch(''));
  assert.deepEqual(await page.$$eval('#qx-fts2-opts [data-opt="lang"]', (c) => c.map((x) => x.textContent)), ['All', 'English']);
});
