// SPDX-License-Identifier: GPL-3.0-or-later
// Holds book registrations that arrive before the boot step has created the text records, and replays them, in
// arrival order, once the records exist: first right after the boot step, then every 120 ms from 200 ms on.
(function () {
  var held = [];
  var timer = null;
  var pollingAllowed = false;

  function textsReady() {
    return !!window.TEXTS && Object.keys(TEXTS).length > 0;
  }

  function replay() {
    if (held.length && textsReady()) {
      held.splice(0).forEach(function (args) {
        try {
          window.__tolvar_register_book.apply(window, args);
        } catch (e) { /* a replayed registration has no caller left to tell */ }
      });
    }
    if (!held.length && timer) {
      clearInterval(timer);
      timer = null;
    }
  }

  function poll() {
    if (pollingAllowed && held.length && !timer) timer = setInterval(replay, 120);
  }

  __qxWrap('__tolvar_register_book', function (kept) {
    return function () {
      if (textsReady()) return kept.apply(this, arguments);
      held.push(Array.prototype.slice.call(arguments));
      poll();
    };
  }, 'hold-early');

  __qxOnBoot('books/hold', function () {
    setTimeout(replay, 0);
  });
  setTimeout(function () {
    pollingAllowed = true;
    poll();
  }, 200);
})();
