// Guarded local storage: every read gives the caller's default on any failure, and a refused write is logged and
// kept in memory for the rest of the page's life, so the rest of the client never sees a storage error.
(function () {
  var memory = Object.create(null); // writes the browser refused, newest first in effect
  var warned = Object.create(null);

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

  function get(key, def) {
    if (Object.prototype.hasOwnProperty.call(memory, key)) {
      return memory[key] === null ? (def === undefined ? null : def) : memory[key];
    }
    try {
      var s = storage();
      var value = s ? s.getItem(key) : null;
      return value === null ? (def === undefined ? null : def) : value;
    } catch (e) {
      return def === undefined ? null : def;
    }
  }

  function getJSON(key, def) {
    var text = get(key, null);
    if (text === null) return def;
    try {
      var value = JSON.parse(text);
      return value === null || value === undefined ? def : value;
    } catch (e) {
      return def;
    }
  }

  function set(key, value) {
    var text = typeof value === 'string' ? value : JSON.stringify(value);
    try {
      var s = storage();
      if (!s) throw new Error('local storage unavailable');
      s.setItem(key, text);
      delete memory[key];
      return true;
    } catch (e) {
      memory[key] = text;
      warnOnce(key, e);
      return false;
    }
  }

  function remove(key) {
    try {
      var s = storage();
      if (!s) throw new Error('local storage unavailable');
      s.removeItem(key);
      delete memory[key];
      return true;
    } catch (e) {
      memory[key] = null;
      warnOnce(key, e);
      return false;
    }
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

  window.__qxStore = { get: get, getJSON: getJSON, set: set, remove: remove, keys: keys };
})();
