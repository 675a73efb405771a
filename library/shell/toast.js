// SPDX-License-Identifier: GPL-3.0-or-later
// __tolvar_toast(message, isError): a transient message near the bottom edge; every call has its own element and
// timers, so quick successive messages overlap at the same place and leave independently.
(function () {
  window.__tolvar_toast = function (message, isError) {
    if (!document.body) return;
    var el = document.createElement('div');
    el.className = isError ? 'toast err' : 'toast';
    el.setAttribute('role', 'status');
    el.textContent = message === null || message === undefined ? '' : String(message);
    document.body.appendChild(el);
    setTimeout(function () {
      el.classList.add('leaving');
      setTimeout(function () {
        if (el.parentNode) el.parentNode.removeChild(el);
      }, 320);
    }, 2400);
  };
})();
