// SPDX-License-Identifier: GPL-3.0-or-later
// "This book as an EPUB": works of different shapes downloaded through the real menu, each checked by Debian's
// epubcheck and read back: its text against the work's entries, line breaks included, its navigation against the
// headers, its note links in both directions, its pictures as JPEG.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();
const fflate = createRequire(import.meta.url)('../../library/vendor/fflate.js');
const run = promisify(execFile);
// Debian's epubcheck is an executable jar, which runs as a command only where the system hands jars to Java.
const EPUBCHECK = '/usr/share/java/epubcheck.jar';
const dir = mkdtempSync(path.join(os.tmpdir(), 'cf-epub-'));
test.after(() => rmSync(dir, { recursive: true, force: true }));

// The constitution (short, headers), Lewis and Clark (the largest), Day of Doom (verse), Canyons of the Colorado
// (pictures with captions) and Adams's letters (letters and footnotes).
const WORKS = ['united-states-constitution', 'journals-of-lewis-and-clark', 'day-of-doom', 'canyons-of-the-colorado',
  'adams-familiar-letters'];

const decode = (s) => s.replace(/&(amp|lt|gt|quot|apos|#\d+);/g, (all, n) =>
  ({ amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" })[n] ?? String.fromCodePoint(Number(n.slice(1))));
const textOf = (html, br = '\n') => decode(html.replace(/<br\s*\/?>/g, br).replace(/<[^>]*>/g, ''));
const plainOf = (html) => textOf(html, ' ').replace(/\s+/g, ' ').trim();

// Opens the work, then "Download" in the tools sheet and "This book as an EPUB" in the menu; answers the file.
async function downloadEpub(page, key) {
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), key);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await page.click('#qx-more-btn');
  await page.click('.ms-it[data-proxy="qx-pdf-btn"]');
  const item = page.locator('#qx-dl-menu .dl-it', { hasText: 'This book as an EPUB' });
  assert.match(await item.locator('.dl-s').textContent(), /^for e-readers · /);
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), item.click()]);
  assert.equal(download.suggestedFilename(), `${key}.epub`);
  const file = path.join(dir, `${key}.epub`);
  await download.saveAs(file);
  return file;
}

function spineFiles(files) {
  const opf = fflate.strFromU8(files['EPUB/package.opf']);
  const hrefs = Object.fromEntries([...opf.matchAll(/<item id="([^"]+)" href="([^"]+)"/g)].map((m) => [m[1], m[2]]));
  return [...opf.matchAll(/<itemref idref="([^"]+)"/g)].map((m) => hrefs[m[1]]);
}

function idsOf(html) { return new Set([...html.matchAll(/\sid="([^"]+)"/g)].map((m) => m[1])); }

test('each work downloads as an EPUB that epubcheck passes and that reads back as the work', async () => {
  const page = await lib.newPage({ width: 1280, height: 860 });
  await page.goto('/');
  await lib.waitForBoot(page);
  const files = [];
  for (const key of WORKS) files.push(await downloadEpub(page, key));
  assert.deepEqual(lib.errors(page), []);

  // epubcheck takes one file a run: the runs go side by side.
  const checks = await Promise.all(files.map((file) =>
    run('java', ['-jar', EPUBCHECK, '-q', file], { maxBuffer: 1 << 24 }).then(({ stdout, stderr }) => stdout + stderr, (e) => e.stdout + e.stderr + e.message)));
  checks.forEach((out, i) => assert.equal(out.trim(), '', `epubcheck on ${WORKS[i]}: ${out}`));

  for (const key of WORKS) {
    const bytes = readFileSync(path.join(dir, `${key}.epub`));
    assert.equal(bytes.subarray(30, 38).toString(), 'mimetype', `${key}: the mimetype comes first`);
    assert.equal(bytes.readUInt16LE(8), 0, `${key}: the mimetype is stored`);
    const zip = fflate.unzipSync(new Uint8Array(bytes));
    const text = await page.evaluate((k) => ({ entries: TEXTS[k].entries, footnotes: TEXTS[k].footnotes, title: TEXTS[k].title }), key);
    const spine = spineFiles(zip);
    const pages = Object.fromEntries(spine.map((href) => [href, fflate.strFromU8(zip['EPUB/' + href])]));
    const chapters = spine.filter((href) => /^text-/.test(href));

    // The text, block by block, as the entries give it; a picture's caption is its text.
    const blocks = chapters.flatMap((href) => [...pages[href].matchAll(/<(h2|p|figcaption)\b[^>]*>([\s\S]*?)<\/\1>/g)]
      .map((m) => (m[1] === 'h2' ? plainOf(m[2]) : textOf(m[2]))));
    const expected = text.entries.filter((e) => e.t).map((e) => {
      if (e.sp === 'HDR') return plainOf(e.t);
      const only = /^<img\s[^>]*>$/.test(e.t.trim());
      return only ? decode(/alt="([^"]*)"/.exec(e.t)[1]) : textOf(e.t);
    }).filter((t) => t !== '');
    assert.equal(blocks.length, expected.length, `${key}: one block per entry`);
    for (let i = 0; i < expected.length; i++) assert.equal(blocks[i], expected[i], `${key}: block ${i}`);

    // The navigation: the title page, every header in order (or the text when there is none), the notes.
    const nav = fflate.strFromU8(zip['EPUB/nav.xhtml']);
    const toc = nav.slice(0, nav.indexOf('</nav>'));
    const links = [...toc.matchAll(/<a href="([^"#]+)(?:#([^"]+))?">([\s\S]*?)<\/a>/g)];
    const headers = text.entries.filter((e) => e.sp === 'HDR' && plainOf(e.t)).map((e) => plainOf(e.t));
    const labels = links.map((m) => decode(m[3]));
    assert.deepEqual(labels, [text.title, ...(headers.length ? headers : ['Text']), ...(text.footnotes.length ? ['Notes'] : [])], `${key}: contents`);
    for (const [, file, id] of links) {
      assert.ok(pages[file], `${key}: ${file} is in the spine`);
      if (id) assert.ok(idsOf(pages[file]).has(id), `${key}: ${file}#${id} exists`);
    }

    // Every note reference reaches its note, and every note with a reference leads back to one of its own.
    const notes = pages['notes.xhtml'] || '';
    const noteIds = idsOf(notes);
    const refsTo = {};
    for (const href of chapters) {
      for (const m of pages[href].matchAll(/<a class="noteref" epub:type="noteref" id="([^"]+)" href="notes\.xhtml#([^"]+)">/g)) {
        assert.ok(noteIds.has(m[2]), `${key}: ${m[2]} exists`);
        (refsTo[m[2]] ||= []).push(`${href}#${m[1]}`);
      }
    }
    const asides = [...notes.matchAll(/<aside epub:type="footnote" id="([^"]+)"><p>(?:<a href="([^"]+)">)?/g)];
    assert.equal(asides.length, text.footnotes.length, `${key}: every footnote is an EPUB footnote`);
    for (const [, id, back] of asides) {
      if (refsTo[id]) assert.ok(refsTo[id].includes(back), `${key}: ${id} links back to its reference`);
      else assert.equal(back, undefined, `${key}: ${id}, never referred to, has no link back`);
    }
    if (key === 'adams-familiar-letters') assert.ok(Object.keys(refsTo).length > 100, 'the letters link their notes');

    // Pictures: JPEG, each one named in the text.
    const pictures = Object.keys(zip).filter((name) => name.startsWith('EPUB/images/'));
    for (const name of pictures) assert.deepEqual([...zip[name].subarray(0, 3)], [0xff, 0xd8, 0xff], `${name} is a JPEG`);
    if (key === 'canyons-of-the-colorado') assert.ok(pictures.length > 50, `the pictures are carried (${pictures.length})`);
  }
});

test('the download menu in every theme at 400 and 1280 px: its EPUB item, focus on it, and nothing axe finds', async () => {
  const page = await lib.open('/#/read/day-of-doom');
  await page.waitForSelector('#reader-content [data-entry-idx]');
  const themes = await lib.global(page, 'qxThemeNames');
  assert.ok(themes.length >= 5, `themes: ${themes}`);
  for (const width of [400, 1280]) {
    await page.setViewportSize({ width, height: 860 });
    for (const theme of themes) {
      await page.evaluate((t) => qxSetTheme(t), theme);
      await page.click('#qx-more-btn');
      await page.click('.ms-it[data-proxy="qx-pdf-btn"]');
      await page.waitForSelector('#qx-dl-menu.open');
      const items = await page.$$eval('#qx-dl-menu .dl-it', (els) => els.map((el) => el.querySelector('.dl-l').textContent));
      assert.deepEqual(items, ['This book as an EPUB', 'The whole library'], `${theme} ${width}`);
      assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('#qx-dl-menu .dl-it')), 'the EPUB item has the focus');
      await lib.screenshots(page, `epub-menu-${theme}`, { themes: [theme], widths: [width] });
      assert.deepEqual(await lib.axe(page, { include: '#qx-dl-menu' }), [], `${theme} ${width}`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#qx-dl-menu:not(.open)', { state: 'attached' });
    }
  }
  assert.deepEqual(lib.errors(page), []);
});

test("a work's detail sheet downloads its EPUB; a picture that cannot be read is told and nothing is offered", async () => {
  const page = await lib.open('/');
  await page.evaluate(() => openDetail(qxResolveDialogue('united-states-constitution')));
  await page.waitForSelector('#book-detail.open #detail-epub');
  assert.equal(await page.textContent('#detail-epub'), 'Download as an EPUB');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#detail-epub')]);
  assert.equal(download.suggestedFilename(), 'united-states-constitution.epub');
  assert.deepEqual(lib.errors(page), []);
  assert.deepEqual(await lib.axe(page, { include: '#book-detail' }), []);
  await lib.screenshots(page, 'epub-detail');
  await page.evaluate(() => closeDetail());

  await page.route('**/figures/canyons-of-the-colorado.*', (route) => route.fulfill({ status: 404, body: '' }));
  let offered = false;
  page.on('download', () => { offered = true; });
  const answer = await page.evaluate(() => qxDownloadEpub(qxResolveDialogue('canyons-of-the-colorado')));
  assert.equal(answer, false);
  const told = await page.locator('.toast.err').last().textContent();
  assert.match(told, /^The EPUB of Canyons of the Colorado could not be made: picture figures\/canyons-of-the-colorado\.\d+\.webp answered 404$/);
  assert.equal(offered, false);
});

test('the whole library: a progress panel with a Cancel, then one ZIP of every EPUB, each sound and a sample valid', async () => {
  const page = await lib.open('/#/read/common-sense');
  await page.waitForSelector('#reader-content [data-entry-idx]');
  const openMenu = async () => {
    await page.click('#qx-more-btn');
    await page.click('.ms-it[data-proxy="qx-pdf-btn"]');
  };
  const whole = page.locator('#qx-dl-menu .dl-it', { hasText: 'The whole library' });

  // Cancelled after its first works: told, and nothing offered.
  let offered = 0;
  page.on('download', () => { offered++; });
  await openMenu();
  await whole.click();
  await page.waitForSelector('#qx-lib-zip.open');
  await page.waitForFunction(() => document.querySelector('#qx-lib-zip progress').value >= 2);
  assert.match(await page.textContent('#qx-lib-zip .qx-lib-zip-s'), /^Making \d+ of 53: /);
  assert.deepEqual(await lib.axe(page, { include: '#qx-lib-zip' }), []);
  await lib.screenshots(page, 'epub-library-progress');
  await page.click('#qx-lib-zip .qx-lib-zip-x');
  await page.waitForSelector('#qx-lib-zip:not(.open)', { state: 'attached' });
  assert.equal(await page.locator('.toast').last().textContent(), 'The whole library: cancelled');
  assert.equal(offered, 0);

  await openMenu();
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }), whole.click()]);
  assert.equal(download.suggestedFilename(), 'calimere-fennick-library.zip');
  const file = path.join(dir, 'library.zip');
  await download.saveAs(file);
  assert.deepEqual(lib.errors(page), []);

  await run('unzip', ['-tq', file]);
  const zip = fflate.unzipSync(new Uint8Array(readFileSync(file)));
  const keys = await page.evaluate(() => DIALOGUES.map((d) => d.key));
  assert.deepEqual(Object.keys(zip).sort(), keys.map((k) => k + '.epub').sort());
  const inner = path.join(dir, 'inner');
  await run('unzip', ['-q', file, '-d', inner]);
  for (const name of Object.keys(zip)) await run('unzip', ['-tq', path.join(inner, name)]);
  const sample = ['united-states-constitution', 'day-of-doom', 'myths-of-the-cherokee'];
  const checks = await Promise.all(sample.map((k) =>
    run('java', ['-jar', EPUBCHECK, '-q', path.join(inner, k + '.epub')], { maxBuffer: 1 << 24 }).then(({ stdout, stderr }) => stdout + stderr, (e) => e.stdout + e.stderr + e.message)));
  checks.forEach((out, i) => assert.equal(out.trim(), '', `epubcheck on ${sample[i]}: ${out}`));
});
