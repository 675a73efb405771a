// SPDX-License-Identifier: GPL-3.0-or-later
// Book loading: the work list and text records, the registration that book files call, and loadBook, which fetches
// each work at most once at a time and resumes every caller waiting for it.
window.TEXTS = {};
window.DIALOGUES = [];
window.CURRICULUM = []; // works with a curriculum position, in curriculum order
window.__TOLVAR_LOADED = {};
window.__TOLVAR_PENDING = {};

(function () {
  window.__tolvar_register_book = function (key, entries, footnotes) {
    var text = Object.prototype.hasOwnProperty.call(TEXTS, key) ? TEXTS[key] : null;
    if (text) {
      text.entries = entries;
      text.footnotes = footnotes || [];
    }
    __TOLVAR_LOADED[key] = true;
    var waiting = __TOLVAR_PENDING[key] || [];
    delete __TOLVAR_PENDING[key];
    waiting.forEach(function (caller) {
      try {
        caller.resolve();
      } catch (e) {
        console.error(e);
      }
    });
  };

  window.__tolvar_gunzip_b64 = function (text) {
    return new Promise(function (resolve) {
      if (typeof DecompressionStream !== 'function') throw new Error('DecompressionStream unavailable');
      var binary = atob(String(text).trim());
      var bytes = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      resolve(new Response(stream).arrayBuffer().then(function (buf) {
        return new TextDecoder('utf-8').decode(buf);
      }));
    });
  };

  function bookSource(key) {
    var inline = document.getElementById('book-' + key);
    if (inline) {
      if (inline.type === 'text/x-tolvar-book-gz') return __tolvar_gunzip_b64(inline.textContent);
      return Promise.resolve(inline.textContent);
    }
    return __qxGet('books/' + encodeURIComponent(key) + '.js', 'text');
  }

  // A book asked for ahead of its load: the request goes out at once, from inside the step that opens the reader,
  // rather than on the load's turn after that step; the load then takes up this answer.
  var asked = {};

  function askBook(key) {
    if (!key || !Object.prototype.hasOwnProperty.call(TEXTS, key)) return;
    if (__TOLVAR_LOADED[key] || __TOLVAR_PENDING[key] || asked[key]) return;
    var source = bookSource(key);
    source.catch(function () { /* the load that takes it up reports it */ });
    asked[key] = source;
  }

  function takeBookSource(key) {
    var source = asked[key];
    delete asked[key];
    return source || bookSource(key);
  }

  // A book file is one call of the register function with three JSON values. Read as JSON they parse several times
  // faster than as script; a file in any other shape is run as script, by indirect eval, which runs it in the global
  // scope and lets its exceptions reach us, unlike an inserted script element.
  var BOOK_HEAD = '(function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book(';
  var BOOK_TAIL = ');})();';

  function runBook(source) {
    var text = String(source).trim();
    var args = null;
    if (text.indexOf(BOOK_HEAD) === 0 && text.slice(-BOOK_TAIL.length) === BOOK_TAIL) {
      try {
        args = JSON.parse('[' + text.slice(BOOK_HEAD.length, text.length - BOOK_TAIL.length) + ']');
      } catch (e) {
        args = null;
      }
    }
    if (args && args.length >= 2 && typeof args[0] === 'string') window.__tolvar_register_book(args[0], args[1], args[2]);
    else (0, eval)(text);
  }

  function failLoad(key, error) {
    var waiting = __TOLVAR_PENDING[key] || [];
    delete __TOLVAR_PENDING[key];
    waiting.forEach(function (caller) {
      try {
        caller.reject(error);
      } catch (e) {
        console.error(e);
      }
    });
  }

  window.loadBook = function (key) {
    return new Promise(function (resolve, reject) {
      if (__TOLVAR_LOADED[key]) {
        resolve();
        return;
      }
      var waiting = __TOLVAR_PENDING[key];
      if (waiting) {
        waiting.push({ resolve: resolve, reject: reject });
        return;
      }
      __TOLVAR_PENDING[key] = [{ resolve: resolve, reject: reject }];
      setTimeout(function () {
        takeBookSource(key).then(function (source) {
          runBook(source);
          if (!__TOLVAR_LOADED[key]) throw new Error('Book ' + key + ' did not register');
        }).catch(function (error) {
          failLoad(key, error);
        });
      }, 0);
    });
  };

  // Boot-step merge: the manifest block becomes the work list and the text records.
  function mergeManifest() {
    try {
      var el = document.getElementById('tolvar-manifest');
      var manifest = JSON.parse(el ? el.textContent : '');
      var books = (manifest && manifest.books) || [];
      books.forEach(function (book) {
        var meta = book && book.meta;
        if (!meta || !meta.key) return;
        var key = meta.key;
        if (!meta.hidden && !DIALOGUES.some(function (w) { return w.key ? w.key === key : w.en === meta.en; })) {
          DIALOGUES.push(meta);
        }
        if (!Object.prototype.hasOwnProperty.call(TEXTS, key)) {
          TEXTS[key] = Object.assign({ title: meta.en, greek: meta.gr || '' }, book.text || {});
        }
      });
    } catch (e) {
      console.error('Manifest load failed:', e);
    }
  }

  function recomputeCurriculum() {
    var seen = Object.create(null);
    CURRICULUM = DIALOGUES.filter(function (w) {
      return typeof w.curriculum === 'number' && isFinite(w.curriculum);
    }).sort(function (a, b) {
      return a.curriculum - b.curriculum;
    }).filter(function (w) {
      if (seen[w.key]) return false;
      seen[w.key] = true;
      return true;
    });
  }

  // What the boot step and the modules that read book files share.
  window.__qxBooks = {
    source: bookSource,
    ask: askBook,
    mergeManifest: mergeManifest,
    recomputeCurriculum: recomputeCurriculum
  };
})();
