// SPDX-License-Identifier: GPL-3.0-or-later
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

// Counts the sound sources the page starts (oscillators of every voice).
function countSources() {
  window.__sources = 0;
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function (...args) {
    window.__sources++;
    return start.apply(this, args);
  };
}
const sources = (page) => page.evaluate(() => window.__sources);

// Renders a sound offline and describes it: the loudest sample and when, and the energy at some frequencies over a
// window of it (Goertzel).
function describeSound({ name, seconds, freqs, from, to }) {
  const rate = 44100;
  const off = new OfflineAudioContext(2, Math.round(rate * seconds), rate);
  qxSound.render(name, off);
  return off.startRendering().then((buffer) => {
    const data = buffer.getChannelData(0);
    let peak = 0, at = 0;
    for (let i = 0; i < data.length; i++) if (Math.abs(data[i]) > peak) { peak = Math.abs(data[i]); at = i / rate; }
    const level = (a, b) => { let e = 0; for (let i = Math.round(a * rate); i < Math.round(b * rate); i++) e += data[i] * data[i]; return Math.sqrt(e / ((b - a) * rate)); };
    const energy = {};
    for (const f of freqs) {
      const k = 2 * Math.cos(2 * Math.PI * f / rate);
      let s1 = 0, s2 = 0;
      for (let i = Math.round(from * rate); i < Math.round(to * rate); i++) { const s = data[i] + k * s1 - s2; s2 = s1; s1 = s; }
      energy[f] = s1 * s1 + s2 * s2 - k * s1 * s2;
    }
    return { peak, at, energy, early: level(0, 0.3), late: level(seconds - 0.3, seconds) };
  });
}

test('the sounds rendered offline: the "openBook" bell is heard at once at 523 Hz and fades; "back" falls to 440 Hz', async () => {
  const page = await lib.open('/');
  const bell = await page.evaluate(describeSound, { name: 'openBook', seconds: 2.5, freqs: [523.25, 440, 659.25], from: 0, to: 0.4 });
  assert.ok(bell.peak > 0.05, `silent: peak ${bell.peak}`);
  assert.ok(bell.at < 0.25, `the bell peaks late, at ${bell.at} s`); // the strike, swelled by the reverb
  assert.ok(bell.energy[523.25] > 20 * bell.energy[440] && bell.energy[523.25] > 20 * bell.energy[659.25], JSON.stringify(bell.energy));
  assert.ok(bell.late < bell.early / 10, `no fade: ${bell.early} -> ${bell.late}`);

  const back = await page.evaluate(describeSound, { name: 'back', seconds: 0.6, freqs: [659.25, 440], from: 0.12, to: 0.3 });
  assert.ok(back.peak > 0.05);
  assert.ok(back.energy[440] > 5 * back.energy[659.25], JSON.stringify(back.energy));
  assert.deepEqual(lib.errors(page), []);
});

test('with sounds off opening a work is silent; the sound button turns them on with the bell, and is remembered', async () => {
  const page = await lib.newPage({ seed: { tolvar_sound: 'off' } });
  await page.addInitScript(countSources);
  await page.goto('/');
  await lib.waitForBoot(page);
  const button = await page.waitForSelector('.lib-topbar-actions > #qx-snd-btn:first-child');
  assert.equal(await button.getAttribute('title'), 'Sound');
  assert.equal(await button.getAttribute('aria-label'), 'Sound off');
  assert.equal(await button.getAttribute('class'), 'lib-tool');

  await page.evaluate(() => { location.hash = '#/read/common-sense'; });
  await page.waitForSelector('#reader-view.open');
  await page.evaluate(() => closeReader());
  await page.waitForSelector('#reader-view:not(.open)', { state: 'attached' });
  assert.equal(await sources(page), 0, 'a sound played while sounds are off');

  await page.click('#qx-snd-btn');
  assert.equal(await button.getAttribute('aria-label'), 'Sound on');
  assert.equal(await page.evaluate(() => localStorage.getItem('tolvar_sound')), 'on');
  await page.waitForFunction(() => window.__sources === 4); // the bell's four partials
  await page.evaluate(() => { location.hash = '#/read/common-sense'; });
  await page.waitForSelector('#reader-view.open');
  await page.waitForFunction(() => window.__sources === 8);
  await page.evaluate(() => closeReader());
  await page.waitForFunction(() => window.__sources === 10); // the two notes of "back"

  await page.reload();
  await lib.waitForBoot(page);
  assert.equal(await page.getAttribute('#qx-snd-btn', 'aria-label'), 'Sound on');
  await page.click('#qx-snd-btn');
  assert.equal(await page.evaluate(() => localStorage.getItem('tolvar_sound')), 'off');
  assert.deepEqual(lib.errors(page), []);
});

test('without audio the client stays silent and the button still flips the setting', async () => {
  const page = await lib.newPage({ intro: true });
  await page.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await page.goto('/');
  await lib.waitForBoot(page);
  await page.waitForSelector('#qx-intro-title');
  await page.mouse.click(20, 20);
  await page.waitForFunction(() => !document.documentElement.classList.contains('qx-intro'));
  await page.click('#qx-onboard .qx-ob-enter');
  await page.click('#qx-snd-btn');
  assert.equal(await page.evaluate(() => localStorage.getItem('tolvar_sound')), 'off');
  assert.deepEqual(lib.errors(page), []);
});

test('the audio context wakes on a key or a click, never on scrolling, which gives the page no gesture', async () => {
  const page = await lib.newPage();
  await page.addInitScript(() => {
    // A browser that does not tell whether the page has had a gesture yet: only the event's kind can say.
    delete Navigator.prototype.userActivation;
    window.__contexts = 0;
    const Real = window.AudioContext;
    window.AudioContext = function (...args) {
      window.__contexts++;
      return new Real(...args);
    };
  });
  await page.goto('/');
  await lib.waitForBoot(page);
  const contexts = () => page.evaluate(() => window.__contexts);
  await page.mouse.move(640, 600);
  await page.mouse.wheel(0, 400);
  await page.evaluate(() => new Promise((done) => {
    window.scrollBy(0, 200);
    requestAnimationFrame(() => requestAnimationFrame(done));
  }));
  assert.ok(await page.evaluate(() => window.scrollY > 0), 'the page did not scroll');
  assert.equal(await contexts(), 0, 'scrolling woke the audio context');
  await page.keyboard.press('Shift');
  assert.equal(await contexts(), 1, 'a key did not wake it');
  assert.deepEqual(lib.errors(page), []);
});

async function firstVisit(url, clock = true, options = {}) {
  const page = await lib.newPage({ intro: true, ...options });
  if (clock) await page.clock.install();
  await page.goto(url);
  await lib.waitForBoot(page);
  if (clock) await lib.pauseClock(page);
  return page;
}
const card = (page) => page.$('#qx-onboard');

test('the welcome card shows 0.6 s after the start screen has gone, once, and never after "Enter the library"', async () => {
  const page = await firstVisit('/');
  await lib.startTitleUp(page);
  await page.mouse.click(20, 20);
  await page.clock.runFor(3799);
  assert.equal(await card(page), null, 'the card came before the start screen had gone for 0.6 s');
  await page.clock.runFor(401);
  assert.ok(await card(page), 'no card 1 s after the start screen went');
  assert.equal(await page.$$eval('#qx-onboard', (l) => l.length), 1);
  assert.equal(await page.getAttribute('#qx-onboard [role="dialog"]', 'aria-label'), 'Welcome to Calimere Fennick');
  assert.equal(await page.getAttribute('#qx-onboard [role="dialog"]', 'aria-modal'), 'true');
  const rows = await page.$$eval('.qx-ob-row b', (l) => l.map((b) => b.textContent));
  assert.deepEqual(rows, ['Search.', 'Citations.', 'Saved.']);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Enter the library');

  await page.click('.qx-ob-title');
  assert.ok(await card(page), 'a click inside the card closed it');
  await page.click('#qx-onboard .qx-ob-enter');
  assert.equal(await card(page), null);
  assert.equal(await page.evaluate(() => localStorage.getItem('qx_onboard_v1')), '1');

  await page.reload();
  await lib.waitForBoot(page);
  await lib.startTitleUp(page);
  await page.mouse.click(20, 20);
  await page.clock.runFor(6000);
  assert.equal(await card(page), null, 'the card came again');
  assert.deepEqual(lib.errors(page), []);
});

test('the welcome card: a click on the backdrop dismisses it; none on a reader route; a "book" hash skips only the start screen', async () => {
  const page = await firstVisit('/#my-book');
  assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('qx-intro'))));
  await page.clock.runFor(1000);
  assert.ok(await card(page));
  await page.clock.resume(); // screenshots wait for frames
  await lib.screenshots(page, 'intro-welcome', { themes: ['light', 'sepia', 'dark'] });
  const serious = (await lib.axe(page)).filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(serious, []);
  await page.mouse.click(5, 5);
  assert.equal(await card(page), null);
  assert.equal(await page.evaluate(() => localStorage.getItem('qx_onboard_v1')), '1');

  const reader = await firstVisit('/#/read/common-sense');
  await reader.clock.runFor(5000);
  await reader.waitForSelector('#reader-view.open');
  assert.equal(await card(reader), null);

  const blocked = await firstVisit('/', true, { storage: 'blocked' });
  await blocked.clock.runFor(5000);
  assert.equal(await card(blocked), null);
  assert.equal(await blocked.getAttribute('#qx-snd-btn', 'aria-label'), 'Sound on');
  assert.deepEqual(lib.errors(page), []);
  assert.deepEqual(lib.errors(reader), []);
  assert.deepEqual(lib.errors(blocked), []);
});
