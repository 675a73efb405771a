// SPDX-License-Identifier: GPL-3.0-or-later
// Service-worker registration for the public web edition. The packaged application serves everything itself
// and has no worker script, so it never asks for one.
(function () {
  if (window.__qxPackaged && window.__qxPackaged()) return;
  if (!('serviceWorker' in navigator)) return;
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('SW registration failed', e);
    });
  });
})();
