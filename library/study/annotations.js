// SPDX-License-Identifier: GPL-3.0-or-later
/* Annotation maps: the highlights and notes of each work, stored under "qx_ann:" + work key as a JSON object from
   block number to record. This module is the only one that reads or writes them; the marks, the panel, the notebook
   and the backup all go through __qxAnn.

   A record: {c: colour of a whole-passage highlight, ranges: [[start, end, colour], …] (merged, sorted),
   hs: [[text, colour], …] (the text of each range), v: 6, note, nq: the words the note was written on,
   st: the block's reference, at: the nearest heading when the block has no reference (its place in citations),
   snip: the first 70 characters of the block}. A record lives only while it has `c`,
   a `note` or ranges.

   Maps are cached for drawing, but a change is never written from the cache: each change (a patch of one record)
   is laid over the map read afresh from storage and the result written, so another tab's records outlive it; a
   map another tab changed is dropped from the cache and its listeners told. A stored map that does not parse is
   never overwritten: it stays in storage as it is, changes to that work live in memory only, and
   `unreadableKeys()` lets the panel say so. */
(function () {
  if (!__qxOnce("__qxAnnStore")) return;

  var PREFIX = "qx_ann:";
  var COLOURS = ["gold", "green", "blue", "pink"];
  var VERSION = 6;
  var NOTE_MAX = 10000; // a margin note, not a document: longer notes are refused on import and cut in the editor
  var QUOTE_MAX = 400;
  var SNIP_MAX = 70;
  var OFFSET_MAX = 10000000; // no passage is anywhere near ten million characters

  var cache = Object.create(null); // work key -> map
  var unreadable = Object.create(null); // work key -> true: stored text is not a JSON object; left untouched
  var listeners = [];
  var derivedPatches = Object.create(null); // work key -> block -> {patch, ranges}: drawing's own fields, not yet written

  function isColour(c) { return COLOURS.indexOf(c) >= 0; }
  function hasOwn(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }
  function isPlainObject(v) { return !!v && typeof v === "object" && !Array.isArray(v); }
  function collapse(s) { return String(s == null ? "" : s).replace(/\s+/g, " ").trim(); }

  // --- ranges -------------------------------------------------------------------------------------------------------

  function byStartEnd(a, b) { return a[0] - b[0] || a[1] - b[1]; }

  // Sorted by start then end; ranges of one colour that overlap or touch become one.
  function mergeRanges(ranges) {
    var sorted = (ranges || []).map(function (r) { return [r[0], r[1], r[2]]; }).sort(byStartEnd);
    var out = [];
    sorted.forEach(function (r) {
      var joined = false;
      for (var i = out.length - 1; i >= 0; i--) {
        var p = out[i];
        if (p[2] === r[2] && r[0] <= p[1]) {
          p[1] = Math.max(p[1], r[1]);
          joined = true;
          break;
        }
      }
      if (!joined) out.push(r);
    });
    return out.sort(byStartEnd);
  }

  // [start, end) of colour k laid over the ranges: whatever lay under it keeps only its parts outside.
  function cutRanges(ranges, start, end, colour) {
    var out = [];
    (ranges || []).forEach(function (r) {
      if (r[1] <= start || r[0] >= end) { out.push([r[0], r[1], r[2]]); return; }
      if (r[0] < start) out.push([r[0], start, r[2]]);
      if (r[1] > end) out.push([end, r[1], r[2]]);
    });
    if (colour) out.push([start, end, colour]);
    return mergeRanges(out);
  }

  function sameRange(r, start, end) { return r[0] === start && r[1] === end; }

  function removeRange(ranges, start, end) {
    return (ranges || []).filter(function (r) { return !sameRange(r, start, end); });
  }

  function recolourRange(ranges, start, end, colour) {
    return mergeRanges((ranges || []).map(function (r) { return sameRange(r, start, end) ? [r[0], r[1], colour] : r; }));
  }

  // --- storage ------------------------------------------------------------------------------------------------------

  // A stored map that does not parse as an object is held by the store (never written over) and noted here, so the
  // panel can say so; the work reads as having no marks.
  function parseStored(key) {
    if (__qxStore.get(PREFIX + key, null) === null) return {};
    var map = __qxStore.getJSON(PREFIX + key, null, isPlainObject);
    if (map) return map;
    unreadable[key] = true;
    return {};
  }

  // The cached map of a work (read from storage on first use); never null.
  function read(key) {
    if (!key) return {};
    if (!hasOwn(cache, key)) cache[key] = parseStored(key);
    return cache[key];
  }

  // The map as stored now (another tab may have written since it was cached), which becomes the cached one.
  function fresh(key) {
    if (unreadable[key]) return read(key);
    cache[key] = parseStored(key);
    return cache[key];
  }

  // Writes the map; false when refused (the store keeps it in memory for the page, and later reads see it).
  function write(key, map) {
    if (unreadable[key]) return false;
    if (Object.keys(map).length) return __qxStore.set(PREFIX + key, JSON.stringify(map));
    return __qxStore.remove(PREFIX + key) !== false;
  }

  function changed(key, ids) {
    listeners.slice().forEach(function (fn) { __qxGuard(function () { fn(key, ids || null); }); });
  }

  // Another tab changed a map: the cached copy goes, and what shows it is redrawn from the stored one.
  __qxStore.onChange(function (storageKey) {
    var keys = storageKey === null ? Object.keys(cache) : storageKey.indexOf(PREFIX) === 0 ? [storageKey.slice(PREFIX.length)] : [];
    keys.forEach(function (key) {
      if (unreadable[key]) return;
      delete cache[key];
      delete derivedPatches[key];
      changed(key, null);
    });
  });

  function isLive(rec) {
    return !!rec && (isColour(rec.c) || (typeof rec.note === "string" && rec.note !== "") || (Array.isArray(rec.ranges) && rec.ranges.length > 0));
  }

  function patchRecord(map, id, patch) {
    var rec = hasOwn(map, id) && isPlainObject(map[id]) ? map[id] : {};
    Object.keys(patch || {}).forEach(function (f) {
      var v = patch[f];
      if (v === null || v === undefined || v === "" || (f === "ranges" && Array.isArray(v) && !v.length) ||
          (f === "hs" && Array.isArray(v) && !v.length)) delete rec[f];
      else rec[f] = v;
    });
    if (isLive(rec)) map[id] = rec;
    else delete map[id];
    return map[id] || null;
  }

  // Applies a patch to one record of the stored map and writes it: a field given as null or "" is deleted, any
  // other value replaces the field; a record left without `c`, a note or ranges is deleted. `patch` may be a
  // function of the record as stored now (a copy; {} when there is none) giving the patch, for changes computed
  // from the record (ranges cut, recoloured or removed). Returns {record, saved}: the record (null when it no
  // longer exists) and whether storage took the change.
  function change(key, block, patch) {
    var map = fresh(key);
    var id = String(block);
    if (typeof patch === "function") patch = patch(JSON.parse(JSON.stringify(map[id] || {})));
    var rec = patchRecord(map, id, patch);
    var saved = write(key, map);
    changed(key, [id]);
    return { record: rec, saved: saved };
  }

  function update(key, block, patch) { return change(key, block, patch).record; }

  // A field the drawing itself fills in (`hs`, `v`) for the ranges it drew: set in the cache now, written by
  // `flush(key)` at the end of the drawing pass, and then only onto a stored record that still has those ranges.
  function derive(key, block, patch) {
    var map = read(key);
    var id = String(block);
    var ranges = JSON.stringify((map[id] || {}).ranges || null);
    var rec = patchRecord(map, id, patch);
    var pending = derivedPatches[key] = derivedPatches[key] || Object.create(null);
    pending[id] = { patch: Object.assign({}, pending[id] && pending[id].patch, patch), ranges: ranges };
    return rec;
  }

  function flush(key) {
    var pending = derivedPatches[key];
    if (!pending) return;
    delete derivedPatches[key];
    var map = fresh(key), any = false;
    Object.keys(pending).forEach(function (id) {
      if (!map[id] || JSON.stringify(map[id].ranges || null) !== pending[id].ranges) return;
      patchRecord(map, id, pending[id].patch);
      any = true;
    });
    if (any) write(key, map);
  }

  // Work keys that have a map in the cache or in storage.
  function workKeys() {
    var seen = Object.create(null);
    __qxStore.keys(PREFIX).forEach(function (k) { seen[k.slice(PREFIX.length)] = true; });
    Object.keys(cache).forEach(function (k) { seen[k] = true; });
    return Object.keys(seen);
  }

  function unreadableKeys() {
    workKeys().forEach(read);
    return Object.keys(unreadable);
  }

  // --- derived fields -----------------------------------------------------------------------------------------------

  // The `hs` list of a record: the text of each range with its lines, `sliceOf(start, end)` giving it, empty ones
  // left out.
  function rangeTexts(sliceOf, ranges) {
    var out = [];
    (ranges || []).forEach(function (r) {
      var t = lined(sliceOf(r[0], r[1]));
      if (t) out.push([t, r[2]]);
    });
    return out;
  }

  // Quoted words keep their line breaks; a snippet is one line.
  function lined(text) { return __qxPassageText.tidy(text); }
  function quoteOf(text) { return lined(text).slice(0, QUOTE_MAX); }
  function snipOf(text) { return collapse(text).slice(0, SNIP_MAX); }

  // --- import and export --------------------------------------------------------------------------------------------

  function validRange(r, limit) {
    return Array.isArray(r) && r.length === 3 && Number.isInteger(r[0]) && Number.isInteger(r[1]) &&
      r[0] >= 0 && r[0] < r[1] && r[1] <= limit && isColour(r[2]);
  }

  function shortString(v, max) { return typeof v === "string" && v.length <= max; }

  // A record from a file, checked field by field and rebuilt from the known fields only; null when any field is
  // wrong. `limit` is the length of the block's text when the work is loaded (offsets beyond it are refused).
  function cleanRecord(rec, limit) {
    if (!isPlainObject(rec)) return null;
    var out = {};
    if (hasOwn(rec, "c") && rec.c != null) {
      if (!isColour(rec.c)) return null;
      out.c = rec.c;
    }
    if (hasOwn(rec, "ranges") && rec.ranges != null) {
      if (!Array.isArray(rec.ranges) || !rec.ranges.every(function (r) { return validRange(r, limit); })) return null;
      if (rec.ranges.length) out.ranges = mergeRanges(rec.ranges);
    }
    if (hasOwn(rec, "hs") && rec.hs != null) {
      if (!Array.isArray(rec.hs) || !rec.hs.every(function (h) {
        return Array.isArray(h) && h.length === 2 && shortString(h[0], NOTE_MAX) && isColour(h[1]);
      })) return null;
      if (out.ranges && rec.hs.length) out.hs = rec.hs.map(function (h) { return [lined(h[0]), h[1]]; });
    }
    if (hasOwn(rec, "note") && rec.note != null) {
      if (!shortString(rec.note, NOTE_MAX)) return null;
      if (rec.note.trim()) out.note = rec.note.trim();
    }
    if (hasOwn(rec, "nq") && rec.nq != null) {
      if (typeof rec.nq !== "string") return null;
      if (out.note && collapse(rec.nq)) out.nq = quoteOf(rec.nq);
    }
    if (hasOwn(rec, "st") && rec.st != null) {
      if (!shortString(rec.st, 200)) return null;
      out.st = rec.st;
    }
    if (hasOwn(rec, "at") && rec.at != null) {
      if (!shortString(rec.at, 200)) return null;
      out.at = rec.at;
    }
    if (hasOwn(rec, "snip") && rec.snip != null) {
      if (typeof rec.snip !== "string") return null;
      out.snip = snipOf(rec.snip);
    }
    if (out.ranges) out.v = VERSION;
    return isLive(out) ? out : null;
  }

  // Length of a passage's text when its work is loaded (null when it is not, -1 when it has no such passage).
  function blockLength(key, no) {
    return __qxBlockText.lengthOf(key, no);
  }

  // What no real notebook holds: the whole of a browser's storage (about five million characters) keeps some
  // 12,000 notes, a passage a few hundred highlights at most.
  var IMPORT_LIMITS = { records: 20000, ranges: 200 };
  var EXPORT_TYPE = "calimere-fennick-annotations";

  function isWork(key) {
    return (window.DIALOGUES || []).some(function (d) { return d && d.key === key; });
  }

  // Why a file is refused as a whole (nothing of it is written), or null.
  function refusal(parsed, data) {
    if (hasOwn(parsed, "type") && parsed.type !== EXPORT_TYPE) {
      return parsed.type === "tolvar-sarrow-backup" ? "That is a backup file: use Restore a backup for it" : "That is not a notes file of Calimere Fennick";
    }
    if (hasOwn(parsed, "version") && parsed.version !== 1) return "That notes file comes from another version of Calimere Fennick and cannot be imported";
    var records = 0, stranger = null, crowded = false;
    Object.keys(data).forEach(function (storageKey) {
      var map = data[storageKey];
      if (storageKey.indexOf(PREFIX) !== 0 || storageKey.length === PREFIX.length || !isPlainObject(map)) return;
      if (!isWork(storageKey.slice(PREFIX.length))) stranger = stranger || storageKey.slice(PREFIX.length);
      Object.keys(map).forEach(function (id) {
        records++;
        var rec = map[id];
        if (isPlainObject(rec) && Array.isArray(rec.ranges) && rec.ranges.length > IMPORT_LIMITS.ranges) crowded = true;
      });
    });
    if (stranger !== null) return "That file holds notes for a work that is not in this library (" + stranger.slice(0, 60) + "); nothing was imported";
    if (records > IMPORT_LIMITS.records) return "That file holds " + records + " notes and highlights, more than the " + IMPORT_LIMITS.records + " a notebook can keep; nothing was imported";
    if (crowded) return "That file has a passage with more than " + IMPORT_LIMITS.ranges + " highlights; nothing was imported";
    return null;
  }

  // Merges the annotation maps of a file (its `data`, or the object itself) record by record: each good record
  // replaces the one at the same block number, the work's other records stay. Returns {imported, skipped, saved},
  // or {refused: message} for a file no real notebook makes; throws when the value is not an object of maps.
  function importData(parsed) {
    if (!isPlainObject(parsed)) throw new Error("not an object");
    var data = hasOwn(parsed, "data") ? parsed.data : parsed;
    if (!isPlainObject(data)) throw new Error("no data object");
    var why = refusal(parsed, data);
    if (why) return { refused: why };
    var imported = 0, skipped = 0, notStored = false;
    Object.keys(data).forEach(function (storageKey) {
      var value = data[storageKey];
      if (storageKey.indexOf(PREFIX) !== 0 || storageKey.length === PREFIX.length || !isPlainObject(value)) {
        skipped++; // other keys, and a backup's values (stored texts, restored by the backup itself)
        return;
      }
      var key = storageKey.slice(PREFIX.length);
      var map = fresh(key);
      var any = false;
      Object.keys(value).forEach(function (id) {
        if (!/^(0|[1-9]\d{0,6})$/.test(id)) { skipped++; return; }
        var length = blockLength(key, +id);
        if (length === -1) { skipped++; return; }
        var rec = cleanRecord(value[id], length === null ? OFFSET_MAX : length);
        if (!rec) { skipped++; return; }
        map[id] = rec;
        imported++;
        any = true;
      });
      if (any) { if (!write(key, map)) notStored = true; changed(key, null); }
    });
    return { imported: imported, skipped: skipped, saved: !notStored };
  }

  // Every readable map (storage overlaid with the cache) as {data: storage key -> map, count: records}.
  function exportData() {
    var data = {}, count = 0;
    workKeys().forEach(function (key) {
      var map = read(key);
      if (unreadable[key] || !Object.keys(map).length) return;
      data[PREFIX + key] = map;
      count += Object.keys(map).length;
    });
    return { data: data, count: count };
  }

  function exportFile(now) {
    var out = exportData();
    return {
      count: out.count,
      file: { type: "calimere-fennick-annotations", version: 1, exported: (now || new Date()).toISOString(), data: out.data }
    };
  }

  window.__qxAnn = {
    PREFIX: PREFIX,
    COLOURS: COLOURS,
    VERSION: VERSION,
    NOTE_MAX: NOTE_MAX,
    QUOTE_MAX: QUOTE_MAX,
    isColour: isColour,
    collapse: collapse,
    mergeRanges: mergeRanges,
    cutRanges: cutRanges,
    removeRange: removeRange,
    recolourRange: recolourRange,
    rangeTexts: rangeTexts,
    quoteOf: quoteOf,
    snipOf: snipOf,
    read: read,
    update: update,
    change: change,
    derive: derive,
    flush: flush,
    isLive: isLive,
    workKeys: workKeys,
    unreadableKeys: unreadableKeys,
    importData: importData,
    exportFile: exportFile,
    // fn(workKey, blockNumbers) after every change to a map; blockNumbers is null when any record may have changed
    onChange: function (fn) { if (typeof fn === "function") listeners.push(fn); }
  };
})();
