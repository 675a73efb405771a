// SPDX-License-Identifier: GPL-3.0-or-later
// Places of the real books that the importer puts right, read in the reader: tables a row to a line, songs and
// letters' closings as lines, captions, and a journal whose lower-case entries stay paragraphs of their own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { openWork } from './reader-fixture.mjs';

const lib = useLibrary();

// Opens `key`, inserts the block of the first entry whose HTML matches `pattern` and brings it to the top of the
// reading area; returns the block's HTML.
async function showEntry(page, key, pattern) {
  await openWork(page, key);
  return page.evaluate(([k, p]) => {
    const idx = TEXTS[k].entries.findIndex((e) => new RegExp(p).test(e.t));
    __qxEnsureEntry(idx);
    const col = document.getElementById('reader-content');
    const block = col.querySelector(`[data-entry-idx="${idx}"]`);
    __qxJumpTo(block, col, 0);
    return block.innerHTML;
  }, [key, pattern]);
}

const blockClasses = (page) => page.$$eval('#reader-content .narrative-block', (bs) => ({
  total: bs.length,
  joined: bs.filter((b) => b.classList.contains('qx-cont')).length
}));

test('edited places: a table, a song, a letter’s closing and the captions read as the source sets them', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });

  const table = await showEntry(page, 'mysteries-of-free-masonry', 'Methuselah, Lamech');
  assert.match(table, /Methuselah, Lamech, and Noah · Juha \(Yu-haw\.\)<br>/, 'a row to a line, its brace cells gone');
  assert.doesNotMatch(table, /[{}]/);
  await lib.screenshots(page, 'content-table', { themes: ['light'] });

  const song = await showEntry(page, 'myths-of-the-cherokee', 'Bear is very bad');
  assert.equal((song.match(/<br>/g) || []).length, 4, 'the stanza is one block, its five lines kept');
  await lib.screenshots(page, 'content-song', { themes: ['light'] });

  const walum = await showEntry(page, 'lenape-and-their-legends', 'Sayewi talli');
  assert.equal((walum.match(/<br>/g) || []).length, 7, 'the first stanza of the Walum Olum, a verse to a line');
  await lib.screenshots(page, 'content-walum', { themes: ['light'] });

  const closing = await showEntry(page, 'jefferson-memoir-and-letters-1', 'with every sentiment of esteem and respect,');
  assert.match(closing, /respect,<br>your most obedient<br>and most humble servant,<br>Th: Jefferson\./);

  const captions = await page.evaluate(async () => {
    await loadBook('life-on-the-mississippi');
    return TEXTS['life-on-the-mississippi'].entries.flatMap((e) => [...e.t.matchAll(/<img\b[^>]*\balt="([^"]*)"/g)].map((m) => m[1]));
  });
  assert.equal(captions.length, 315);
  assert.deepEqual(captions.filter((alt) => /^(?:Illustration(?:,.*)?)?$/.test(alt)), [], 'no placeholder captions');
  await showEntry(page, 'life-on-the-mississippi', 'alt="Indians on snowshoes');
  await lib.screenshots(page, 'content-caption', { themes: ['light', 'dark'] });
  assert.deepEqual(lib.errors(page), []);
});

test('the journals keep their paragraphs though their writers open entries in lower case', async () => {
  const page = await lib.open('/', { width: 1280, height: 860 });
  await showEntry(page, 'journals-of-lewis-and-clark', '^last night the Indians Danced');
  await page.waitForFunction(() => {
    const bs = document.querySelectorAll('#reader-content .narrative-block');
    return bs.length > 100 && [...bs].every((b) => b.classList.contains('qx-fj'));
  });
  const seen = await blockClasses(page);
  assert.equal(seen.joined, 0, `${seen.total} blocks examined, none joined`);
  await lib.screenshots(page, 'content-journal', { themes: ['light'] });
  assert.deepEqual(lib.errors(page), []);
});
