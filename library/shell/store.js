// SPDX-License-Identifier: GPL-3.0-or-later
// Guarded local storage: every read gives the caller's default on any failure, and a refused write is logged and
// kept in memory for the rest of the page's life, so the rest of the client never sees a storage error.
// A stored value that could not be read (the browser threw) or parsed (not JSON, or not of the form its owner keeps)
// is never written over: the key is held for the rest of the page, its changes live in memory only, and the user
// is told once that their saved data could not be read. A write the browser refuses (storage full, or switched
// off) is told too: once by the module whose action it was (`notSaved`), or else once for the page.
// Another tab's writes reach `onChange` listeners through the browser's `storage` event.
(function () {
  var NOTICE = 'Some of your saved data could not be read. It is left as it was; ' +
    'changes you make now last only until this page is closed.';
  var memory = Object.create(null); // writes kept from storage, newest first in effect
  var warned = Object.create(null);
  var held = Object.create(null); // keys whose stored value could not be read or parsed
  var told = false;
  var REFUSED = {
    full: 'storage is full. Export your notes (Notes & highlights, then Export) and remove ones you no longer need ' +
      'to make room; until then, changes last only while this page is open.',
    blocked: 'this browser does not let the library store anything, so changes last only while this page is open.',
    held: 'your saved data could not be read and is left as it was, so changes last only while this page is open.'
  };
  var refusal = null; // why the latest write was refused: "full", "blocked" or "held"; null after a stored write
  var pageNotice = 0; // the timer of the page's own notice of a refused write, until a module tells it instead
  var pageTold = false;
  var changeListeners = [];

  function has(object, name) { return Object.prototype.hasOwnProperty.call(object, name); }

  function storage() {
    try {
      return window.localStorage || null;
    } catch (e) {
      return null;
    }
  }

  function warnOnce(key, e) {
    if (warned[key]) return;
    warned[key] = true;
    console.warn('[qx]', 'storage write refused for ' + key + '; kept in memory for this page', e);
  }

  // The notice waits for the document, so a value read by a head module is still reported.
  function tellOnce() {
    if (told) return;
    told = true;
    var show = function () {
      if (typeof window.__tolvar_toast === 'function') window.__tolvar_toast(NOTICE, true);
    };
    __qxOnBoot('shell/store notice', function () { setTimeout(show, 0); });
  }

  function hold(key, why) {
    if (held[key]) return;
    held[key] = true;
    console.warn('[qx]', 'stored ' + key + ' could not be read; it is left as it is', why);
    tellOnce();
  }

  function get(key, def) {
    if (has(memory, key)) {
      return memory[key] === null ? (def === undefined ? null : def) : memory[key];
    }
    var s = storage();
    if (!s) return def === undefined ? null : def;
    try {
      var value = s.getItem(key);
      return value === null ? (def === undefined ? null : def) : value;
    } catch (e) {
      hold(key, e);
      return def === undefined ? null : def;
    }
  }

  // The parsed value, or `def` when missing or null. A value that is not JSON, or that `accept(value)` refuses,
  // also gives `def` and holds the key, so nothing built on that default can be written over it.
  function getJSON(key, def, accept) {
    var text = get(key, null);
    if (text === null) return def;
    var value;
    try {
      value = JSON.parse(text);
    } catch (e) {
      hold(key, 'not JSON');
      return def;
    }
    if (value === null || value === undefined) return def;
    if (accept && !accept(value)) {
      hold(key, 'not of the stored form');
      return def;
    }
    return value;
  }

  function isQuota(e) {
    return !!e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22);
  }

  // Writes of the start itself (settings applied again, records converted) are no act of the user's.
  var started = false;
  if (typeof __qxOnBoot === 'function') __qxOnBoot('shell/store start', function () { setTimeout(function () { started = true; }, 0); });

  // Unless the module whose write it was says so itself in this task, the page says once that nothing is stored.
  function noticeSoon() {
    if (!started || pageTold || pageNotice) return;
    pageNotice = setTimeout(function () {
      pageNotice = 0;
      if (pageTold || !refusal) return;
      pageTold = true;
      if (typeof window.__tolvar_toast === 'function') window.__tolvar_toast('Not saved: ' + REFUSED[refusal], true);
    }, 0);
  }

  function keep(key, text, why) {
    memory[key] = text;
    if (held[key]) {
      refusal = 'held';
      return false;
    }
    refusal = isQuota(why) ? 'full' : 'blocked';
    warnOnce(key, why);
    noticeSoon();
    return false;
  }

  // What to tell the user about the write just refused, beginning with `what` ("Bookmark"); the page's own notice
  // is then not shown. Only meaningful right after a write returned false.
  function notSaved(what) {
    clearTimeout(pageNotice);
    pageNotice = 0;
    if (refusal !== 'held') pageTold = true;
    return what + ' not saved: ' + REFUSED[refusal || 'blocked'];
  }

  function set(key, value) {
    var text = typeof value === 'string' ? value : JSON.stringify(value);
    if (held[key]) return keep(key, text);
    try {
      var s = storage();
      if (!s) throw new Error('local storage unavailable');
      s.setItem(key, text);
      delete memory[key];
      refusal = null;
      return true;
    } catch (e) {
      return keep(key, text, e);
    }
  }

  function remove(key) {
    if (held[key]) return keep(key, null);
    try {
      var s = storage();
      if (!s) throw new Error('local storage unavailable');
      s.removeItem(key);
      delete memory[key];
      refusal = null;
      return true;
    } catch (e) {
      return keep(key, null, e);
    }
  }

  // The user's own replacement of a stored value (a restored backup): written, or removed for null, even over a
  // value that could not be read, which is no longer held.
  function replace(key, value) {
    delete held[key];
    return value === null ? remove(key) : set(key, value);
  }

  // Whether the browser's storage can be read at all: false when it is switched off or refuses reads, where a
  // missing key and an unreadable store would otherwise look the same to the caller.
  function readable() {
    try {
      var s = storage();
      return !!s && (s.getItem('tolvar_theme'), true);
    } catch (e) {
      return false;
    }
  }

  function isPlainObject(value) {
    return !!value && typeof value === 'object' && !Array.isArray(value);
  }

  // A store that is one JSON object of records by name (the progress of every work, the bookmarks of every work).
  // `view(stored record, name)` gives the record as callers see it, or undefined for a record that is wrong.
  // getMap: the records that `view` takes, as it gives them; wrong records are left out of the result only.
  function getMap(key, view) {
    var stored = getJSON(key, {}, isPlainObject);
    var map = {};
    Object.keys(stored).forEach(function (name) {
      var record = view(stored[name], name);
      if (record !== undefined) map[name] = record;
    });
    return map;
  }

  // setMap: writes `map` whole, in the stored order, keeping every stored record that `view` finds wrong unless
  // `map` now has a record of that name: a wrong record stays in storage until the user saves over that very name.
  function setMap(key, map, view) {
    var stored = getJSON(key, {}, isPlainObject);
    var out = {};
    Object.keys(stored).forEach(function (name) {
      if (has(map, name)) out[name] = map[name];
      else if (view(stored[name], name) === undefined) out[name] = stored[name];
    });
    Object.keys(map).forEach(function (name) {
      if (!has(out, name)) out[name] = map[name];
    });
    return set(key, out);
  }


  // Every key that holds a value (beginning with `prefix`, when given): the browser's, in its order, then those
  // kept only in memory.
  function keys(prefix) {
    var out = [];
    try {
      var s = storage();
      for (var i = 0; s && i < s.length; i++) {
        var k = s.key(i);
        if (k !== null && memory[k] !== null) out.push(k);
      }
    } catch (e) {
      // unreadable storage: only what memory holds is listed
    }
    Object.keys(memory).forEach(function (k) {
      if (memory[k] !== null && out.indexOf(k) < 0) out.push(k);
    });
    return prefix ? out.filter(function (k) { return k.indexOf(prefix) === 0; }) : out;
  }

  // fn(key) after another tab of the library changed `key` (null: it cleared everything). A key this page keeps in
  // memory (its writes were refused) keeps this page's value, so it is not reported.
  function onChange(fn) {
    if (typeof fn === 'function') changeListeners.push(fn);
  }

  if (typeof window.addEventListener === 'function') {
    window.addEventListener('storage', function (e) {
      if (e.key !== null && has(memory, e.key)) return;
      changeListeners.slice().forEach(function (fn) { __qxGuard(function () { fn(e.key); }); });
    });
  }

  window.__qxStore = {
    get: get, getJSON: getJSON, set: set, remove: remove, replace: replace, keys: keys, getMap: getMap, setMap: setMap,
    readable: readable, notSaved: notSaved, onChange: onChange
  };
})();
