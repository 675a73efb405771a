// SPDX-License-Identifier: GPL-3.0-or-later
// The home grid: author sections, chips, compaction, the single-work shortcut, the author view,
// favourites and name coins, in the real browser against the launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

const manifestBlock = /(<script[^>]*\bid="tolvar-manifest"[^>]*>)([\s\S]*?)(<\/script>)/;

// Authors with their work keys, in manifest order, from the page itself.
function worksByAuthor(page) {
  return page.evaluate(() => {
    const out = {};
    DIALOGUES.forEach((w) => { (out[w.author] = out[w.author] || []).push(w.key); });
    return out;
  });
}

test('a fresh profile shows every section in data order, one chip per author, and one compacted section', async () => {
  const page = await lib.open('/');
  const got = await page.evaluate(() => {
    const sections = JSON.parse(document.getElementById('qx-authors').textContent).sections
      .filter((s) => s.authors.length).map((s) => s.name);
    const headers = [...document.querySelectorAll('#grid > .period-group-header .pgh-name')].map((e) => e.textContent);
    const chips = [...document.querySelectorAll('#grid .qx-author-chip')].map((c) => c.dataset.authorGroup);
    return {
      sections, headers, chips,
      authors: new Set(DIALOGUES.map((w) => w.author)).size,
      lib3: document.body.classList.contains('qx-lib3'),
      decorated: document.querySelectorAll('#grid .period-group-header[data-decor] .pgh-orn svg').length,
      more: [...document.querySelectorAll('.qx-era-more')].map((b) => [b.dataset.era, b.querySelector('.m-n').textContent, b.querySelector('.m-t').textContent]),
      hidden: document.querySelectorAll('.qx-era-hidden').length
    };
  });
  assert.deepEqual(got.headers, got.sections);
  assert.equal(got.chips.length, got.authors);
  assert.equal(new Set(got.chips).size, got.chips.length);
  assert.equal(got.decorated, got.headers.length);
  assert.ok(got.lib3);
  assert.deepEqual(got.more, [['Colonial America', '+2', 'All 7 authors']]);
  assert.equal(got.hidden, 2);

  await page.click('.qx-era-more');
  const afterClick = await page.evaluate(() => document.querySelectorAll('.qx-era-hidden, .qx-era-more').length);
  assert.equal(afterClick, 0);
  const afterRedraw = await page.evaluate(() => {
    setFilter('Thomas Jefferson');
    setFilter('All');
    return document.querySelectorAll('.qx-era-hidden, .qx-era-more').length;
  });
  assert.equal(afterRedraw, 0, 'an opened section stays open across redraws');
});

test('a single-work author chip goes straight to the reader route by click, Enter and Space', async () => {
  for (const how of ['click', 'Enter', 'Space']) {
    const page = await lib.open('/');
    const byAuthor = await worksByAuthor(page);
    const [author, keys] = Object.entries(byAuthor).find(([, k]) => k.length === 1);
    const chip = page.locator(`.qx-author-chip[data-author-group="${author}"]`);
    if (how === 'click') await chip.click();
    else { await chip.focus(); await page.keyboard.press(how); }
    await page.waitForFunction((k) => location.hash.startsWith('#/read/' + encodeURIComponent(k)), keys[0], { timeout: 30000 })
      .catch(async (e) => { throw new Error(`${how}: hash is ${await page.evaluate(() => location.hash)}`, { cause: e }); });
    assert.equal(await page.evaluate(() => CURRENT_FILTER), 'All', how);
    assert.equal(await page.evaluate(() => document.body.classList.contains('qx-author-view')), false, how);
  }
});

test('a two-work author chip opens the author view with its back bar and both titles in manifest order', async () => {
  const page = await lib.open('/');
  const byAuthor = await worksByAuthor(page);
  const [author, keys] = Object.entries(byAuthor).find(([, k]) => k.length === 2);
  await page.click(`.qx-author-chip[data-author-group="${author}"]`);
  const view = await page.evaluate(() => ({
    hash: location.hash,
    count: document.querySelector('.qx-backbar .author-group-count').textContent,
    keys: [...document.querySelectorAll('.qx-title-list button')].map((b) => b.dataset.key),
    authorView: document.body.classList.contains('qx-author-view')
  }));
  assert.equal(view.hash, '');
  assert.equal(view.count, `${author} · 2 works`);
  assert.deepEqual(view.keys, keys);
  assert.ok(view.authorView);

  await page.click('.qx-title-list button >> nth=1');
  assert.equal(await page.evaluate(() => _detailBook.key), keys[1]);
  await page.evaluate(() => closeDetail());
  await page.click('.qx-backbar');
  assert.equal(await page.evaluate(() => [CURRENT_FILTER, document.querySelectorAll('#grid .qx-author-chip').length > 10].join()), 'All,true');
});

test('the detail sheet star adds and removes the favourites row card at once', async () => {
  const page = await lib.open('/');
  const keys = await page.evaluate(() => [DIALOGUES[3].key, DIALOGUES[7].key]);
  const state = () => page.evaluate(() => {
    const sec = document.getElementById('qx-fav-section');
    return {
      shown: !!sec && sec.style.display !== 'none',
      sub: sec ? document.getElementById('qx-fav-sub').textContent : '',
      cards: [...document.querySelectorAll('#qx-fav-row .qx-fav-card')].map((c) => c.dataset.key),
      button: document.querySelector('#qx-detail-fav .tx').textContent,
      stored: JSON.parse(localStorage.getItem('qx-favs') || '[]')
    };
  });
  // The sheet rises in; the click waits for it to stand still (Firefox's click aims where the button is at the time).
  const openAndToggle = async (key) => {
    await page.evaluate((k) => {
      openDetail(DIALOGUES.find((w) => w.key === k));
      return Promise.all(document.getElementById('book-detail').getAnimations({ subtree: true })
        .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity).map((a) => a.finished.catch(() => {})));
    }, key);
    await page.click('#qx-detail-fav');
  };

  await openAndToggle(keys[0]);
  assert.deepEqual(await state(), { shown: true, sub: '1 starred work', cards: [keys[0]], button: 'In your favorites', stored: [keys[0]] });
  assert.ok(await page.evaluate(() => document.getElementById('book-detail').classList.contains('open')), 'the click stays inside the sheet');
  await openAndToggle(keys[1]);
  assert.deepEqual((await state()).cards, [keys[1], keys[0]]);
  await openAndToggle(keys[1]);
  await openAndToggle(keys[0]);
  const last = await state();
  assert.deepEqual([last.shown, last.button, last.stored], [false, 'Add to favorites', []]);

  // A stored key that is not in the collection is ignored.
  await page.evaluate((k) => { localStorage.setItem('qx-favs', JSON.stringify(['no-such-work', k])); __qxHomeUtil.renderFavs(); }, keys[0]);
  assert.deepEqual((await state()).cards, [keys[0]]);
});

test('the home is drawn once at start: the favourites row with it, and no later redraw replaces the chips', async () => {
  const page = await lib.newPage();
  await page.addInitScript(() => {
    localStorage.setItem('qx-favs', JSON.stringify(['common-sense']));
    // After the boot list (the boot step's drawing): what the first drawing held, then every chip replaced after it.
    window.__chipsReplaced = 0;
    const afterBoot = () => {
      window.__firstDrawing = { favs: [...document.querySelectorAll('#qx-fav-row .qx-fav-card')].map((c) => c.dataset.key),
        chips: document.querySelectorAll('#grid .qx-author-chip').length };
      new MutationObserver((records) => records.forEach((r) => r.removedNodes.forEach((n) => {
        if (n.classList && n.classList.contains('qx-author-chip')) window.__chipsReplaced++;
      }))).observe(document.getElementById('grid'), { childList: true });
    };
    document.addEventListener('DOMContentLoaded', () => __qxOnBoot('test/after-boot', afterBoot));
  });
  await page.goto('/');
  // The grid settles 1.2 s after the start, past the moments any start-up redraw would come.
  await page.waitForFunction(() => document.body.classList.contains('qx-grid-settled'));
  const seen = await page.evaluate(() => ({ first: window.__firstDrawing, replaced: window.__chipsReplaced }));
  assert.deepEqual(seen.first.favs, ['common-sense']);
  assert.ok(seen.first.chips > 0);
  assert.equal(seen.replaced, 0);
});

test('an author missing from every section lands in "Other" at the end', async () => {
  const page = await lib.newPage();
  await lib.rewriteDocument(page, (html) => html.replace(manifestBlock, (m, open, json, close) => {
    const manifest = JSON.parse(json);
    const extra = JSON.parse(JSON.stringify(manifest.books[0]));
    extra.meta.key = 'unlisted-work';
    extra.meta.author = 'Unlisted <Author>';
    manifest.books.splice(1, 0, extra);
    return open + JSON.stringify(manifest) + close;
  }));
  await page.goto('/');
  await lib.waitForBoot(page);
  const tail = await page.evaluate(() => {
    const kids = [...document.getElementById('grid').children];
    const last = kids.map((k, i) => [k, i]).filter(([k]) => k.classList.contains('period-group-header')).pop();
    return {
      name: last[0].querySelector('.pgh-name').textContent,
      decor: last[0].dataset.decor,
      chips: kids.slice(last[1] + 1).map((k) => k.dataset.authorGroup),
      label: kids.slice(last[1] + 1)[0].getAttribute('aria-label')
    };
  });
  assert.deepEqual(tail, { name: 'Other', decor: 'other', chips: ['Unlisted <Author>'], label: 'Unlisted <Author>, 1 work' });
});

test('name coins wrap long names into lines of at most ten characters and shrink the type; small, they show initials', async () => {
  const page = await lib.open('/');
  const cases = [
    // name, lines, font size, initials shown on a small coin
    ['Black Hawk', ['BLACK HAWK'], 34, 'BH'],
    ['Lewis & Clark', ['LEWIS &', 'CLARK'], 48, 'LC'],
    ['J. Hector St. John de Crèvecœur', ['J. HECTOR', 'ST. JOHN', 'DE', 'CRÈVECŒUR'], 38, 'JC'],
    ['Charles A. Eastman (Ohiyesa)', ['CHARLES A.', 'EASTMAN', '(OHIYESA)'], 34, 'CE'],
    ['The Iroquois', ['THE', 'IROQUOIS'], 42, 'I'],
    ['Zo', ['ZO'], 64, 'Z']
  ];
  for (const [name, lines, size, initials] of cases) {
    const coin = await page.evaluate((n) => {
      const svg = new DOMParser().parseFromString(decodeURIComponent(__qxHomeUtil.nameCoin(n).split(',').slice(1).join(',')), 'image/svg+xml');
      const inks = [...svg.querySelectorAll('.cn text[fill="#3a2810"]')];
      return { lines: inks.map((t) => t.textContent), sizes: [...new Set(inks.map((t) => t.getAttribute('font-size')))],
        initials: svg.querySelector('.ci text[fill="#3a2810"]').textContent };
    }, name);
    assert.deepEqual(coin, { lines, sizes: [String(size)], initials }, name);
  }
  // Which of the two the coin shows depends on the size it is drawn at: the grid's 50-pixel medal gets the initials.
  const inkAt = async (px) => {
    // The picture decoded before the probe shows it and two frames after, so the shot holds it painted (Firefox
    // paints a background picture a frame or more after the element that names it).
    await page.evaluate(async (size) => {
      const uri = __qxHomeUtil.nameCoin('Black Hawk');
      const picture = new Image();
      picture.src = uri;
      await picture.decode();
      const probe = document.createElement('div');
      probe.id = 'coin-probe';
      probe.style.cssText = `position:fixed;left:0;top:0;z-index:2147483647;width:${size}px;height:${size}px;background:center/cover no-repeat`;
      probe.style.backgroundImage = `url("${uri}")`;
      document.body.append(probe);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }, px);
    const shot = Buffer.from(await page.screenshot({ clip: { x: 0, y: 0, width: px, height: px } })).toString('base64');
    return page.evaluate(async (png) => {
      document.getElementById('coin-probe').remove();
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      // Dark ink across the coin's middle band: big initials fill it, a fine line of the name barely marks it.
      const band = g.getImageData(0, Math.round(img.height * 0.35), img.width, Math.round(img.height * 0.3)).data;
      let ink = 0;
      for (let i = 0; i < band.length; i += 4) if (band[i] < 110) ink++;
      return ink / (band.length / 4);
    }, shot);
  };
  const shown = { small: await inkAt(50), large: await inkAt(300) };
  assert.ok(shown.small > 2 * shown.large, `initials ink the small coin (${shown.small.toFixed(3)} vs ${shown.large.toFixed(3)})`);
  const medal = await page.evaluate(() => [qxAuthorMedal('Nobody With A Portrait').startsWith('data:image/svg+xml;charset=utf-8,'),
    __qxHomeUtil.nameCoin('Nobody With A Portrait') === qxAuthorMedal('Nobody With A Portrait')]);
  assert.deepEqual(medal, [true, true]);
});
