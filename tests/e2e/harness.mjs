// SPDX-License-Identifier: GPL-3.0-or-later
// Real-browser test harness: starts the built launcher and headless chromium once per test file, gives every test
// clean pages, each in a browser context of its own (in Chromium, pages that earlier tests of the file have used and
// the harness has cleaned: page-pool.mjs), or the file's one booted page for tests that only read, and offers helpers
// for globals, boot, the page clock, console errors, screenshots (only with CF_SHOTS set) and axe-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before } from 'node:test';
import { chromium } from 'playwright-core';
import { startFirefox } from './firefox.mjs';
import { pagePool } from './page-pool.mjs';

// The library asks for a file this tree does not carry and handles its absence: the lexicon, whenever the search
// dialog opens (a ?q= address opens it at once); it answers 404. The browser logs each miss as a console error, but that message may come without the
// address it concerns (a miss as the page reloads), so misses are told apart by the responses themselves.
const EXPECTED_MISSES = ['/data/qx-lemma.json.gz'];
const isMissMessage = (msg) => /^Failed to load resource: .*404/.test(msg.text());
const isExpectedMiss = (url) => EXPECTED_MISSES.some((path) => new URL(url).pathname === path);
// The browser's own word that its audio output fell behind (the headless browser's stand-in device, on a starved
// machine): a fault of the machine, not of the page.
const isAudioDeviceFault = (msg) => /^The AudioContext encountered an error from the audio device or the WebAudio renderer/.test(msg.text());

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BASE_URL = 'http://127.0.0.1:18524';
// A plain page of the library's origin, whose load costs next to nothing.
const BLANK_URL = BASE_URL + '/qx-ping';
export const LAUNCHER = path.resolve(REPO, process.env.CF_LAUNCHER || 'build/calimere-fennick');
// Screenshots are taken only when CF_SHOTS names a folder for them (CF_SHOTS=1: /tmp/cf-shots).
// CF_BROWSER=firefox runs the file in Firefox (firefox.mjs) instead of Chromium.
export const BROWSER = process.env.CF_BROWSER === 'firefox' ? 'firefox' : 'chromium';
export const SHOTS = process.env.CF_SHOTS === '1' ? path.join(tmpdir(), 'cf-shots') : process.env.CF_SHOTS || '';

// Chromium reads only the last --disable-features switch, so this one repeats playwright-core's own list and adds the
// omnibox's web popups: with them every new browser context (a window of its own) loads the popup's page
// (chrome://omnibox-popup.top-chrome) in a renderer of its own, some 0.3 s of main thread and 0.15 s of script parsing
// that a 2-core machine spends while the page under test loads (both must be off; either alone still loads it).
const DISABLED_FEATURES = [
  'AvoidUnnecessaryBeforeUnloadCheckSync', 'DestroyProfileOnBrowserClose', 'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable', 'LensOverlay', 'MediaRouter', 'PaintHolding', 'SuppressFullscreenFromUnfocusedView',
  'ThirdPartyStoragePartitioning', 'AvoidCorsURLLoaderRestartOnRedirect', 'TcpPortRandomizationWin',
  'OptimizationHints', 'NetworkTimeServiceQuerying', 'AimEnabled', 'PreconnectToSearch',
  'WebUIOmniboxPopup', 'WebUIOmniboxAimPopup'
];

// Headless chromium without the background work (networking, updates, sync, the window's own pages) that would weigh
// on tests and timings; shared by the benchmarks.
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-features=' + DISABLED_FEATURES.join(',')
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function ping(timeoutMs = 800) {
  try {
    const response = await fetch(BASE_URL + '/qx-ping', { signal: AbortSignal.timeout(timeoutMs) });
    await response.arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

// The launcher (another build's, when given) with a PATH that holds no browser opener, so it serves without
// opening anything.
export async function startLauncher(launcher = LAUNCHER) {
  if (await ping()) {
    throw new Error(`something already answers ${BASE_URL}/qx-ping; run the tests through tests/e2e/run`);
  }
  const home = mkdtempSync(path.join(tmpdir(), 'cf-launcher-home-'));
  const emptyBin = mkdtempSync(path.join(tmpdir(), 'cf-empty-path-'));
  const child = spawn(launcher, [], {
    env: { HOME: home, PATH: emptyBin, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'pipe']
  });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let spawnError = null;
  child.once('error', (e) => { spawnError = e; });
  const deadline = Date.now() + 15000;
  while (!(await ping(500))) {
    if (spawnError) throw new Error(`cannot start ${launcher}: ${spawnError.message}`);
    if (child.exitCode !== null) throw new Error(`launcher ended early (${child.exitCode}): ${output}`);
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`launcher did not answer /qx-ping within 15 s: ${output}`);
    }
    await sleep(50);
  }
  return {
    pid: child.pid,
    output: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        process.kill(child.pid, 'SIGTERM');
        const done = await Promise.race([exited.then(() => true), sleep(3000).then(() => false)]);
        if (!done) {
          process.kill(child.pid, 'SIGKILL');
          await exited;
        }
      }
      rmSync(home, { recursive: true, force: true });
      rmSync(emptyBin, { recursive: true, force: true });
    }
  };
}

export async function startBrowser() {
  if (BROWSER === 'firefox') return startFirefox();
  const home = mkdtempSync(path.join(tmpdir(), 'cf-browser-home-'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    // Scrollbars take width, as they do for most users: a page wider than its window shows.
    ignoreDefaultArgs: ['--hide-scrollbars'],
    env: { ...process.env, HOME: home }
  });
  return {
    browser,
    async stop() {
      await browser.close();
      rmSync(home, { recursive: true, force: true });
    }
  };
}

// Makes local storage unusable the way a browser with storage switched off does: reading the property throws.
function blockStorage() {
  Object.defineProperty(window, 'localStorage', {
    configurable: true,
    get() {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    }
  });
}

// A returning user with the landscape switched off: no start screen, no welcome card and no animation under
// tests that are about something else. Tests of those pass `intro: true` to start as a first visit.
export function quietStart() {
  for (const [key, value] of [['tolvar_lib3d', 'off'], ['qx_onboard_v1', '1']]) {
    if (localStorage.getItem(key) === null) localStorage.setItem(key, value);
  }
}

// Waits until the web fonts are in and every finite animation and transition on the page has ended: a view that is
// still fading in has its colours only part-way, and contrast measured then is not the contrast the user reads.
async function settled(page) {
  await page.evaluate(() => document.fonts.ready.then(() => {}));
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect && a.effect.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
}

const AXE_SOURCE = () => readFileSync(path.join(REPO, 'node_modules/axe-core/axe.min.js'), 'utf8');

// Registers before/after hooks on the current test file and returns the helpers.
export function useLibrary() {
  let launcher = null;
  let chrome = null;
  let pool = null;
  let contexts = [];
  let shared = null;
  let launcherDocument = null;
  const errorsByPage = new WeakMap();

  async function newContext({ viewport, colorScheme, reducedMotion }) {
    const context = await chrome.browser.newContext({ baseURL: BASE_URL, viewport, colorScheme, reducedMotion });
    // Generous: the machine running the tests may be busy with builds.
    context.setDefaultTimeout(60000);
    return context;
  }

  function collectErrors(page) {
    const errors = [];
    errorsByPage.set(page, errors);
    page.on('console', (msg) => {
      if (msg.type() === 'error' && !isMissMessage(msg) && !isAudioDeviceFault(msg)) errors.push(msg.text());
    });
    page.on('response', (response) => {
      if (response.status() === 404 && !isExpectedMiss(response.url())) {
        errors.push(`Failed to load resource: the server responded with a status of 404 (Not Found): ${response.url()}`);
      }
    });
    page.on('pageerror', (err) => errors.push(String(err && err.stack ? err.stack : err)));
  }

  // Pages start as a returning user with the start screen off, unless `intro` asks for the first visit. `seed`
  // puts entries into local storage before the library first loads (loading the library only to fill its storage
  // and then reloading it costs a whole boot).
  async function prepare(page, { storage = 'normal', intro = false, seed }) {
    if (storage === 'blocked') await page.addInitScript(blockStorage);
    else if (!intro) await page.addInitScript(quietStart);
    if (seed) await lib.seed(page, seed);
    return page;
  }

  before(async () => {
    launcher = await startLauncher();
    chrome = await startBrowser();
    // Firefox's adapter offers no way to undo what a test did to a page: there every test gets new contexts.
    if (BROWSER === 'chromium') pool = pagePool({ newContext, blankURL: BLANK_URL, onEachPage: collectErrors });
  });

  afterEach(async () => {
    const open = contexts;
    contexts = [];
    await Promise.all([pool && pool.release(), ...open.map((c) => c.close().catch(() => {}))]);
  });

  after(async () => {
    if (shared) await (await shared).context().close().catch(() => {});
    if (pool) await pool.close();
    if (chrome) await chrome.stop();
    if (launcher) await launcher.stop();
  });

  const lib = {
    baseURL: BASE_URL,
    get launcher() { return launcher; },
    get browser() { return chrome && chrome.browser; },

    // A clean page, in a context of its own, for this test only.
    async newPage({ width = 1280, height = 860, colorScheme = 'light', reducedMotion, ...options } = {}) {
      if (!pool) {
        const page = await lib.pageOfOwnContext({ width, height, colorScheme, reducedMotion, ...options });
        contexts.push(page.context());
        return page;
      }
      const page = await pool.take({ viewport: { width, height }, colorScheme, reducedMotion });
      return prepare(page, options);
    },

    // A page in a context of its own that the harness does not close after the test.
    async pageOfOwnContext({ width = 1280, height = 860, colorScheme = 'light', reducedMotion, ...options } = {}) {
      const context = await newContext({ viewport: { width, height }, colorScheme, reducedMotion });
      const page = await context.newPage();
      collectErrors(page);
      return prepare(page, options);
    },

    // Puts `entries` into the origin's local storage from a plain page of the origin, so that the library's next
    // load starts with them.
    async seed(page, entries) {
      if (page.url() !== BLANK_URL) await page.goto(BLANK_URL);
      await page.evaluate((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, entries);
    },

    async waitForBoot(page, timeout = 60000) {
      await page.waitForFunction(() => window.__qxBooted === true, null, { timeout });
    },

    // Stops the page's installed clock a second ahead of the page's time. On a busy machine that second may have
    // passed before the call arrives, which the clock refuses; it has stopped all the same, so the next try holds.
    async pauseClock(page) {
      for (;;) {
        try {
          return await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        } catch (e) {
          if (!/fast-forward to the past/.test(e.message)) throw e;
        }
      }
    },

    // Runs a paused page clock on until the start screen's title is up. The scene is built in idle time, a step at a
    // time, but its worker draws the first picture on the real clock, while the start screen gives the scene 3.2 s of
    // the page's: so the page's clock waits for that picture, where a busy machine would see the library revealed
    // without a title.
    async startTitleUp(page, timeout = 60000) {
      const end = Date.now() + timeout;
      for (let ms = 0; ms < 3000 && !(await page.$('#qx-intro-title')); ms += 100) {
        // The wait polls on the browser's own frames, which come with the page's clock stopped.
        if (ms >= 1000) {
          await page.waitForFunction(() => !!window.__qxLib3D, null, { timeout: Math.max(1, end - Date.now()) })
            .catch(() => { throw new Error("the scene's first picture never came"); });
        }
        await page.clock.runFor(100);
      }
      await page.waitForSelector('#qx-intro-title', { timeout });
    },

    // A clean page on `url` (relative to the launcher), after the boot step has run.
    async open(url = '/', options = {}) {
      const page = await lib.newPage(options);
      await page.goto(url);
      await lib.waitForBoot(page);
      return page;
    },

    // The file's one booted library at '/' (1280 × 860, light), for tests that only read from it and leave it as
    // they found it: one document load for all of them.
    shared() {
      shared = shared || (async () => {
        const page = await lib.pageOfOwnContext();
        await page.goto('/');
        await lib.waitForBoot(page);
        return page;
      })();
      return shared;
    },

    // Serves the client document through `transform(html)` for this page (to break or add a block). The launcher's
    // document is fetched once per file: it does not change while the file runs.
    async rewriteDocument(page, transform) {
      await page.route((url) => url.pathname === '/' || url.pathname === '/index.html', async (route) => {
        launcherDocument = launcherDocument || (async () => {
          const response = await route.fetch();
          const headers = { ...response.headers() };
          delete headers['content-encoding'];
          delete headers['content-length'];
          return { status: response.status(), headers, text: await response.text() };
        })();
        const { status, headers, text } = await launcherDocument;
        await route.fulfill({ status, headers, body: transform(text) });
      });
    },

    global(page, name) {
      return page.evaluate((n) => window[n], name);
    },

    errors(page) {
      return (errorsByPage.get(page) || []).slice();
    },

    // Waits until the page holds still: fonts in, fades and transitions over.
    still: settled,

    // Full-page views at both widths, in the light and the dark theme; returns the files written (none unless
    // CF_SHOTS is set).
    async screenshots(page, name, { themes = ['light', 'dark'], widths = [400, 1280], height = 860 } = {}) {
      if (!SHOTS) return [];
      mkdirSync(SHOTS, { recursive: true });
      const before = page.viewportSize();
      const files = [];
      for (const theme of themes) {
        await page.evaluate((t) => {
          if (typeof window.qxSetTheme === 'function') window.qxSetTheme(t);
          else document.documentElement.setAttribute('data-theme', t);
        }, theme);
        for (const width of widths) {
          await page.setViewportSize({ width, height });
          await lib.still(page);
          const file = path.join(SHOTS, `${name}-${theme}-${width}.png`);
          await page.screenshot({ path: file });
          files.push(file);
        }
      }
      if (before) await page.setViewportSize(before);
      return files;
    },

    // axe-core over the page; each violation as {id, impact, targets}.
    async axe(page, { include, rules } = {}) {
      await settled(page);
      const loaded = await page.evaluate(() => typeof window.axe === 'object');
      if (!loaded) await page.addScriptTag({ content: AXE_SOURCE() });
      const result = await page.evaluate(async ({ include, rules }) => {
        const options = rules ? { runOnly: { type: 'rule', values: rules } } : {};
        const res = await window.axe.run(include ? document.querySelector(include) : document, options);
        return res.violations.map((v) => ({
          id: v.id,
          impact: v.impact,
          targets: v.nodes.map((n) => n.target.join(' '))
        }));
      }, { include, rules });
      return result;
    }
  };
  return lib;
}
