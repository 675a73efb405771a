// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files next to the document: __qxGet (fetch, or XMLHttpRequest for file pages) and __qxDataFetch, which
// prefers an inline Base64 copy of a data file over a request. A worker made from the document's modules names the
// document's address in __qxBaseURL before this runs: its own (a blob: address) resolves nothing.
(function () {
  var base = window.__qxBaseURL;
  function resolved(url) { return base ? new URL(url, base).href : url; }

  function viaXhr(url, type) {
    return new Promise(function (resolve, reject) {
      try {
        var xhr = new XMLHttpRequest();
        xhr.open('GET', resolved(url), true);
        xhr.responseType = type === 'arraybuffer' ? 'arraybuffer' : 'text';
        xhr.onload = function () {
          var body = xhr.response;
          var nonEmpty = body !== null && body !== undefined &&
            (type === 'arraybuffer' ? body.byteLength > 0 : String(body).length > 0);
          if (xhr.status === 200 || (xhr.status === 0 && nonEmpty)) resolve(body);
          else reject(new Error('GET ' + url + ' ' + xhr.status));
        };
        xhr.onerror = function () {
          reject(new Error('GET ' + url + ' failed'));
        };
        xhr.send();
      } catch (e) {
        reject(e);
      }
    });
  }

  function viaFetch(url, type) {
    return fetch(resolved(url)).then(function (response) {
      if (!response.ok) throw new Error('GET ' + url + ' ' + response.status);
      return type === 'arraybuffer' ? response.arrayBuffer() : response.text();
    });
  }

  window.__qxGet = function (url, type) {
    type = type || 'text';
    var fromFile = false;
    try { fromFile = location.protocol === 'file:'; } catch (e) { /* treat as HTTP */ }
    if (typeof window.fetch === 'function' && !fromFile) return viaFetch(url, type);
    return viaXhr(url, type);
  };

  window.__qxDataFetch = function (url) {
    var name = String(url);
    var at = name.indexOf('data/');
    if (at >= 0) name = name.slice(at + 5);
    var el = document.getElementById('qx-data-' + name.replace(/[^A-Za-z0-9]+/g, '-'));
    if (el && el.textContent.length > 8) {
      return new Promise(function (resolve) {
        var binary = atob(el.textContent.replace(/\s+/g, ''));
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        resolve(bytes.buffer);
      });
    }
    return window.__qxGet(url, 'arraybuffer');
  };
})();
