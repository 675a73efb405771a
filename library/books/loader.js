// Book loading: the work list and text records, the registration that book files call, and loadBook, which fetches
// each work at most once at a time and resumes every caller waiting for it.
var TEXTS = {};
var DIALOGUES = [];
var CURRICULUM = []; // works with a curriculum position, in curriculum order
var __TOLVAR_LOADED = {};
var __TOLVAR_PENDING = {};

function __tolvar_register_book(key, entries, footnotes) {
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
}

function __tolvar_gunzip_b64(text) {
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
}

function __qxBookSource(key) {
  var inline = document.getElementById('book-' + key);
  if (inline) {
    if (inline.type === 'text/x-tolvar-book-gz') return __tolvar_gunzip_b64(inline.textContent);
    return Promise.resolve(inline.textContent);
  }
  return __qxGet('books/' + encodeURIComponent(key) + '.js', 'text');
}

// A book file is one call of the register function with three JSON values. Read as JSON they parse several times
// faster than as script; a file in any other shape is run as script, by indirect eval, which runs it in the global
// scope and lets its exceptions reach us, unlike an inserted script element.
var __QX_BOOK_HEAD = '(function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book(';
var __QX_BOOK_TAIL = ');})();';

function __qxRunBook(source) {
  var text = String(source).trim();
  var args = null;
  if (text.indexOf(__QX_BOOK_HEAD) === 0 && text.slice(-__QX_BOOK_TAIL.length) === __QX_BOOK_TAIL) {
    try {
      args = JSON.parse('[' + text.slice(__QX_BOOK_HEAD.length, text.length - __QX_BOOK_TAIL.length) + ']');
    } catch (e) {
      args = null;
    }
  }
  if (args && args.length >= 2 && typeof args[0] === 'string') window.__tolvar_register_book(args[0], args[1], args[2]);
  else (0, eval)(text);
}

// A book file read as it arrives: the entries are parsed a batch at a time, as soon as each one is complete, so the
// reader can show the first screenful of a long work while the rest is still on its way (__qxOnBookProgress).
// Text in any other shape, or that stops making sense part-way, is kept whole and run as above at the end.
var __TOLVAR_ARRIVING = {}; // key -> {entries: read so far, listeners}, while a streamed file arrives
var __QX_EARLY_BYTES = 256 * 1024; // a smaller file (as sent) arrives at once: nobody hears of its progress

// __qxOnBookProgress(key, fn): while the work's file is arriving, fn(entries) runs with the entries read so far, at
// once and after every batch, until it returns true or the file is complete.
function __qxOnBookProgress(key, fn) {
  var arriving = __TOLVAR_ARRIVING[key];
  if (!arriving || arriving.quiet || (arriving.entries.length && fn(arriving.entries) === true)) return;
  arriving.listeners.push(fn);
}

// Tells the listeners of the entries read so far; true when one of them is done (it has shown them).
function __qxBookProgress(key, entries) {
  var arriving = __TOLVAR_ARRIVING[key];
  if (!arriving) return false;
  arriving.entries = entries;
  var before = arriving.listeners.length;
  arriving.listeners = arriving.listeners.filter(function (fn) {
    try {
      return fn(entries) !== true;
    } catch (e) {
      console.error(e);
      return false;
    }
  });
  return arriving.listeners.length < before;
}

// The end of the string starting at `from` (the index after its closing quote), or -1 when it is not all there yet.
function __qxStringEnd(text, from) {
  var at = from + 1;
  for (;;) {
    var q = text.indexOf('"', at);
    if (q < 0) return -1;
    var slashes = 0;
    while (text.charCodeAt(q - 1 - slashes) === 92) slashes++;
    if (slashes % 2 === 0) return q + 1;
    at = q + 1;
  }
}

// The end of the JSON value (object or array) starting at `from`, or -1 when it is not all there yet.
function __qxValueEnd(text, from) {
  var depth = 0;
  for (var i = from; i < text.length; i++) {
    var c = text.charCodeAt(i);
    if (c === 34) {
      i = __qxStringEnd(text, i) - 1;
      if (i < 0) return -1;
    } else if (c === 123 || c === 91) {
      depth++;
    } else if (c === 125 || c === 93) {
      if (--depth === 0) return i + 1;
    }
  }
  return -1;
}

// Reads a book file piece by piece: `add(piece)` as they arrive, `step()` to parse the next batch of complete entries
// (null when there is none yet) and `end()` once the file is complete. onEntries(key, entries) hears of every batch
// and returns true when that batch was shown (so the reader is given a frame before the next).
function __qxBookReader(onEntries) {
  var BATCH = 256; // entries per parse: the first screenful needs no more than this
  var whole = []; // every piece, for a file read as script at the end
  var text = ''; // what is not read yet
  var phase = 'head'; // head, entries, rest; whole: read at the end only
  var key = null;
  var entries = [];

  function isSpace(c) { return c === 32 || c === 10 || c === 13 || c === 9; }

  function head() {
    if (text.length < __QX_BOOK_HEAD.length + 2) return false;
    if (text.indexOf(__QX_BOOK_HEAD) !== 0 || text.charCodeAt(__QX_BOOK_HEAD.length) !== 34) throw new Error('shape');
    var end = __qxStringEnd(text, __QX_BOOK_HEAD.length);
    var open = end < 0 ? -1 : text.indexOf('[', end);
    if (open < 0) return false;
    if (!/^\s*,\s*$/.test(text.slice(end, open))) throw new Error('shape');
    key = JSON.parse(text.slice(__QX_BOOK_HEAD.length, end));
    text = text.slice(open + 1);
    phase = 'entries';
    return true;
  }

  // Parses up to BATCH complete entries; returns {shown}, or null when no complete entry is there yet.
  function more() {
    var i = 0, first = -1, last = -1, count = 0, ended = false;
    while (count < BATCH) {
      while (i < text.length && (isSpace(text.charCodeAt(i)) || text.charCodeAt(i) === 44)) i++;
      if (i >= text.length) break;
      var c = text.charCodeAt(i);
      if (c === 93) {
        ended = true;
        break;
      }
      if (c !== 123) throw new Error('shape');
      var end = __qxValueEnd(text, i);
      if (end < 0) break;
      if (first < 0) first = i;
      last = end;
      i = end;
      count++;
    }
    var batch = first < 0 ? [] : JSON.parse('[' + text.slice(first, last) + ']');
    text = text.slice(ended ? i + 1 : Math.max(0, last));
    if (ended) phase = 'rest';
    if (!batch.length) return null;
    for (var k = 0; k < batch.length; k++) entries.push(batch[k]);
    return { shown: onEntries(key, entries) === true };
  }

  return {
    add: function (piece) {
      whole.push(piece);
      if (phase !== 'whole') text += piece;
    },
    step: function () {
      try {
        if (phase === 'head' && !head()) return null;
        return phase === 'entries' ? more() : null;
      } catch (e) {
        phase = 'whole';
        return null;
      }
    },
    // The file is complete: registers the work, from what was read or by running the whole text.
    end: function () {
      while (this.step()) { /* the entries of the last pieces */ }
      var rest = text.trim();
      if (phase === 'rest' && rest.slice(-__QX_BOOK_TAIL.length) === __QX_BOOK_TAIL) {
        var args = null;
        rest = rest.slice(0, -__QX_BOOK_TAIL.length).trim();
        try {
          if (!rest) args = [];
          else if (rest.charAt(0) === ',') args = JSON.parse('[' + rest.slice(1) + ']');
        } catch (e) {
          args = null;
        }
        if (args) {
          window.__tolvar_register_book(key, entries, args[0]);
          return;
        }
      }
      __qxRunBook(whole.join(''));
    }
  };
}

// Fetches a book file as a stream (the transfer's gzip is undone by the browser itself), telling of its entries as
// they arrive when it is large. Between two batches the page gets a task boundary, and a frame after a batch that
// was shown.
function __qxStreamBook(key) {
  var url = 'books/' + encodeURIComponent(key) + '.js';
  var arriving = __TOLVAR_ARRIVING[key];
  return fetch(url).then(function (response) {
    if (!response.ok) throw new Error('GET ' + url + ' ' + response.status);
    if (!response.body || typeof response.body.getReader !== 'function') return response.text().then(__qxRunBook);
    var size = Number(response.headers.get('Content-Length'));
    if (!(size > __QX_EARLY_BYTES)) {
      arriving.quiet = true;
      arriving.listeners = [];
    }
    var book = __qxBookReader(function (from, entries) {
      return from === key && !arriving.quiet && __qxBookProgress(key, entries);
    });
    var stream = response.body.getReader();
    var decoder = new TextDecoder('utf-8');
    var drain = function () {
      var batch = book.step();
      if (batch) return (batch.shown ? __qxAfterFrame() : __qxYield()).then(drain);
      return stream.read().then(function (step) {
        if (step.done) {
          book.add(decoder.decode());
          book.end();
          return undefined;
        }
        book.add(decoder.decode(step.value, { stream: true }));
        return drain();
      });
    };
    return drain();
  });
}

// A task boundary, so that the page can paint and answer input between two batches of a book: a task of background
// priority where the browser has them (frames and input come first), else a message to ourselves.
var __qxYield = (function () {
  if (window.scheduler && typeof scheduler.postTask === 'function') {
    return function () {
      return scheduler.postTask(function () {}, { priority: 'background' });
    };
  }
  var waiting = [];
  var channel = typeof MessageChannel === 'function' ? new MessageChannel() : null;
  if (channel) {
    channel.port1.onmessage = function () {
      var next = waiting.shift();
      if (next) next();
    };
  }
  return function () {
    return new Promise(function (resolve) {
      if (!channel) {
        setTimeout(resolve, 0);
        return;
      }
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  };
})();

// The next task after the next frame is painted (or after 100 ms, for a page that is not drawn).
function __qxAfterFrame() {
  return new Promise(function (resolve) {
    var done = false;
    var go = function () {
      if (done) return;
      done = true;
      __qxYield().then(resolve);
    };
    requestAnimationFrame(go);
    setTimeout(go, 100);
  });
}

function __qxCanStream(key) {
  var fromFile = false;
  try { fromFile = location.protocol === 'file:'; } catch (e) { /* treat as HTTP */ }
  return !fromFile && !document.getElementById('book-' + key) && typeof fetch === 'function' &&
    typeof TextDecoder === 'function';
}

function __qxFailLoad(key, error) {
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

function loadBook(key) {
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
    var streamed = __qxCanStream(key);
    if (streamed) __TOLVAR_ARRIVING[key] = { entries: [], listeners: [], quiet: false };
    setTimeout(function () {
      var read = streamed ? __qxStreamBook(key) : __qxBookSource(key).then(__qxRunBook);
      read.then(function () {
        delete __TOLVAR_ARRIVING[key];
        if (!__TOLVAR_LOADED[key]) throw new Error('Book ' + key + ' did not register');
      }).catch(function (error) {
        delete __TOLVAR_ARRIVING[key];
        __qxFailLoad(key, error);
      });
    }, 0);
  });
}

// Boot-step merge: the manifest block becomes the work list and the text records.
function __qxMergeManifest() {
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

function __qxRecomputeCurriculum() {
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
