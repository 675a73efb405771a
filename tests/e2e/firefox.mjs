// SPDX-License-Identifier: GPL-3.0-or-later
// Firefox for the real-browser tests: Debian's firefox-esr driven over WebDriver BiDi by puppeteer-core, behind the
// small part of Playwright's page interface that the tests use, so a test file runs unchanged in either browser.
// What BiDi cannot do here (the page clock, emulated media features, a context's own init scripts) is not offered:
// a test that needs it runs in Chromium only.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const FIREFOX = process.env.CF_FIREFOX || '/usr/bin/firefox-esr';

// Playwright's key names where puppeteer's differ.
const KEYS = { Space: ' ', Control: 'Control', Meta: 'Meta' };

async function press(keyboard, combo) {
  const keys = combo.split('+').map((k) => KEYS[k] || k);
  const key = keys.pop();
  for (const m of keys) await keyboard.down(m);
  await keyboard.press(key);
  for (const m of keys.reverse()) await keyboard.up(m);
}

// A console message with Playwright's accessors.
function message(msg) {
  return { type: () => msg.type(), text: () => msg.text(), location: () => msg.location() || {} };
}

// Serves the page through `handlers`: each {match(url), handle(request)} in turn; unmatched requests go on.
async function intercept(page, handlers) {
  await page.setRequestInterception(true);
  page.on('request', async (request) => {
    if (request.isInterceptResolutionHandled()) return;
    const url = new URL(request.url());
    const handler = handlers.find((h) => h.match(url));
    try {
      if (handler) await handler.handle(request, url);
      else await request.continue();
    } catch {
      // the page went away while the answer was on its way
    }
  });
}

// Route answers as Playwright's route handlers expect them.
function route(request, baseURL) {
  return {
    request: () => ({ url: () => request.url() }),
    continue: () => request.continue(),
    fulfill: ({ status = 200, contentType, headers = {}, body = '' }) => request.respond({
      status, headers, contentType: contentType || headers['content-type'], body
    }),
    // The answer the launcher gives, uncompressed, for handlers that change it.
    async fetch() {
      const answer = await fetch(new URL(new URL(request.url()).pathname, baseURL), { headers: { 'accept-encoding': 'identity' } });
      const text = await answer.text();
      return { status: () => answer.status, headers: () => Object.fromEntries(answer.headers), text: async () => text };
    }
  };
}

// The element a Playwright selector names (CSS, optionally "… >> nth=N"), once it is shown.
async function shown(page, selector, timeout = 60000) {
  const [css, nth] = selector.split(/\s*>>\s*nth=/);
  if (nth === undefined) return page.waitForSelector(css, { visible: true, timeout });
  const n = Number(nth);
  await page.waitForFunction((c, i) => {
    const el = document.querySelectorAll(c)[i];
    return !!el && el.getClientRects().length > 0;
  }, { timeout, polling: 'raf' }, css, n);
  return (await page.$$(css))[n];
}

// Clicks an element once it stands still inside the window, as Playwright waits for an element to be actionable:
// a button that slides in with its bar has no point inside the window until the slide is over.
async function clickShown(page, selector, timeout = 60000) {
  const el = await shown(page, selector, timeout);
  await el.evaluate((node) => node.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
  await page.waitForFunction((node) => {
    const r = node.getBoundingClientRect();
    const key = [r.left, r.top, r.width, r.height].join();
    const still = node.__qxLastBox === key;
    node.__qxLastBox = key;
    return still && r.width > 0 && r.height > 0 && r.right > 0 && r.bottom > 0 && r.left < innerWidth && r.top < innerHeight;
  }, { timeout, polling: 'raf' }, el);
  return el.click();
}

// Playwright's locator, for the calls the tests make of it.
function locator(page, selector) {
  return {
    click: () => clickShown(page, selector),
    focus: async () => (await shown(page, selector)).focus(),
    textContent: async () => (await page.waitForSelector(selector)).evaluate((el) => el.textContent),
    isVisible: () => page.$$eval(selector, (els) => !!els[0] && els[0].getClientRects().length > 0),
    count: () => page.$$eval(selector, (els) => els.length),
    allTextContents: () => page.$$eval(selector, (els) => els.map((el) => el.textContent))
  };
}

// One page in a browser context of its own, with Playwright's names.
function wrapPage(page, context, baseURL, viewport) {
  const handlers = [];
  let intercepting = null;
  const resolve = (url) => new URL(url, baseURL).href;
  const wrapped = {
    raw: page,
    context: () => context,
    url: () => page.url(),
    on: (name, fn) => page.on(name, name === 'console' ? (msg) => fn(message(msg)) : fn),
    goto: (url) => page.goto(resolve(url), { waitUntil: 'load' }),
    reload: () => page.reload({ waitUntil: 'load' }),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitForFunction: (fn, arg, { timeout = 60000 } = {}) => page.waitForFunction(fn, { timeout, polling: 'raf' }, arg),
    waitForSelector: (selector, { timeout = 60000, state } = {}) =>
      page.waitForSelector(selector, state === 'attached' ? { timeout } : { visible: true, timeout }),
    waitForTimeout: (ms) => new Promise((r) => setTimeout(r, ms)),
    click: (selector) => clickShown(page, selector),
    focus: async (selector) => (await shown(page, selector)).focus(),
    locator: (selector) => locator(page, selector),
    async fill(selector, text) {
      await (await shown(page, selector)).evaluate((el, value) => {
        el.focus();
        el.value = value;
        el.dispatchEvent(new Event('input', { bubbles: true }));
      }, text);
    },
    textContent: (selector) => page.$eval(selector, (el) => el.textContent),
    inputValue: (selector) => page.$eval(selector, (el) => el.value),
    $$eval: (selector, fn, arg) => page.$$eval(selector, fn, arg),
    $eval: (selector, fn, arg) => page.$eval(selector, fn, arg),
    keyboard: { press: (combo) => press(page.keyboard, combo), type: (text) => page.keyboard.type(text) },
    addInitScript: (fn, arg) => page.evaluateOnNewDocument(fn, arg),
    addScriptTag: (options) => page.addScriptTag(options),
    viewportSize: () => ({ ...viewport }),
    async setViewportSize(size) {
      viewport = { ...size };
      await page.setViewport(viewport);
    },
    screenshot: (options) => page.screenshot(options),
    async route(match, handle) {
      const test = typeof match === 'function' ? match
        : (url) => new RegExp('^' + match.replace(/[.+?^${}()|[\]\\]/g, '\\$&').replace(/\*\*/g, '.*').replace(/(?<!\.)\*/g, '[^/]*') + '$').test(url.href);
      handlers.push({ match: test, handle: (request) => handle(route(request, baseURL)) });
      intercepting = intercepting || intercept(page, handlers);
      await intercepting;
    }
  };
  return wrapped;
}

// Firefox with a profile of its own; `newContext` gives a context whose `newPage` is a wrapped page.
export async function startFirefox() {
  const { default: puppeteer } = await import('puppeteer-core');
  const home = mkdtempSync(path.join(tmpdir(), 'cf-firefox-home-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: FIREFOX,
    headless: true,
    env: { ...process.env, HOME: home },
    extraPrefsFirefox: {
      // Scrollbars that take width, as on most desktops (GTK's overlay scrollbars take none).
      'widget.gtk.overlay-scrollbars.enabled': false,
      'widget.non-native-theme.scrollbar.style': 4
    }
  });
  const facade = {
    async newContext({ baseURL, viewport = { width: 1280, height: 860 } } = {}) {
      const own = await browser.createBrowserContext();
      const context = {
        setDefaultTimeout() {},
        async addInitScript() { throw new Error('Firefox path: add init scripts to the page instead'); },
        async newPage() {
          const page = await own.newPage();
          await page.setViewport(viewport);
          return wrapPage(page, context, baseURL, viewport);
        },
        close: () => own.close()
      };
      return context;
    }
  };
  return {
    browser: facade,
    async stop() {
      await browser.close();
      rmSync(home, { recursive: true, force: true });
    }
  };
}
