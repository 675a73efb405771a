// SPDX-License-Identifier: GPL-3.0-or-later
// The Explain panel: the button in the selection toolbar, the lookup against a cards file (a fixture served at
// books/cx-about.js), the message when there is none, and closing by Escape and by opening another work; then the
// packed cards in the real works.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';
import { bookFile } from './reader-fixture.mjs';
import { WORK, OTHER, studyPage, select } from './study-fixture.mjs';

const lib = useLibrary();

const CARDS = {
  cards: [
    { title: 'Freedom of the press', kind: 'term', names: ['freedom of the press', 'press'], text: 'The right to print without a licence <b>or</b> censor.' },
    { title: 'Alpha', kind: 'person', names: ['Alpha'], text: 'The first voice of the fixture.' }
  ]
};
const cardsFile = `(function(){window.__qxCxRegister("@about", ${JSON.stringify(CARDS)});})();`;

async function serveCards(page, status = 200) {
  const seen = [];
  await page.route('**/books/cx-about.js', (route) => {
    seen.push(route.request().url());
    return status === 200 ? route.fulfill({ contentType: 'text/javascript', body: cardsFile }) : route.fulfill({ status, body: 'missing' });
  });
  return seen;
}

// The panel's answer once the lookup is done: its message, or each card as "title | kind | text".
const body = (page) => page.waitForFunction(() => {
  const b = document.querySelector('#qx-cx.open .cx-body');
  if (!b || b.textContent === 'Looking…') return false;
  const cards = Array.from(b.querySelectorAll('.cx-card'));
  return cards.length ? cards.map((c) => Array.from(c.children).map((e) => e.textContent).join(' | ')).join('\n') : b.textContent;
}).then((h) => h.jsonValue());

const missingCards = (page) => page.route('**/books/cx-about.js', (route) => route.fulfill({ status: 404, body: 'missing' }));

test('without a cards file: Explain is the toolbar\'s last button, and the panel says the cards could not be loaded', async () => {
  const page = await studyPage(lib, { prepare: missingCards });
  await select(page, 6, 0, 6, 20);
  const last = await page.$eval('#qx-seltool', (t) => {
    const b = t.lastElementChild;
    return { cls: b.className, label: b.querySelector('.cx-lb').textContent, title: b.title, aria: b.getAttribute('aria-label') };
  });
  assert.deepEqual(last, { cls: 'qx-cx-btn', label: 'Explain', title: 'Explain: who or what this is', aria: 'Explain this passage' });
  await page.click('#qx-seltool .qx-cx-btn');
  assert.equal(await page.$('#qx-seltool'), null);
  await page.waitForSelector('#qx-cx.open');
  assert.equal(await body(page), 'The cards could not be loaded.');
  const state = await page.evaluate(() => ({
    title: document.querySelector('#qx-cx .cx-ttl').textContent,
    veil: document.getElementById('qx-cx-veil').classList.contains('open'),
    root: document.documentElement.classList.contains('qx-cx-on'),
    role: document.getElementById('qx-cx').getAttribute('role'),
    label: document.getElementById('qx-cx').getAttribute('aria-label')
  }));
  assert.deepEqual(state, { title: 'Explain Common Sense', veil: true, root: true, role: 'dialog', label: 'Explanation and commentary' });

  // Escape closes the panel only; the reader stays open.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qx-cx.open', { state: 'detached' });
  assert.equal(await page.evaluate(() => document.getElementById('reader-view').classList.contains('open') &&
    !document.documentElement.classList.contains('qx-cx-on')), true);
});

test('a cards file: the cards named in the selection are shown in their order, as text; none gives the Part\'s message', async () => {
  let requests;
  const page = await studyPage(lib, { prepare: async (p) => { requests = await serveCards(p); } });
  await select(page, 6, 0, 6, 40); // "Here the freedom of the press is argued."
  await page.click('#qx-seltool .qx-cx-btn');
  assert.equal(await body(page), 'Freedom of the press | term | The right to print without a licence <b>or</b> censor.');
  assert.equal(await page.$('#qx-cx .cx-body b'), null);
  await page.click('#qx-cx .cx-x');
  await page.waitForSelector('#qx-cx.open', { state: 'detached' });

  await select(page, 1, 0, 2, 10); // "Alpha opens the first part." and "Beta conti"
  await page.click('#qx-seltool .qx-cx-btn');
  assert.equal(await body(page), 'Alpha | person | The first voice of the fixture.');
  await page.click('#qx-cx-veil', { position: { x: 5, y: 5 } });
  await page.waitForSelector('#qx-cx.open', { state: 'detached' });

  await select(page, 3, 0, 3, 5); // "Gamma"
  await page.click('#qx-seltool .qx-cx-btn');
  assert.equal(await body(page), 'No card yet for the names or terms in this selection. Cards cover people, gods, places, works and the main technical terms.');
  assert.equal(requests.length, 1); // loaded once, then kept
});

test('a failed load is tried again; opening another work closes the panel', async () => {
  let status = 404;
  const page = await studyPage(lib, { prepare: async (p) => {
    await p.clock.install();
    await p.route('**/books/cx-about.js', (route) => (status === 200
      ? route.fulfill({ contentType: 'text/javascript', body: cardsFile })
      : route.fulfill({ status, body: 'missing' })));
  } });
  await select(page, 1, 0, 1, 5);
  await page.click('#qx-seltool .qx-cx-btn');
  assert.equal(await body(page), 'The cards could not be loaded.');
  status = 200;
  await page.keyboard.press('Escape');
  await select(page, 1, 0, 1, 5);
  await page.click('#qx-seltool .qx-cx-btn');
  assert.match(await body(page), /^Alpha \| /);

  // The panel goes with the reader's change notice, within a second of the page's clock (stopped here, so that
  // neither a slow machine nor the reader's slower checks can close it instead).
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 10));
  await page.evaluate((k) => openReader(qxResolveDialogue(k)), OTHER);
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => !!document.querySelector('#qx-cx.open')), false);
  await page.clock.resume();
  assert.equal(await page.evaluate(() => currentDialogue.key), OTHER);
});

test('a cards element in the document is used instead of a request', async () => {
  const page = await lib.newPage();
  let requested = false;
  await page.route('**/books/cx-about.js', (route) => { requested = true; return route.fulfill({ status: 404, body: '' }); });
  await lib.rewriteDocument(page, (html) => html.replace('</body>', `<script type="text/plain" id="book-cx-about">${cardsFile}</script></body>`));
  await page.goto('/#/read/' + WORK);
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  await page.evaluate(() => {
    const text = document.querySelector('#reader-content .narrative-text');
    const r = document.createRange();
    r.selectNodeContents(text);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.waitForSelector('#qx-seltool .qx-cx-btn');
  await page.click('#qx-seltool .qx-cx-btn');
  await body(page);
  assert.equal(requested, false);
});

// --- the packed cards, in the real works ------------------------------------------------------------------------

// A page on `key` at the first entry holding `needle`, with `needle` selected there and the toolbar up.
async function selectInWork(page, key, needle) {
  await page.goto('/#/read/' + key);
  await lib.waitForBoot(page);
  await page.waitForSelector('#reader-content [data-entry-idx]');
  const entry = await page.evaluate(([k, n]) => TEXTS[k].entries.findIndex((e) => e.sp === 'N' && typeof e.t === 'string' &&
    e.t.replace(/<[^>]*>/g, '').includes(n)), [key, needle]);
  assert.ok(entry >= 0, `${key} holds "${needle}"`);
  await page.evaluate((e) => { location.hash = qxBuildHash(currentDialogue.key, 'p' + e); }, entry);
  const block = `#reader-content [data-entry-idx="${entry}"]`;
  await page.waitForSelector(block);
  await page.evaluate(([sel, n]) => {
    const walker = document.createTreeWalker(document.querySelector(sel), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(n);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + n.length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return;
    }
    throw new Error(`"${n}" is not in one text node`);
  }, [block, needle]);
  await page.waitForSelector('#qx-seltool .qx-cx-btn');
  await page.click('#qx-seltool .qx-cx-btn');
  return entry;
}

const titles = (page) => body(page).then(() => page.$$eval('#qx-cx .cx-card-title', (h) => h.map((e) => e.textContent)));

test('the packed cards: a name of the journals, a selection with none, and no miss or console error on the way', async () => {
  const page = await lib.newPage();
  const misses = [];
  page.on('response', (r) => { if (r.status() >= 400) misses.push(r.url()); });
  await selectInWork(page, 'journals-of-lewis-and-clark', 'Sah-cah-gar-we-ah');
  assert.deepEqual(await titles(page), ['Sacagawea']);
  const card = await page.$eval('#qx-cx .cx-card', (c) => ({
    kind: c.querySelector('.cx-card-kind').textContent,
    dates: c.querySelector('.cx-card-dates').textContent,
    works: Array.from(c.querySelectorAll('.cx-wk')).map((a) => a.textContent)
  }));
  assert.deepEqual(card, { kind: 'person', dates: 'about 1788–1812', works: ['The Journals of Lewis and Clark'] });
  // The panel is an aside with the dialog role, as the library fixes it; axe's minor note on that role is the one
  // it gives, and is left aside here.
  const violations = (await lib.axe(page, { include: '#qx-cx' })).filter((v) => !(v.id === 'aria-allowed-role' && v.targets.join() === '#qx-cx'));
  assert.deepEqual(violations, []);
  await lib.screenshots(page, 'explain-cards', { themes: ['light', 'sepia', 'dark', 'slate', 'midnight'] });
  await page.keyboard.press('Escape');

  await selectInWork(page, 'journals-of-lewis-and-clark', 'proceeded on');
  assert.equal(await body(page), 'No card yet for the names or terms in this selection. Cards cover people, gods, places, works and the main technical terms.');
  await page.keyboard.press('Escape');
  await page.evaluate(() => { location.hash = '#/'; });
  await page.waitForFunction(() => !document.getElementById('reader-view').classList.contains('open'));
  assert.deepEqual(misses, []);
  assert.deepEqual(lib.errors(page), []);
});

test('the packed cards: the longer name wins, and a name two cards share shows the work\'s own first', async () => {
  const page = await lib.newPage();
  await selectInWork(page, 'speeches-and-letters-of-lincoln', 'John Quincy Adams');
  assert.deepEqual(await titles(page), ['John Quincy Adams']);
  await page.keyboard.press('Escape');

  // Grant's memoirs name the city, not the first president; the American Crisis the other way round.
  await selectInWork(page, 'personal-memoirs-of-grant', 'Washington');
  assert.deepEqual(await titles(page), ['Washington, D.C.', 'George Washington']);
  await page.keyboard.press('Escape');
  await selectInWork(page, 'the-american-crisis', 'Washington');
  assert.deepEqual((await titles(page)).slice(0, 2), ['George Washington', 'Washington, D.C.']);
});

test('the packed cards: a work link opens that work at the name, marked', async () => {
  const page = await lib.newPage();
  await selectInWork(page, 'the-american-crisis', 'Washington');
  await page.waitForSelector('#qx-cx .cx-card');
  const link = await page.$eval('#qx-cx .cx-card a.cx-wk[href*="personal-memoirs-of-grant"], #qx-cx .cx-card a.cx-wk[href*="inaugural-addresses"]',
    (a) => a.getAttribute('href'));
  const { key, anchor } = await page.evaluate((h) => qxParseHash(h), link);
  const entry = /^p(\d+)~h~/.exec(anchor)[1];
  await page.click(`#qx-cx a.cx-wk[href="${link}"]`);
  await page.waitForSelector('#qx-cx.open', { state: 'detached' });
  await page.waitForFunction((k) => window.currentDialogue && currentDialogue.key === k, key);
  await page.waitForSelector(`#reader-content [data-entry-idx="${entry}"] mark.qx-hit`);
  assert.match(await page.$eval(`#reader-content [data-entry-idx="${entry}"] mark.qx-hit`, (m) => m.textContent), /washington/i);
});
