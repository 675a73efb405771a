// SPDX-License-Identifier: GPL-3.0-or-later
// A work's pictures are files of their own, fetched as they come near the view, so on a slow machine they arrive
// after the reader has put its place back. Each picture holds its size from the start: a late one never moves the
// words at the top, and one that never comes keeps its place and shows its caption instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// The work with the most pictures: entries 123 to 126 and 128 to 130 are pictures, 127 the text between them.
const WORK = 'canyons-of-the-colorado';
const TEXT = 127;
const PICTURE = 128;

// Holds every picture request until `release(answer)`: 'file' lets the launcher answer, a number answers with
// that status and no picture.
async function holdPictures(page) {
  const held = [];
  let answer = null;
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  await page.route('**/figures/*.webp', async (route) => {
    held.push(route.request().url());
    await gate;
    if (answer === 'file') await route.continue();
    else await route.fulfill({ status: answer, contentType: 'text/plain', body: 'missing' });
  });
  return {
    held,
    release(how) { answer = how; open(); },
  };
}

// How far entry `ei`'s block stands above the top of the reading area (px), unrounded.
const into = (page, ei) => page.evaluate((i) => {
  const col = document.getElementById('reader-content');
  const el = col.querySelector(`[data-entry-idx="${i}"]`);
  return el ? col.getBoundingClientRect().top - el.getBoundingClientRect().top : null;
}, ei);

// Waits until the entry stands where it should at the top and has stayed there for a few frames.
async function settledAt(page, ei, eo) {
  await page.waitForFunction(([i, o]) => new Promise((done) => {
    const col = document.getElementById('reader-content');
    const at = () => {
      const el = col.querySelector(`[data-entry-idx="${i}"]`);
      return el ? col.getBoundingClientRect().top - el.getBoundingClientRect().top : NaN;
    };
    let calm = 0;
    const frame = () => {
      if (Math.abs(at() - o) > 1) return done(false);
      if (++calm >= 10) return done(true);
      requestAnimationFrame(frame);
    };
    frame();
  }), [ei, eo], { polling: 100 });
}

// The pictures in the view and up to a screen above it: those whose late arrival could move the text.
// Runs in the page: the pictures within a window's height of the view.
function picturesNearView() {
  const col = document.getElementById('reader-content');
  const box = col.getBoundingClientRect();
  return [...col.querySelectorAll('img.qx-fig')].filter((img) => {
    const r = img.getBoundingClientRect();
    return r.height > 0 && r.bottom > box.top - box.height && r.top < box.bottom;
  }).map((img) => ({ src: img.getAttribute('src'), complete: img.complete, natural: img.naturalWidth, height: img.getBoundingClientRect().height }));
}
const nearPictures = (page) => page.evaluate(picturesNearView);

// Every picture near the view has come in or failed, and two more frames were drawn.
async function picturesDone(page) {
  await page.waitForFunction(`((near) => near.length > 0 && near.every((p) => p.complete))((${picturesNearView})())`);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const THEMES = ['light', 'sepia', 'dark', 'slate', 'midnight'];

// The contrast of the first picture's caption ink with its mat, as a broken picture shows it.
const captionContrast = (page) => page.evaluate(() => {
  const img = document.querySelector('#reader-content img.qx-fig');
  const style = getComputedStyle(img);
  const lum = (css) => {
    const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, b] = [lum(style.color), lum(style.backgroundColor)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
});

// Opens the work with the pictures held, the way the case says; returns the pictures' gate.
const OPENINGS = {
  // A shared link names the entry: it stands at the very top.
  async link(page, { ei }) {
    const pictures = await holdPictures(page);
    await page.goto(`/#/read/${WORK}/p${ei}`);
    await lib.waitForBoot(page);
    return pictures;
  },
  // A reload puts back the exact line read last, `eo` px into the entry: read there with the pictures in, then
  // reload with them held.
  async reload(page, { ei, eo }) {
    await page.goto(`/#/read/${WORK}/p${ei}`);
    await lib.waitForBoot(page);
    await settledAt(page, ei, 0);
    await picturesDone(page);
    await page.evaluate(([i, o]) => {
      const col = document.getElementById('reader-content');
      col.scrollTop = __qxRelTop(col.querySelector(`[data-entry-idx="${i}"]`), col) + o;
    }, [ei, eo]);
    await page.waitForFunction(([key, i, o]) => {
      const rec = getProgress()[key];
      return rec && rec.ei === i && Math.abs(rec.eo - o) <= 1;
    }, [WORK, ei, eo]);
    const pictures = await holdPictures(page);
    await page.reload();
    await lib.waitForBoot(page);
    return pictures;
  },
};

// A place in the text, and one partway into a picture: only a picture that holds its size from the start keeps
// the words below that line where they were read.
const CASES = [
  { opening: 'link', ei: TEXT, eo: 0, width: 1280, answer: 'file' },
  { opening: 'link', ei: TEXT, eo: 0, width: 400, answer: 'file' },
  { opening: 'reload', ei: TEXT, eo: 23, width: 1280, answer: 'file' },
  { opening: 'reload', ei: PICTURE, eo: 120, width: 1280, answer: 'file' },
  { opening: 'reload', ei: PICTURE, eo: 120, width: 400, answer: 'file' },
  { opening: 'reload', ei: PICTURE, eo: 120, width: 1280, answer: 404 },
];

for (const { opening, ei, eo, width, answer } of CASES) {
  test(`${opening} to entry ${ei} + ${eo} px at ${width} px, pictures answered late with ${answer}: the words at the top stay`, async () => {
    const page = await lib.newPage({ width });
    const pictures = await OPENINGS[opening](page, { ei, eo });
    await page.waitForSelector(`#reader-content [data-entry-idx="${ei}"]`);
    await settledAt(page, ei, eo);
    const waiting = await nearPictures(page);
    assert.ok(waiting.length >= 3 && waiting.every((p) => !p.complete), `pictures near the place still on their way: ${JSON.stringify(waiting)}`);
    const before = await into(page, ei);

    pictures.release(answer);
    await picturesDone(page);
    const after = await into(page, ei);
    assert.ok(Math.abs(after - before) <= 1, `entry ${ei} stood ${before.toFixed(1)} px into the view and then ${after.toFixed(1)} px`);

    const shown = await nearPictures(page);
    if (answer === 'file') {
      assert.ok(shown.every((p) => p.complete && p.natural > 0), 'the pictures are shown');
    } else {
      assert.ok(shown.every((p) => p.complete && p.natural === 0 && p.height > 40), `missing pictures keep their room: ${JSON.stringify(shown)}`);
      for (const theme of THEMES) {
        await page.evaluate((t) => qxSetTheme(t), theme);
        const ratio = await captionContrast(page);
        assert.ok(ratio >= 4.5, `${theme}: a missing picture's caption stands at ${ratio.toFixed(2)}:1 on its mat`);
      }
    }
  });
}
