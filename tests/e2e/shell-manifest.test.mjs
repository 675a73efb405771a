// SPDX-License-Identifier: GPL-3.0-or-later
// The web app manifest the document links: served, valid to the browser, with the inline icon, so a page load
// logs no failed fetch and the library can be installed as an app window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLibrary } from './harness.mjs';

const lib = useLibrary();

test('the linked manifest is served and the browser reads it without errors', async () => {
  const failed = [];
  const page = await lib.newPage();
  page.on('requestfailed', (r) => failed.push(r.url()));
  page.on('response', (r) => { if (r.status() >= 400 && /manifest/.test(r.url())) failed.push(r.url()); });
  await page.goto('/');
  await lib.waitForBoot(page);
  const cdp = await page.context().newCDPSession(page);
  const app = await cdp.send('Page.getAppManifest');
  assert.deepEqual(app.errors, []);
  assert.match(app.url, /\/manifest\.json$/);
  const manifest = JSON.parse(app.data);
  assert.equal(manifest.name, 'Calimere Fennick');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12, manifest.short_name);
  assert.equal(manifest.start_url, '/');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  assert.equal(manifest.display, 'standalone');
  const icon = manifest.icons[0];
  assert.deepEqual([icon.type, icon.sizes], ['image/svg+xml', 'any']);
  assert.equal(icon.src, await page.$eval('link[rel="icon"]', (l) => l.getAttribute('href')));
  assert.deepEqual(failed, []);
  assert.deepEqual(lib.errors(page).filter((e) => /manifest/i.test(e)), []);
});
