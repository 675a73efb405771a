// SPDX-License-Identifier: GPL-3.0-or-later
// Build flavour and version of this client, and the packaged test that switches off what only the public web site needs.
(function () {
  window.QX_BUILD = 'app';
  window.APP_VERSION_NAME = '1.2';

  // The packaged application has no web strip, install buttons or web back-history handling.
  window.__qxPackaged = function () {
    try {
      if (window.QX_BUILD === 'app') return true;
      if (location.protocol === 'file:') return true;
      var host = location.hostname;
      return host === 'localhost' || host === '127.0.0.1' || host === '[::1]' || host === '::1';
    } catch (e) {
      return true;
    }
  };
})();
