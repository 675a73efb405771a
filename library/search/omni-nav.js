// SPDX-License-Identifier: GPL-3.0-or-later
/* Companion of the search dialog: a back button, a clear button that empties before it closes,
   and the way back to the same results after reading a work chosen from them. */
(function () {
  'use strict';
  if (window.__qxOmniNav) return;
  var omni = window.__qxOmni;
  var dialog = document.getElementById('qx-omni');
  var input = document.getElementById('qx-omni-q');
  var surface = document.getElementById('qx-omni-surface');
  if (!omni || !dialog || !input || !surface) return;
  window.__qxOmniNav = true;

  var PENDING_MS = 2500;
  var pending = null; // {query, at}: a result was chosen, its route has not come yet
  var origin = null;  // {key, query}: the work being read was reached from these results

  function refresh() {
    var bar = dialog.querySelector('.obar');
    if (bar && !bar.querySelector('.qx-ob-back')) {
      var back = document.createElement('button');
      back.type = 'button';
      back.className = 'qx-ob-back';
      back.setAttribute('aria-label', 'Back');
      back.innerHTML = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true"><path d="M15 5l-7 7 7 7" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>';
      back.addEventListener('click', function () { omni.close(); });
      var mag = bar.querySelector('.omag');
      if (mag) mag.replaceWith(back); else bar.insertBefore(back, bar.firstChild);
    }
    var clear = document.getElementById('qx-omni-close');
    if (clear) {
      clear.textContent = '✕';
      clear.setAttribute('aria-label', 'Clear');
      clear.classList.toggle('qx-empty', !input.value);
    }
  }

  omni.onCloseButton = function () {
    if (input.value) {
      input.value = '';
      omni.redraw();
      refresh();
      input.focus();
    } else {
      omni.close();
    }
  };

  if (window.__qxWrap) {
    __qxWrap('qxOpenOmni', function (kept, guard) {
      return function () {
        var r = kept.apply(this, arguments);
        guard(refresh);
        return r;
      };
    }, 'omni-nav');
  }
  input.addEventListener('input', refresh);
  refresh();

  // Remember the query when the user leaves the dialog for something it found.
  surface.addEventListener('click', function (ev) {
    var q = input.value.trim();
    if (q && ev.target.closest('.orow, [data-open], [data-browse], [data-act="deep"]')) pending = { query: q, at: Date.now() };
  }, true);

  function routeKey() {
    var m = /^#\/read\/([^/]+)/.exec(location.hash);
    if (!m) return null;
    try { return decodeURIComponent(m[1]); } catch (e) { return m[1]; }
  }

  window.addEventListener('hashchange', function () {
    var key = routeKey();
    if (!key) return;
    if (pending && Date.now() - pending.at <= PENDING_MS) {
      origin = { key: key, query: pending.query };
      pending = null;
    } else if (origin && origin.key !== key) {
      origin = null;
    }
  });

  function reopenWith(query) {
    var topButton = document.querySelector('.qx-tb2-search');
    var field = document.getElementById('lib-search-input');
    if (topButton && topButton.offsetParent !== null) topButton.click();
    else if (field) { field.focus(); field.click(); }
    else if (typeof qxOpenOmni === 'function') qxOpenOmni();
    setTimeout(function () {
      if (!omni.isOpen()) return;
      input.value = query;
      omni.redraw();
      refresh();
    }, 180);
  }

  document.addEventListener('click', function (ev) {
    if (!origin || !ev.target.closest('#reader-view .back-btn')) return;
    var from = origin;
    origin = null;
    var open = window.currentDialogue && currentDialogue.key;
    if (!open || open.indexOf(from.key) === 0 || from.key.indexOf(open) === 0) {
      setTimeout(function () { reopenWith(from.query); }, 380);
    }
  }, true);
})();
