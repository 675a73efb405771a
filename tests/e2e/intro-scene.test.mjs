import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// Counts the frames the scene draws: each one copies parts of its static layer onto #qx-lib3d in one callback.
function countSceneFrames() {
  window.__sceneFrames = 0;
  let counted = false;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    if (this.canvas && this.canvas.id === 'qx-lib3d' && !counted) {
      counted = true;
      window.__sceneFrames++;
      queueMicrotask(() => { counted = false; });
    }
    return drawImage.apply(this, args);
  };
}

const classes = (page) => page.evaluate(() => [...document.documentElement.classList]);
const frames = (page) => page.evaluate(() => window.__sceneFrames);
// Waits for n frames of the page itself, whether or not the scene draws.
const pageFrames = (page, n = 12) => page.evaluate((n) => new Promise((done) => {
  let seen = 0;
  const next = () => (++seen >= n ? done() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), n);

// A first visit on '/', up to the start screen's title over a running scene.
async function startScreen(options = {}) {
  const page = await lib.newPage({ intro: true, ...options });
  await page.addInitScript(countSceneFrames);
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-intro-title');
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
  for (const [url, { lib3d, ...options }, shows] of cases) {
    const page = await lib.newPage({ intro: true, ...options });
    if (lib3d) await page.addInitScript((v) => localStorage.setItem('tolvar_lib3d', v), lib3d);
    await page.goto(url, { waitUntil: 'commit' });
    // the parser has reached the script after the start decision, so the decision has run
    await page.waitForFunction(() => !!document.getElementById('qx-theme-head-js'));
    const atHead = await page.evaluate(() => document.documentElement.classList.contains('qx-intro'));
    assert.equal(atHead, shows, `${url} ${JSON.stringify(options)} ${lib3d || ''}`);
    assert.deepEqual(lib.errors(page), [], url);
    await page.context().close();
  }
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
  const page = await lib.newPage({ intro: true });
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  // The scene is built in idle time, a step at a time: the title comes once it is drawn.
  for (let ms = 0; ms < 3000 && !(await page.$('#qx-intro-title')); ms += 100) await page.clock.runFor(100);
  await page.waitForSelector('#qx-intro-title');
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
  const page = await startScreen();
  await page.bringToFront();
  await page.keyboard.press('t');
  assert.ok((await classes(page)).includes('qx-intro-reveal'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
});

test('without a canvas the start screen reveals the library after 3.2 s, without a title', async () => {
  const page = await lib.newPage({ intro: true });
  await page.addInitScript(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  await page.clock.install();
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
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
const skyTop = (page) => page.evaluate(() => {
  const c = document.getElementById('qx-lib3d');
  return [...c.getContext('2d').getImageData(Math.floor(c.width / 2), 0, 1, 1).data.slice(0, 3)];
});
const canvasPrint = (page) => page.evaluate(() => {
  const c = document.getElementById('qx-lib3d');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0;
  for (let i = 0; i < d.length; i += 7) h = (h * 31 + d[i]) >>> 0;
  return h;
});
const serious = (violations) => violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);

// The scene is rebuilt in idle time: waits until the top row shows the palette's sky.
const skyTurns = (page, rgb, why) => page.waitForFunction((rgb) => {
  const c = document.getElementById('qx-lib3d');
  const sky = c.getContext('2d').getImageData(Math.floor(c.width / 2), 0, 1, 1).data;
  return rgb.every((v, i) => Math.abs(v - sky[i]) <= 3);
}, rgb, { timeout: 10000 }).catch(() => { throw new Error(`no ${why}`); });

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
  await page.waitForFunction((n) => window.__sceneFrames > n + 20, await frames(page));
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
const clearOfFogChanges = (page) => page.evaluate(() => {
  const c = document.getElementById('qx-lib3d');
  const g = c.getContext('2d');
  const top = Math.floor(0.4 * c.height), foot = Math.ceil(0.9 * c.height);
  const now = [[0, g.getImageData(0, 0, c.width, top).data], [foot, g.getImageData(0, foot, c.width, c.height - foot).data]];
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
    await page.waitForFunction((n) => window.__sceneFrames > n + 90, await frames(page), { timeout: 20000 });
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

test('the scene draws no frame while a text is open, the search dialog is open or the page is hidden', async () => {
  const page = await startScreen();
  await enter(page);
  const running = async (why) => {
    const n = await frames(page);
    await page.waitForFunction((n) => window.__sceneFrames > n + 3, n, { timeout: 10000 }).catch(() => {
      throw new Error(`the scene does not run ${why}`);
    });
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
  await page.waitForFunction(() => document.getElementById('qx-lib3d').width === 700 * Math.min(2, devicePixelRatio));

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
  await page.waitForFunction((n) => window.__sceneFrames > n + 3, n);
  assert.equal(await page.evaluate(() => qxLib3DEnabled()), true);
  assert.deepEqual(lib.errors(page), []);
});

test('the start screen and the library over the scene in each palette, at 400 and 1280 px', async () => {
  const page = await startScreen();
  await page.waitForTimeout(1300);
  const themes = ['light', 'sepia', 'dark'];
  await lib.screenshots(page, 'intro-start', { themes });
  assert.deepEqual(serious(await lib.axe(page)), []);
  await enter(page);
  await page.click('#qx-onboard .qx-ob-enter');
  await lib.screenshots(page, 'intro-library', { themes });
  assert.deepEqual(serious(await lib.axe(page)), []);
  assert.deepEqual(lib.errors(page), []);
});
