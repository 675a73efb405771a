// SPDX-License-Identifier: GPL-3.0-or-later
// qxOnReader(callback): runs the callback whenever the reader may have changed (its content, its top-bar tools,
// its open state or the route), debounced to two runs after 60 and 900 ms, and every 5 s while the page is visible.
(function () {
  var callbacks = [];
  var observer = null;
  var pending = [];

  function runAll() {
    callbacks.slice().forEach(function (cb) {
      try {
        cb();
      } catch (e) {
        console.warn('[qx] onReader', e);
      }
    });
  }

  function schedule() {
    pending.forEach(clearTimeout);
    pending = [setTimeout(runAll, 60), setTimeout(runAll, 900)];
  }

  function install() {
    if (observer || typeof MutationObserver !== 'function') return;
    var content = document.getElementById('reader-content');
    if (!content) return;
    observer = new MutationObserver(schedule);
    observer.observe(content, { childList: true });
    var actions = document.querySelector('.reader-topbar-actions');
    if (actions) observer.observe(actions, { childList: true });
    var view = document.getElementById('reader-view');
    if (view) observer.observe(view, { attributes: true, attributeFilter: ['class'] });
  }

  window.qxOnReader = function (cb) {
    if (typeof cb !== 'function') return;
    callbacks.push(cb);
    try { cb(); } catch (e) { /* a callback may run before the reader exists */ }
    install();
  };

  window.addEventListener('hashchange', schedule);
  __qxOnBoot('shell/on-reader', function () {
    install();
    schedule();
  });
  setInterval(function () {
    if (document.visibilityState && document.visibilityState !== 'visible') return;
    install();
    runAll();
  }, 5000);
})();
