// SPDX-License-Identifier: GPL-3.0-or-later
// Extension hook: optional extension modules would announce themselves here; this build carries none.
(function () {
  window.__qxExt = function () {
    return false;
  };
})();
