// SPDX-License-Identifier: GPL-3.0-or-later
// Copy with citation (the clipboard, and the copy-command fallback when the clipboard refuses) and quote cards:
// the citation line's forms, the PNG's size and content, its sizes for short and very long quotations, styles, download.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { WORK, studyPage, select, toast } from './study-fixture.mjs';

const lib = useLibrary();

test('citation lines: with and without a reference, a speaker other than the author, the author as speaker', async () => {
  const page = await studyPage(lib);
  const rows = await page.evaluate(() => {
    const author = getAuthor(currentDialogue);
    TEXTS['common-sense'].translator = 'A. Translator';
    const out = {
      author,
      plain: __qxStudyUtil.citation('', ''),
      ref: __qxStudyUtil.citation('IV', ''),
      speaker: __qxStudyUtil.citation('IV', 'A Farmer'),
      authorSpeaks: __qxStudyUtil.citation('IV', author)
    };
    TEXTS['common-sense'].translator = 'English text (1776)';
    out.edition = __qxStudyUtil.citation('IV', '');
    return out;
  });
  const a = rows.author;
  assert.deepEqual(rows, {
    author: a,
    plain: `${a}, Common Sense (trans. A. Translator)`,
    ref: `${a}, Common Sense IV (trans. A. Translator)`,
    speaker: `A Farmer, in ${a}’s Common Sense IV (trans. A. Translator)`,
    authorSpeaks: `${a}, Common Sense IV (trans. A. Translator)`,
    edition: `${a}, Common Sense IV` // an edition line names no translator
  });
});

test('copy with citation writes the quotation and its citation; the copy command stands in when the clipboard refuses', async () => {
  const page = await studyPage(lib);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: lib.baseURL });
  const author = await page.evaluate(() => getAuthor(currentDialogue));
  await select(page, 6, 0, 6, 16);
  await page.click('#qx-seltool button[title="Copy with citation"]');
  assert.equal(await toast(page), 'Copied with citation');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `"Here the freedom"\n\n— ${author}, Common Sense XXI`);
  assert.equal(await page.$('#qx-seltool'), null);

  // The clipboard refuses: the copy command copies the same text; when that fails too, "Copy failed".
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
    window.__copied = [];
    document.execCommand = (cmd) => { window.__copied.push([cmd, document.activeElement.value]); return window.__copyWorks; };
    window.__copyWorks = true;
  });
  await page.evaluate(() => { document.getElementById('qx-toast').classList.remove('on'); });
  await page.hover('[data-entry-idx="2"]');
  await page.click('[data-entry-idx="2"] .qx-mark-btn');
  await page.click('.qx-pop button:has-text("Copy + cite")');
  assert.equal(await toast(page), 'Copied with citation');
  assert.deepEqual(await page.evaluate(() => window.__copied), [['copy', `"Beta continues under the same label."\n\n— ${author}, Common Sense IV`]]);
  await page.evaluate(() => { window.__copyWorks = false; document.getElementById('qx-toast').classList.remove('on'); });
  await select(page, 3, 0, 3, 5);
  await page.click('#qx-seltool button[title="Copy with citation"]');
  assert.equal(await toast(page), 'Copy failed');
  assert.equal(await page.$('.qx-copy-area'), null);
});

// The card's PNG: its size, how many distinct colours it has, and the share of pixels that are not background.
const cardImage = (page) => page.evaluate(async () => {
  const modal = document.getElementById('qx-card-modal');
  const blob = await fetch(modal.getAttribute('data-url')).then((r) => r.blob());
  const bitmap = await createImageBitmap(blob);
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const ctx = canvas.getContext('2d');
  ctx.drawImage(bitmap, 0, 0);
  const px = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const colours = new Set();
  let ink = 0;
  const [r0, g0, b0] = [px[0], px[1], px[2]];
  for (let i = 0; i < px.length; i += 4 * 7) {
    colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    if (Math.abs(px[i] - r0) + Math.abs(px[i + 1] - g0) + Math.abs(px[i + 2] - b0) > 90) ink++;
  }
  return {
    type: blob.type, width: bitmap.width, height: bitmap.height, colours: colours.size, ink: ink / (px.length / 28),
    size: +modal.getAttribute('data-size'), cut: modal.getAttribute('data-cut'), style: modal.getAttribute('data-style'),
    active: Array.from(modal.querySelectorAll('.qx-card-style.active')).map((b) => b.getAttribute('data-style'))
  };
});

const openCard = async (page, quote) => {
  await page.evaluate((q) => { document.getElementById('qx-card-modal')?.remove(); return __qxStudyUtil.quoteCard(q, 'IV', ''); }, quote);
  await page.waitForSelector('#qx-card-modal[data-url]');
};

test('quote cards: a 1080 × 1350 PNG with text on it, 60 px for a few words, cut with an ellipsis when very long', async () => {
  const page = await studyPage(lib);
  await select(page, 2, 0, 2, 36);
  await page.click('#qx-seltool button[title="Quote card"]');
  await page.waitForSelector('#qx-card-modal[data-url]');
  const card = await cardImage(page);
  assert.deepEqual({ type: card.type, width: card.width, height: card.height, size: card.size, style: card.style, active: card.active },
    { type: 'image/png', width: 1080, height: 1350, size: 60, style: 'parchment', active: ['parchment'] });
  assert.ok(card.colours > 50, `only ${card.colours} colours`);
  assert.ok(card.ink > 0.003 && card.ink < 0.2, `ink ${card.ink}`);
  assert.equal(await page.getAttribute('#qx-card-modal .qx-card-img', 'alt'),
    await page.evaluate(() => `Quote card: “Beta continues under the same label.” — ${__qxStudyUtil.citation('IV', '')}`));

  const long = Array.from({ length: 400 }, (_, i) => ['liberty', 'and', 'the', 'common', 'good'][i % 5]).join(' ');
  await openCard(page, long);
  const cut = await cardImage(page);
  assert.deepEqual([cut.size, cut.cut], [30, 'true']);
  const thousand = ('These are the times that try men’s souls. The summer soldier and the sunshine patriot will, in this crisis, ' +
    'shrink from the service of their country. ').repeat(5).slice(0, 1000);
  await openCard(page, thousand);
  const fits = await cardImage(page);
  assert.ok(fits.size >= 30 && fits.size < 60 && fits.cut === null, JSON.stringify(fits));
});

test('card styles redraw the image and move the active mark; the download saves the redrawn card; dark themes open in Midnight', async () => {
  const page = await studyPage(lib);
  await openCard(page, 'These are the times that try men’s souls.');
  const first = await page.getAttribute('#qx-card-modal', 'data-url');
  await page.click('.qx-card-style[data-style="black"]');
  await page.waitForFunction((u) => document.getElementById('qx-card-modal').getAttribute('data-url') !== u, first);
  const black = await cardImage(page);
  assert.deepEqual([black.style, black.active], ['black', ['black']]);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#qx-card-modal button:has-text("Download")')]);
  assert.equal(download.suggestedFilename(), 'calimere-fennick-quote.png');
  const bytes = Buffer.concat(await (await download.createReadStream()).toArray());
  assert.equal(bytes.readUInt32BE(16), 1080);
  assert.equal(bytes.readUInt32BE(20), 1350);
  const corner = await page.evaluate(async (u) => {
    const bitmap = await createImageBitmap(await fetch(u).then((r) => r.blob()));
    const c = document.createElement('canvas');
    c.width = 4; c.height = 4;
    c.getContext('2d').drawImage(bitmap, 0, 0);
    return Array.from(c.getContext('2d').getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, await page.getAttribute('#qx-card-modal', 'data-url'));
  assert.ok(corner.every((v) => v < 40), `the Black card starts dark, not ${corner}`);
  // A click on the backdrop closes it; Escape closes it without closing the reader.
  await page.mouse.click(3, 3);
  await page.waitForSelector('#qx-card-modal', { state: 'detached' });

  for (const theme of ['dark', 'slate', 'midnight', 'sepia']) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    await openCard(page, 'Common sense.');
    assert.equal(await page.getAttribute('#qx-card-modal', 'data-style'), theme === 'sepia' ? 'parchment' : 'ink', theme);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#qx-card-modal', { state: 'detached' });
  }
  assert.equal(await page.evaluate(() => document.getElementById('reader-view').classList.contains('open')), true);
});
