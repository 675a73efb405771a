// Module convention helpers. Usage, from any module:
//   __qxWrap('openReader', function (kept, guard) {
//     return function (work) { var r = kept.apply(this, arguments); guard(function () { myStep(work); }); return r; };
//   }, 'my-mark');
// keeps the current global, installs the returned function under the same name (so later wrappers run outermost),
// and returns false when the target is missing or already carries the mark. guard(fn) runs a module's own addition
// and logs a "[qx]" warning instead of letting its error break the wrapped call. __qxWrapWhenReady polls for targets
// defined later; __qxOnce(flag) is the install-once test.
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

  // For targets that another module defines later: try every `every` ms, give up after `tries` failed attempts.
  function wrapWhenReady(name, makeWrapper, mark, every, tries) {
    every = every || 50;
    tries = tries === undefined ? 51 : tries;
    if (typeof window[name] === 'function') return wrap(name, makeWrapper, mark);
    var failed = 1;
    var timer = setInterval(function () {
      if (typeof window[name] === 'function') {
        clearInterval(timer);
        wrap(name, makeWrapper, mark);
      } else if (++failed >= tries) {
        clearInterval(timer);
      }
    }, every);
    return false;
  }

  function once(flag) {
    if (window[flag]) return false;
    window[flag] = true;
    return true;
  }

  window.__qxGuard = guard;
  window.__qxWrap = wrap;
  window.__qxWrapWhenReady = wrapWhenReady;
  window.__qxOnce = once;
})();
