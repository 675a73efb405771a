// SPDX-License-Identifier: GPL-3.0-or-later
// Module convention helpers. Usage, from any module:
//   __qxWrap('openReader', function (kept, guard) {
//     return function (work) { var r = kept.apply(this, arguments); guard(function () { myStep(work); }); return r; };
//   }, 'my-mark');
// keeps the current global, installs the returned function under the same name (so later wrappers run outermost),
// and returns false when the target is missing or already carries the mark. guard(fn) runs a module's own addition
// and logs a "[qx]" warning instead of letting its error break the wrapped call. __qxOnce(flag) is the install-once
// test.
//
// Start-up: __qxOnBoot(name, fn) puts a module's start on the one boot list, run in order at DOMContentLoaded (the
// order of registration, which is the order of the document), or at once when the list has already run;
// __qxBootOrder() names what ran. __qxRetry(fn, every, tries) is the one retry loop for work that waits on another
// module or on the page.
(function () {
  function guard(fn, tag) {
    try {
      return fn();
    } catch (e) {
      console.warn(tag || '[qx]', e);
      return undefined;
    }
  }

  function hasMark(fn, mark) {
    return !!(mark && fn.__qxMarks && fn.__qxMarks.indexOf(mark) >= 0);
  }

  function wrap(name, makeWrapper, mark) {
    var kept = window[name];
    if (typeof kept !== 'function' || hasMark(kept, mark)) return false;
    var wrapper;
    try {
      wrapper = makeWrapper(kept, guard);
    } catch (e) {
      console.warn('[qx]', 'wrapping ' + name + ' failed', e);
      return false;
    }
    if (typeof wrapper !== 'function') return false;
    wrapper.__qxMarks = (kept.__qxMarks || []).concat(mark ? [mark] : []);
    window[name] = wrapper;
    return true;
  }

  // Runs fn now and again every `every` ms (a number, or a function of the attempts so far) until it returns true or
  // `tries` attempts have failed. An error counts as a failed attempt.
  function retry(fn, every, tries) {
    var failed = 0;
    (function attempt() {
      if (guard(fn) === true || ++failed >= tries) return;
      setTimeout(attempt, typeof every === 'function' ? every(failed) : every);
    })();
  }

  var bootList = [];
  var bootRan = [];
  var booting = document.readyState === 'loading';

  function runBootEntry(entry) {
    bootRan.push(entry.name);
    try {
      entry.fn();
    } catch (e) {
      console.error('[qx] boot: ' + entry.name + ' failed', e);
    }
  }

  function onBoot(name, fn) {
    var entry = { name: String(name), fn: fn };
    if (booting) bootList.push(entry);
    else runBootEntry(entry);
  }

  if (booting) {
    document.addEventListener('DOMContentLoaded', function () {
      // Entries added while the list runs join its end.
      for (var i = 0; i < bootList.length; i++) runBootEntry(bootList[i]);
      bootList = [];
      booting = false;
    });
  }

  function once(flag) {
    if (window[flag]) return false;
    window[flag] = true;
    return true;
  }

  window.__qxGuard = guard;
  window.__qxWrap = wrap;
  window.__qxOnce = once;
  window.__qxRetry = retry;
  window.__qxOnBoot = onBoot;
  window.__qxBootOrder = function () { return bootRan.slice(); };
})();
