// SPDX-License-Identifier: GPL-3.0-or-later
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// The scene draws in a worker that its canvas is handed to, which the page cannot read: the scene's probe answers
// the frames drawn so far, the canvas's size and, asked for rows, their pixels (as it does when it draws in the page).
const probe = (page, request) => page.evaluate(async (request) => {
  const answer = await __qxLib3D.probe(request);
  return { ...answer, pixels: answer.pixels && [...answer.pixels] };
}, request);
const frames = async (page) => (await probe(page)).frames;

// Waits until `fn` (run in the page, and awaited there: waitForFunction would not await the probe) holds.
async function until(page, fn, arg, { timeout = 30000, why = 'a condition' } = {}) {
  for (const end = Date.now() + timeout; ;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${why}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Waits until the scene has drawn more than `more` frames after the n-th.
const framesPass = (page, n, more, options = {}) => until(page, async ([n, more]) =>
  (await __qxLib3D.probe()).frames > n + more, [n, more], { why: `${more} frames`, ...options });

const classes = (page) => page.evaluate(() => [...document.documentElement.classList]);
// Waits for n frames of the page itself, whether or not the scene draws.
const pageFrames = (page, n = 12) => page.evaluate((n) => new Promise((done) => {
  let seen = 0;
  const next = () => (++seen >= n ? done() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), n);

// A first visit on '/', up to the start screen's title over a running scene.
async function startScreen(options = {}) {
  const page = await lib.newPage({ intro: true, ...options });
  if (options.inPage) await page.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
  if (options.init) await page.addInitScript(options.init);
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-intro-title');
  return page;
}

// The same on the page clock, stopped once the title is up: timers advance only when the test says so.
async function pausedStartScreen() {
  const page = await lib.newPage({ intro: true });
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await lib.pauseClock(page);
  await lib.startTitleUp(page);
  return page;
}

async function enter(page) {
  await page.mouse.click(20, 20);
  await page.waitForFunction(() => !document.documentElement.classList.contains('qx-intro'));
}

test('the start screen is decided in the head from the address, the motion preference and the stored switch', async () => {
  const cases = [
    ['/', {}, true],
    ['/#/read/common-sense', {}, false],
    ['/#/read/common-sense/p-3', {}, false],
    ['/#my-BOOK-list', {}, false],
    ['/#network', {}, false],
    ['/#encyclopedia', {}, false],
    ['/#encyclopedias', {}, true],
    ['/?q=constitution', {}, false],
    ['/?lang=en&q=paine', {}, false],
    ['/?query=paine', {}, true],
    ['/#author/Thomas%20Paine', {}, true],
    ['/', { reducedMotion: 'reduce' }, false],
    ['/', { lib3d: 'off' }, false],
    ['/', { lib3d: 'on' }, true],
    ['/', { storage: 'blocked' }, false]
  ];
  // The decision is the head's: each case is served the document up to the script after it, so that no case pays
  // for a boot that the case does not look at.
  const headOnly = (html) => {
    const end = /<script\b[^>]*\bid="qx-theme-head-js"[^>]*>[\s\S]*?<\/script>/.exec(html);
    if (!end) throw new Error('the document has no qx-theme-head-js script');
    return html.slice(0, end.index + end[0].length);
  };
  // One page for the cases that storage can hold (each starts from empty storage), one for blocked storage.
  const first = await lib.newPage({ intro: true });
  await lib.rewriteDocument(first, headOnly);
  for (const [url, { lib3d, reducedMotion = 'no-preference', storage }, shows] of cases) {
    const page = storage === 'blocked' ? await lib.newPage({ intro: true, storage }) : first;
    if (page !== first) await lib.rewriteDocument(page, headOnly);
    if (page === first) {
      await lib.seed(page, {});
      await page.evaluate((v) => {
        localStorage.clear();
        sessionStorage.clear();
        if (v) localStorage.setItem('tolvar_lib3d', v);
      }, lib3d || null);
      await page.emulateMedia({ reducedMotion });
    }
    await page.goto(url);
    const atHead = await page.evaluate(() => document.documentElement.classList.contains('qx-intro'));
    assert.equal(atHead, shows, `${url} ${JSON.stringify({ reducedMotion, storage })} ${lib3d || ''}`);
    assert.deepEqual(lib.errors(page), [], url);
  }
});

test('the start screen paints its title in the first frame, so paint-timing tools see a contentful paint', async () => {
  const page = await startScreen();
  // Reported while the start screen stands untouched, the library under it still transparent: the paint was the
  // start screen's own. (When it comes is the machine's business: a busy one paints late.)
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length === 1);
  assert.deepEqual(await classes(page).then((c) => ['qx-intro', 'qx-intro-reveal'].filter((k) => c.includes(k))), ['qx-intro']);
  await page.context().close();
});

test('reduced motion: no scene and no start screen; the hall picture shows', async () => {
  const page = await lib.open('/', { intro: true, reducedMotion: 'reduce' });
  await page.waitForFunction(() => document.documentElement.classList.contains('qx-lib3d-off'));
  await pageFrames(page);
  assert.equal(await page.$('#qx-lib3d'), null);
  assert.equal(await lib.global(page, '__qxLib3D'), undefined);
  assert.ok(!(await classes(page)).includes('qx-intro'));
  assert.notEqual(await page.$eval('#qx-hall-pic', (e) => getComputedStyle(e).display), 'none');
  assert.deepEqual(lib.errors(page), []);
});

test('storage that cannot be read: no start screen, the scene on', async () => {
  const page = await lib.open('/', { intro: true, storage: 'blocked' });
  await page.waitForFunction(() => document.documentElement.classList.contains('qx-lib3d-on'));
  assert.ok(!(await classes(page)).includes('qx-intro'));
  assert.equal(await page.evaluate(() => qxLib3DEnabled()), false);
  assert.deepEqual(lib.errors(page), []);
});

test('the start tap never reaches the control beneath it; a click a second later does', async () => {
  const page = await pausedStartScreen();
  assert.equal(await page.textContent('#qx-intro-title .m'), 'Calimere Fennick');
  assert.equal(await page.textContent('#qx-intro-title .qx-st-tag'), 'The library of the United States');
  assert.equal(await page.textContent('#qx-intro-title .qx-enter-hint'), 'Click to start');

  const box = await page.$eval('#lib-theme-btn', (b) => { const r = b.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
  await page.mouse.click(box.x, box.y);
  assert.ok((await classes(page)).includes('qx-intro-reveal'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light', 'the start tap switched the theme');
  await page.clock.runFor(500);
  await page.mouse.click(box.x, box.y);
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light', 'a click within 900 ms of the start acted');
  await page.clock.runFor(500);
  await page.mouse.click(box.x, box.y);
  assert.equal(await page.getAttribute('html', 'data-theme'), 'sepia', 'a click a second later did not act');

  await page.clock.runFor(2300);
  assert.ok(!(await classes(page)).includes('qx-intro'));
  assert.ok(!(await classes(page)).includes('qx-intro-reveal'));
  assert.equal(await page.$('#qx-intro-title'), null);
  assert.deepEqual(lib.errors(page), []);
});

test('a key starts the library too, and is not taken as a shortcut', async () => {
  // The clock holds the reveal, which a busy machine could otherwise see already over.
  const page = await pausedStartScreen();
  await page.bringToFront();
  await page.keyboard.press('t');
  assert.ok((await classes(page)).includes('qx-intro-reveal'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
});

test('without a canvas the start screen reveals the library after 3.2 s, without a title', async () => {
  const page = await lib.newPage({ intro: true });
  // A browser without a 2D canvas can hand none to a worker either.
  await page.addInitScript(() => {
    HTMLCanvasElement.prototype.getContext = () => null;
    delete HTMLCanvasElement.prototype.transferControlToOffscreen;
  });
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await lib.pauseClock(page);
  await page.clock.runFor(2900);
  assert.ok((await classes(page)).includes('qx-intro'));
  await page.clock.runFor(400);
  assert.ok((await classes(page)).includes('qx-intro-reveal'));
  await page.clock.runFor(3300);
  const now = await classes(page);
  assert.ok(!now.includes('qx-intro') && !now.includes('qx-lib3d-on'), now.join(' '));
  assert.equal(await page.$('#qx-intro-title'), null);
  assert.equal(await page.$eval('#qx-lib3d-veil', (v) => getComputedStyle(v).display).catch(() => 'none'), 'none');
  assert.deepEqual(lib.errors(page), []);
});

// The top row of the canvas is sky, the first colour of the palette's sky gradient.
const skyTop = async (page) => {
  const { width, pixels } = await probe(page, { rows: [0, 1] });
  const x = Math.floor(width / 2) * 4;
  return pixels.slice(x, x + 3);
};
const canvasPrint = (page) => page.evaluate(async () => {
  const d = (await __qxLib3D.probe({ rows: [0, Infinity] })).pixels;
  let h = 0;
  for (let i = 0; i < d.length; i += 7) h = (h * 31 + d[i]) >>> 0;
  return h;
});
const serious = (violations) => violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);

// The scene is rebuilt a step at a time: waits until the top row shows the palette's sky.
const skyTurns = (page, rgb, why) => until(page, async (rgb) => {
  const { width, pixels } = await __qxLib3D.probe({ rows: [0, 1] });
  const x = Math.floor(width / 2) * 4;
  return rgb.every((v, i) => Math.abs(v - pixels[x + i]) <= 3);
}, rgb, { timeout: 10000, why });

test('a palette change redraws the scene: light to sepia does, dark to slate (the same palette) does not', async () => {
  const page = await startScreen();
  await enter(page);
  await page.evaluate(() => __qxLib3D.stop());
  assert.ok(near(await skyTop(page), [0x9f, 0xc2, 0xdc]), 'light sky');
  await page.evaluate(() => qxSetTheme('sepia'));
  await skyTurns(page, [0xd6, 0xd0, 0xbc], 'sepia sky');
  await page.evaluate(() => qxSetTheme('dark'));
  await skyTurns(page, [0x04, 0x07, 0x0e], 'dark sky');

  // Let the fog drift, so that a rebuild (which puts it back) would show.
  await page.evaluate(() => __qxLib3D.start());
  await framesPass(page, await frames(page), 20);
  await page.evaluate(() => __qxLib3D.stop());
  const before = await canvasPrint(page);
  await page.evaluate(() => qxSetTheme('slate'));
  await pageFrames(page);
  assert.equal(await canvasPrint(page), before, 'slate changed the scene');
  await page.evaluate(() => qxSetTheme('midnight'));
  await pageFrames(page);
  assert.equal(await canvasPrint(page), before, 'midnight changed the scene');
  assert.deepEqual(lib.errors(page), []);
});

// Compares the canvas's rows above 0.4 and below 0.9 of its height (the sky with the stars, the sun and the eagle's
// flight; the foot of the lake with its ripples), which the drifting fog never reaches at 1280 x 860, with the
// rows kept by the previous call: returns the pixels where a channel differs by more than 2 and their bounds.
const clearOfFogChanges = (page) => page.evaluate(async () => {
  const c = await __qxLib3D.probe();
  const top = Math.floor(0.4 * c.height), foot = Math.ceil(0.9 * c.height);
  const rows = async (y0, y1) => (await __qxLib3D.probe({ rows: [y0, y1] })).pixels;
  const now = [[0, await rows(0, top)], [foot, await rows(foot, c.height)]];
  const kept = window.__keptRows || now;
  const out = { pixels: 0, x0: Infinity, y0: Infinity, x1: -1, y1: -1 };
  now.forEach(([y0, rows], k) => {
    for (let i = 0; i < rows.length; i++) {
      if (Math.abs(rows[i] - kept[k][1][i]) <= 2) continue;
      const p = i >> 2, x = p % c.width, y = y0 + Math.floor(p / c.width);
      out.pixels++;
      Object.assign(out, { x0: Math.min(out.x0, x), y0: Math.min(out.y0, y), x1: Math.max(out.x1, x), y1: Math.max(out.y1, y) });
      i = (p << 2) + 3;
    }
  });
  window.__keptRows = now;
  return out;
});

test('frames repaint only what moved and leave no trace: the canvas matches a fresh build at the same moment', async () => {
  const page = await startScreen();
  await enter(page);
  for (const [theme, sky, other, otherSky] of [['dark', [0x04, 0x07, 0x0e], 'sepia', [0xd6, 0xd0, 0xbc]],
    ['light', [0x9f, 0xc2, 0xdc], 'sepia', [0xd6, 0xd0, 0xbc]]]) {
    await page.evaluate((t) => qxSetTheme(t), theme);
    await skyTurns(page, sky, `${theme} sky`);
    // long enough for the eagle to leave its place and every ripple and star to change
    await framesPass(page, await frames(page), 90, { timeout: 20000 });
    await page.evaluate(() => __qxLib3D.stop());
    await clearOfFogChanges(page);
    // Two rebuilds draw the whole scene afresh with time and the eagle where they stopped (the fog starts over).
    await page.evaluate((t) => qxSetTheme(t), other);
    await skyTurns(page, otherSky, `${other} sky`);
    await page.evaluate((t) => qxSetTheme(t), theme);
    await skyTurns(page, sky, `${theme} sky again`);
    const differ = await clearOfFogChanges(page);
    assert.equal(differ.pixels, 0, `${theme}: pixels differ from a fresh build: ${JSON.stringify(differ)}`);
    await page.evaluate(() => __qxLib3D.start());
  }
  assert.deepEqual(lib.errors(page), []);
});

// Rows of the canvas that hold nothing that moves in the light palette at 1280 x 860: the sky above the eagle's
// flight with the sun, a band of the mountain between that flight and the highest fog, and the foot of the lake
// below its ripples.
const stillRows = (page) => page.evaluate(async () => {
  const { height } = await __qxLib3D.probe();
  const bands = [[0, Math.floor(0.2 * height)], [Math.ceil(0.37 * height), Math.floor(0.4 * height)], [height - 20, height]];
  const out = [];
  for (const rows of bands) {
    const pixels = (await __qxLib3D.probe({ rows })).pixels;
    let text = '';
    for (let i = 0; i < pixels.length; i += 8192) text += String.fromCharCode(...pixels.subarray(i, i + 8192));
    out.push(btoa(text));
  }
  return out;
}).then((bands) => bands.map((band) => Buffer.from(band, 'base64')));

// A canvas handed to a worker gives no context in the page.
const handed = (page) => page.evaluate(() => {
  try {
    __qxLib3D.canvas.getContext('2d');
    return false;
  } catch {
    return true;
  }
});

test('where the canvas cannot be handed to a worker, the page draws the same landscape itself', async () => {
  const worker = await startScreen();
  const inPage = await startScreen({ inPage: true });
  assert.equal(await handed(worker), true, 'the canvas was not handed to a worker');
  assert.equal(await handed(inPage), false);
  for (const page of [worker, inPage]) {
    await enter(page);
    await framesPass(page, await frames(page), 10);
  }
  const [a, b] = [await stillRows(worker), await stillRows(inPage)];
  a.forEach((rows, k) => {
    assert.equal(rows.length, b[k].length);
    const differ = rows.filter((v, i) => Math.abs(v - b[k][i]) > 2).length;
    assert.equal(differ, 0, `band ${k}: ${differ} channels differ`);
  });
  assert.deepEqual(lib.errors(worker), []);
  assert.deepEqual(lib.errors(inPage), []);
});

test('a worker that fails before its first picture gives way to the page, on a canvas of its own', async () => {
  const page = await startScreen({ init: () => {
    window.Worker = class {
      constructor() {
        setTimeout(() => this.onerror && this.onerror(new ErrorEvent('error', { message: 'no worker here' })), 0);
      }
      postMessage() {}
      terminate() {}
    };
  } });
  assert.equal(await handed(page), false);
  assert.equal(await page.$$eval('canvas#qx-lib3d', (all) => all.length), 1);
  await enter(page);
  await framesPass(page, await frames(page), 10);
  assert.deepEqual(lib.errors(page), []);
});

test('the scene draws no frame while a text is open, the search dialog is open or the page is hidden', async () => {
  const page = await startScreen();
  await enter(page);
  const running = async (why) => {
    const n = await frames(page);
    await framesPass(page, n, 3, { timeout: 10000, why: `the scene to run ${why}` });
  };
  const still = async (why) => {
    const n = await frames(page);
    await pageFrames(page, 20);
    assert.equal(await frames(page), n, `frames drawn ${why}`);
  };
  await running('on the library');

  await page.evaluate(() => { location.hash = '#/read/common-sense'; });
  await page.waitForSelector('#reader-view.open');
  assert.ok((await classes(page)).includes('qx-reading'));
  assert.ok(!(await classes(page)).includes('qx-lib3d-on'));
  assert.equal(await page.$eval('#qx-lib3d', (c) => getComputedStyle(c).display), 'none');
  await still('while the reader is open');
  await page.evaluate(() => closeReader());
  await running('after the reader closed');

  assert.deepEqual(lib.errors(page), []);
  await page.evaluate(() => qxOpenOmni());
  await page.waitForSelector('#qx-omni.open');
  await still('while the search dialog is open');
  await page.evaluate(() => __qxOmni.close());
  // The search dialog asks for an optional data file this tree does not hold.
  const errors = lib.errors(page);
  assert.ok(errors.every((e) => /status of 404/.test(e)), errors.join('\n'));
  await running('after the search dialog closed');

  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await still('while the page is hidden');
  await setHidden(false);
  await running('when the page shows again');
});

test('a resize rebuilds the scene at the new size; qxSetLib3D switches it off and on and is remembered', async () => {
  const page = await startScreen();
  await enter(page);
  await page.setViewportSize({ width: 700, height: 500 });
  await until(page, async () => (await __qxLib3D.probe()).width === 700 * Math.min(2, devicePixelRatio), null,
    { why: 'the new size' });

  assert.equal(await page.evaluate(() => qxSetLib3D(false)), false);
  assert.ok((await classes(page)).includes('qx-lib3d-off'));
  assert.equal(await page.$eval('#qx-lib3d', (c) => getComputedStyle(c).display), 'none');
  assert.notEqual(await page.$eval('#qx-hall-pic', (e) => getComputedStyle(e).display), 'none');
  const n = await frames(page);
  await pageFrames(page);
  assert.equal(await frames(page), n);
  assert.equal(await page.evaluate(() => localStorage.getItem('tolvar_lib3d')), 'off');
  assert.equal(await page.evaluate(() => qxLib3DEnabled()), false);

  assert.equal(await page.evaluate(() => qxSetLib3D(true)), true);
  assert.ok((await classes(page)).includes('qx-lib3d-on'));
  await framesPass(page, n, 3);
  assert.equal(await page.evaluate(() => qxLib3DEnabled()), true);
  assert.deepEqual(lib.errors(page), []);
});

test('a scene switched off from the start: qxSetLib3D(false) leaves it so, qxSetLib3D(true) brings it up', async () => {
  const page = await lib.open('/');
  assert.ok((await classes(page)).includes('qx-lib3d-off'));
  assert.equal(await page.evaluate(() => qxSetLib3D(false)), false);
  assert.equal(await page.$('#qx-lib3d'), null);
  assert.equal(await page.evaluate(() => qxSetLib3D(true)), true);
  await page.waitForFunction(() => window.__qxLib3D && document.documentElement.classList.contains('qx-lib3d-on'));
  await framesPass(page, await frames(page), 3);
  assert.deepEqual(lib.errors(page), []);
});

test('the start screen and the library over the scene in each palette, at 400 and 1280 px', async () => {
  const page = await startScreen();
  const themes = ['light', 'sepia', 'dark'];
  // axe reads the document, not the canvas: the scene holds still meanwhile instead of drawing beside it.
  const axeOverStillScene = async () => {
    await page.evaluate(() => __qxLib3D.stop());
    const found = serious(await lib.axe(page));
    await page.evaluate(() => __qxLib3D.start());
    return found;
  };
  await lib.screenshots(page, 'intro-start', { themes });
  assert.deepEqual(await axeOverStillScene(), []);
  await enter(page);
  await page.click('#qx-onboard .qx-ob-enter');
  await lib.screenshots(page, 'intro-library', { themes });
  assert.deepEqual(await axeOverStillScene(), []);
  assert.deepEqual(lib.errors(page), []);
});
