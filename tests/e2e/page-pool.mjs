// SPDX-License-Identifier: GPL-3.0-or-later
// Pages kept from one test to the next within a file. A page in a fresh browser context costs a new renderer process
// and a cold compile of the document's scripts, about twice what loading the document again in a page that has run it
// before costs; so a page whose test has ended is cleaned and handed to the next test that asks for one. Cleaning
// undoes what a test may have done to it: its init scripts, routes, event listeners and granted permissions go, the
// cookies and the library origin's local and session storage are emptied, the mouse goes back to the corner, and the
// page waits on a plain page of the origin. A page that cannot be cleaned is closed with its context instead: one
// whose clock was installed (that stays for the context's life), one closed by its test, one whose context gained
// other pages, and one whose cleaning fails.
const KEEP = 3;
// Context and page calls whose effect the cleaning does not undo: a page that made one is not kept.
const LASTING = ['exposeBinding', 'exposeFunction', 'setOffline', 'setExtraHTTPHeaders', 'setGeolocation', 'setHTTPCredentials'];

export function pagePool({ newContext, blankURL, onEachPage }) {
  const idle = [];
  let inUse = [];

  // Wraps the calls whose effects are recorded (init scripts) or make the page unfit to keep.
  function track(context, page) {
    const entry = { context, page, scripts: [], keep: true };
    for (const owner of [context, page]) {
      const addInitScript = owner.addInitScript.bind(owner);
      owner.addInitScript = async (...args) => {
        const script = await addInitScript(...args);
        entry.scripts.push(script);
        return script;
      };
      for (const name of LASTING) {
        if (typeof owner[name] !== 'function') continue;
        const call = owner[name].bind(owner);
        owner[name] = (...args) => { entry.keep = false; return call(...args); };
      }
    }
    const install = context.clock.install.bind(context.clock);
    context.clock.install = (...args) => { entry.keep = false; return install(...args); };
    return entry;
  }

  async function clean(entry) {
    const { context, page } = entry;
    if (!entry.keep || page.isClosed() || context.pages().length !== 1) return false;
    await page.removeAllListeners();
    await Promise.all([page.unrouteAll({ behavior: 'ignoreErrors' }), context.unrouteAll({ behavior: 'ignoreErrors' })]);
    await Promise.all(entry.scripts.splice(0).map((script) => script.dispose()));
    await context.clearPermissions();
    await context.clearCookies();
    await page.goto(blankURL, { timeout: 20000 });
    await page.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    });
    await page.mouse.move(0, 0);
    return true;
  }

  return {
    // A clean page at `viewport` with the given media features, in a context of its own.
    async take({ viewport, colorScheme, reducedMotion }) {
      let entry = idle.pop();
      if (entry) {
        await entry.page.setViewportSize(viewport);
        await entry.page.emulateMedia({ colorScheme, reducedMotion: reducedMotion || 'no-preference' });
      } else {
        const context = await newContext({ viewport, colorScheme, reducedMotion });
        entry = track(context, await context.newPage());
      }
      onEachPage(entry.page);
      inUse.push(entry);
      return entry.page;
    },

    // Called after each test: cleans the pages it took for the next tests, or closes them.
    async release() {
      const done = inUse;
      inUse = [];
      await Promise.all(done.map(async (entry) => {
        const kept = await clean(entry).catch(() => false);
        if (kept && idle.length < KEEP) idle.push(entry);
        else await entry.context.close().catch(() => {});
      }));
    },

    async close() {
      const all = [...idle.splice(0), ...inUse.splice(0)];
      await Promise.all(all.map((entry) => entry.context.close().catch(() => {})));
    }
  };
}
