// SPDX-License-Identifier: GPL-3.0-or-later
// The boot step, run once from the boot list at DOMContentLoaded, after the starts of the modules before it: the work list and text records from the manifest, the curriculum
// order, the boot hooks, then the home screen with every module's wrappers, then the route named by the address.
(function () {
  function bootStep() {
    __qxBooks.mergeManifest();
    __qxBooks.recomputeCurriculum();
    (Array.isArray(window.__qxBootHooks) ? window.__qxBootHooks : []).forEach(function (hook) {
      try {
        hook();
      } catch (e) {
        console.warn('[qx]', 'boot hook failed', e);
      }
    });
    window.__qxBooted = true;
    if (typeof window.renderHome === 'function') {
      try {
        window.renderHome();
      } catch (e) {
        console.error('[qx] boot: renderHome failed', e);
      }
    }
    if (typeof window.qxRoute === 'function') window.qxRoute();
  }

  __qxOnBoot('shell/boot', bootStep);
})();
