// SPDX-License-Identifier: GPL-3.0-or-later
// "About this library" in the real browser: the footer's link opens the licence notice the program ships, which
// names every third-party part of the build, and shows whatever the notice file holds as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { useLibrary, REPO } from './harness.mjs';

const lib = useLibrary();

// Every part of the build the notice must name, with what it must say of it.
const NAMED = [
  ['the program', 'GNU General Public License as published by the Free Software Foundation, either version 3'],
  ['the collection', 'public domain in the United States'],
  ['EB Garamond', 'SIL OPEN FONT LICENSE Version 1.1'],
  ['Cinzel', 'SIL OPEN FONT LICENSE Version 1.1'],
  ['Literata', 'SIL OPEN FONT LICENSE Version 1.1'],
  ['Boost.Beast', 'Boost Software License - Version 1.0'],
  ['Boost.Asio', 'Boost Software License - Version 1.0'],
  ['zlib', 'Jean-loup Gailly and Mark Adler'],
  ['MinGW-w64 runtime', 'Zope Public License, Version 2.1'],
  ['gdtoa', 'LUCENT DISCLAIMS ALL WARRANTIES'],
  ['winpthreads', 'Lockless Inc.'],
  ['libstdc++', 'GCC Runtime Library Exception'],
  ['cmark', 'John MacFarlane'],
  ['libdeflate', 'Eric Biggers'],
  ['libwebp', 'Google Inc.'],
  ['nlohmann/json', 'Niels Lohmann'],
  ['linkedom', 'ISC licence'],
  ['Playwright', 'Apache License 2.0'],
  ['Puppeteer', 'Apache License 2.0'],
  ['axe-core', 'Mozilla Public License 2.0'],
  ['GoogleTest', 'BSD 3-clause']
];

// What the build itself says it uses, so that a part added later without a line in the notice fails here: each
// typeface's copyright line, the packer's libraries and the npm packages.
function partsOfTheBuild() {
  const fonts = readdirSync(path.join(REPO, 'content/fonts')).filter((f) => f.endsWith('-LICENSE.txt'))
    .map((f) => readFileSync(path.join(REPO, 'content/fonts', f), 'utf8').split(' (')[0]);
  const packer = [...readFileSync(path.join(REPO, 'packer/CMakeLists.txt'), 'utf8')
    .matchAll(/^cf_find_host_library\(\S+ \S+ (\S+) /gm)].map((m) => m[1]);
  const npm = Object.keys(JSON.parse(readFileSync(path.join(REPO, 'package.json'), 'utf8')).devDependencies)
    .map((name) => name.replace(/-core$/, ''));
  return [...fonts, ...packer, ...npm];
}

const dialogText = (page) => page.evaluate(() => document.querySelector('#qx-about .qx-about-box').innerText);

async function openFromFooter(page) {
  await page.click('.lib-footer a.qx-about-link');
  await page.waitForSelector('#qx-about.open .qx-about-notice h3, #qx-about.open .qx-about-failed');
}

test('the footer link opens the notice, which names every part of the build and its licence', async () => {
  const page = await lib.shared();
  const link = await page.$eval('.lib-footer a.qx-about-link', (a) => ({ text: a.textContent, href: a.href }));
  assert.deepEqual(link, { text: 'About this library', href: `${lib.baseURL}/licences.txt` });
  await openFromFooter(page);
  const text = await dialogText(page);
  for (const [name, says] of NAMED) {
    assert.ok(text.includes(name), `names ${name}`);
    assert.ok(text.includes(says), `${name}: ${says}`);
  }
  for (const part of partsOfTheBuild()) {
    assert.ok(text.toLowerCase().includes(part.toLowerCase()), `names ${part}, which the build uses`);
  }
  assert.ok(text.includes('TERMS AND CONDITIONS'), 'the GPL in full');
  // The headings the notice underlines, in its order, under the dialog's own.
  const headings = await page.$$eval('#qx-about h2, #qx-about h3', (hs) => hs.map((h) => h.textContent));
  assert.deepEqual(headings.slice(0, 4), ['About this library', 'Calimere Fennick', 'What the program carries from others',
    'Used to build the program, not part of it']);
  // A wrapped paragraph reads as one line of text; a list keeps its items apart.
  assert.ok(text.includes('redistribute it and/or modify it under the terms of the GNU General Public License'));
  assert.match(text, /appreciated but is not required\.\n2\. Altered source versions/);

  await page.keyboard.press('Escape');
  await page.waitForSelector('#qx-about:not(.open)', { state: 'attached' });
  assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('.qx-about-link')),
    'the focus is back on the link');
  assert.deepEqual(lib.errors(page), []);
});

test('the notice is a plain-text file of the tree, which the dialog links', async () => {
  const page = await lib.shared();
  const served = await page.evaluate(async () => {
    const response = await fetch('/licences.txt');
    return { type: response.headers.get('content-type'), start: (await response.text()).slice(0, 17) };
  });
  assert.deepEqual(served, { type: 'text/plain; charset=utf-8', start: 'Calimere Fennick\n' });
  await openFromFooter(page);
  const file = await page.$eval('#qx-about a.qx-about-file', (a) => ({ href: a.href, target: a.target }));
  assert.deepEqual(file, { href: `${lib.baseURL}/licences.txt`, target: '_blank' });
  await page.click('#qx-about .qx-about-x');
  await page.waitForSelector('#qx-about:not(.open)', { state: 'attached' });
});

test('whatever the notice file holds is shown as text, and one that cannot be read says so', async () => {
  const page = await lib.newPage();
  let answer = (route) => route.abort();
  await page.route('**/licences.txt', (route) => answer(route));
  await page.goto('/');
  await lib.waitForBoot(page);
  await openFromFooter(page);
  assert.match(await page.textContent('#qx-about .qx-about-failed'), /could not be read/);
  await page.keyboard.press('Escape');

  answer = (route) => route.fulfill({
    contentType: 'text/plain; charset=utf-8',
    body: 'Title <b>bold</b>\n=====\n\n<img src=x onerror="window.__hit=1"> and &amp; stay as typed.'
  });
  await openFromFooter(page);
  const shown = await page.evaluate(() => ({
    heading: document.querySelector('#qx-about .qx-about-notice h3').textContent,
    paragraph: document.querySelector('#qx-about .qx-about-notice p').textContent,
    elements: document.querySelectorAll('#qx-about .qx-about-notice b, #qx-about .qx-about-notice img').length,
    hit: window.__hit
  }));
  assert.deepEqual(shown, {
    heading: 'Title <b>bold</b>',
    paragraph: '<img src=x onerror="window.__hit=1"> and &amp; stay as typed.',
    elements: 0,
    hit: undefined
  });
});

test('the dialog in every theme at both widths: no serious or critical axe violation', async () => {
  const page = await lib.shared();
  await openFromFooter(page);
  const themes = ['light', 'sepia', 'dark', 'slate', 'midnight'];
  await lib.screenshots(page, 'about', { themes });
  for (const theme of themes) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    const serious = (await lib.axe(page, { include: '#qx-about' }))
      .filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(serious, [], theme);
  }
  await page.evaluate(() => { qxSetTheme('light'); qxCloseAbout(); });
});
