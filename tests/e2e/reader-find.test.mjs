// Find in text over the largest work: the matches counted in the background, a slice at a time, are exactly those of
// one plain pass over every entry and note, in document order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();
const WORK = 'journals-of-lewis-and-clark';

test('the sliced count of a find gives exactly the matches of one pass over the whole text', async () => {
  const page = await lib.open('/#/read/' + WORK);
  await page.waitForFunction((k) => Array.isArray(TEXTS[k].entries) && document.querySelector('#reader-content [data-entry-idx]'), WORK);
  for (const query of ['the', 'Captain Lewis', 'mouth   of the']) {
    const result = await page.evaluate(async (q) => {
      const msg = document.getElementById('st-result-msg');
      qxFindLand(q, 0);
      const first = msg.textContent;
      await new Promise((done) => { const wait = () => (/\+$/.test(msg.textContent) ? setTimeout(wait, 20) : done()); wait(); });
      // The reference: the text of every entry and then every note, as the browser reads its markup.
      const text = TEXTS[currentDialogue.key];
      const textOf = (html) => new DOMParser().parseFromString(String(html || ''), 'text/html').body.textContent;
      const units = text.entries.map((e) => textOf(e && e.t)).concat((text.footnotes || []).map((n) => textOf(n.n) + textOf(n.t)));
      const re = new RegExp(q.replace(/\s+/g, '\\s+'), 'gi');
      const want = [];
      units.forEach((s, unit) => { let k = 0; for (const m of s.matchAll(re)) if (m[0].length) want.push(unit + ':' + k++); });
      return { first, count: msg.textContent, got: textMatches.map((m) => m.unit + ':' + m.k), want };
    }, query);
    assert.match(result.first, /^1 of \d+/, `${query}: the first match is shown at once`);
    assert.equal(result.count, `1 of ${result.want.length}`, `${query}: the final count`);
    assert.deepEqual(result.got, result.want, `${query}: the matches, in order`);
  }
  assert.deepEqual(lib.errors(page), []);
});
