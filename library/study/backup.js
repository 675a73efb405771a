// SPDX-License-Identifier: GPL-3.0-or-later
/* Backup and restore: one JSON file holding the stored texts of the user's material (bookmarks, progress,
   highlights and notes, favourites, a few preferences), exactly as stored; and restoring such a file, checked
   whole before anything is written and undone again when storage refuses a write half-way. */
(function () {
  if (!__qxOnce("__qxBackup")) return;

  var TYPE = "tolvar-sarrow-backup";
  var VERSION = 1;
  // Browser storage holds a few megabytes; a file many times that size cannot be one of our backups.
  var MAX_BYTES = 32 * 1024 * 1024;
  var ANN = "qx_ann:";

  // The keys a backup carries, each with the shape its stored text must have and the name the user knows it by.
  var CARRIED = {
    "dovrel_bookmarks": { shape: "bookmarks", name: "bookmarks" },
    "dovrel_progress": { shape: "records", name: "reading progress" },
    "dovrel_greek_open": { shape: "lists", name: "open source-text blocks" },
    "qx-favs": { shape: "list", name: "favourites" },
    "qx-enc-pins": { shape: "json", name: "encyclopedia pins" },
    "qx-bm-sort": { shape: "text", name: "bookmark order" },
    "qx-lib-sort": { shape: "text", name: "library order" },
    "qx-fts2-recent": { shape: "list", name: "recent searches" },
    "qxParallelPair": { shape: "object", name: "parallel versions" }
  };

  function own(obj, key) { return Object.prototype.hasOwnProperty.call(obj, key); }
  function isCarried(key) { return own(CARRIED, key) || key.indexOf(ANN) === 0; }
  function isObject(v) { return !!v && typeof v === "object" && !Array.isArray(v); }
  function valuesAll(obj, test) { return Object.keys(obj).every(function (k) { return test(obj[k]); }); }

  function describe(key) {
    if (own(CARRIED, key)) return CARRIED[key].name;
    var work = typeof qxResolveDialogue === "function" ? __qxGuard(function () { return qxResolveDialogue(key.slice(ANN.length)); }) : null;
    return "highlights and notes of " + ((work && work.en) || key.slice(ANN.length));
  }

  // Whether a stored text has the shape its store reads; a value that fails here would be lost on its first use.
  function fits(key, text) {
    var shape = own(CARRIED, key) ? CARRIED[key].shape : "records";
    if (shape === "text") return true;
    var v;
    try { v = JSON.parse(text); } catch (e) { return false; }
    switch (shape) {
      case "bookmarks": return isObject(v) && valuesAll(v, function (list) {
        return isObject(list) || (Array.isArray(list) && list.every(isObject));
      });
      case "records": return isObject(v) && valuesAll(v, isObject);
      case "lists": return isObject(v) && valuesAll(v, Array.isArray);
      case "list": return Array.isArray(v);
      case "object": return isObject(v);
      default: return true;
    }
  }

  // The whole file checked at once: {writes: [[key, text]...], count} or {error: message}.
  function check(text) {
    var file;
    try { file = JSON.parse(text); } catch (e) { return { error: "Not a Calimere Fennick backup file" }; }
    if (!isObject(file) || file.type !== TYPE || !isObject(file.data)) return { error: "Not a Calimere Fennick backup file" };
    if (own(file, "version") && file.version !== VERSION) {
      return { error: "This backup comes from another version of Calimere Fennick and cannot be restored here" };
    }
    var writes = [];
    var keys = Object.keys(file.data);
    for (var i = 0; i < keys.length; i++) {
      var key = keys[i], value = file.data[key];
      if (!isCarried(key)) continue; // a backup never writes any other key
      if (typeof value !== "string" || !fits(key, value)) {
        return { error: "This backup is damaged (its " + describe(key) + " cannot be read); nothing was restored" };
      }
      writes.push([key, value]);
    }
    return { writes: writes, count: keys.length };
  }

  // Writes every value, or none: when storage refuses one, the values written before it are put back. A restore
  // is the user's own replacement, so it also writes over stored values that could not be read.
  function apply(writes) {
    var before = writes.map(function (w) { return __qxStore.get(w[0], null); });
    for (var i = 0; i < writes.length; i++) {
      if (__qxStore.replace(writes[i][0], writes[i][1])) continue;
      var undone = true;
      for (var j = i; j >= 0; j--) undone = __qxStore.replace(writes[j][0], before[j]) && undone;
      return undone ? "undone" : "partial";
    }
    return "done";
  }

  function backup() {
    try {
      var data = {};
      __qxStore.keys().forEach(function (key) {
        if (!isCarried(key)) return;
        var value = __qxStore.get(key, null);
        if (value !== null) data[key] = value;
      });
      var text = JSON.stringify({ type: TYPE, version: VERSION, exported: new Date().toISOString(), data: data }, null, 2);
      var name = "calimere-fennick-backup-" + __qxStudyUtil.fileDate() + ".json";
      if (!__qxStudyUtil.saveFile(name, text, "application/json")) throw new Error("download refused");
      __tolvar_toast("Backup downloaded");
    } catch (e) {
      console.warn("[qx]", e);
      __tolvar_toast("Backup failed", true);
    }
  }

  function restoreText(text) {
    var plan = check(text);
    if (plan.error) { __tolvar_toast(plan.error, true); return; }
    var n = plan.count;
    var question = "Restore " + n + " annotation record" + (n === 1 ? "" : "s") + " from this backup?\n\n" +
      "Bookmarks, notes, highlights, favorites and pins currently on this device will be replaced.";
    if (!window.confirm(question)) return;
    var outcome = apply(plan.writes);
    if (outcome === "undone") {
      __tolvar_toast("The browser refused to store this backup (storage full or switched off); nothing was changed", true);
    } else if (outcome === "partial") {
      __tolvar_toast("Restore stopped part-way: the browser refused to store the backup. Reload to see what was kept", true);
    } else {
      __tolvar_toast("Backup restored — reloading…");
      setTimeout(function () { location.reload(); }, 700);
    }
  }

  function onFileChosen(input) {
    var file = input.files && input.files[0];
    if (!file) return;
    if (file.size > MAX_BYTES) { __tolvar_toast("That file is too large to be a Calimere Fennick backup", true); return; }
    var reader = new FileReader();
    reader.onload = function () { __qxGuard(function () { restoreText(String(reader.result)); }); };
    reader.onerror = function () { __tolvar_toast("Could not read that file", true); };
    reader.readAsText(file);
  }

  function button(text, id, title) {
    var b = document.createElement("button");
    b.type = "button";
    if (id) b.id = id;
    b.textContent = text;
    if (title) b.title = title;
    return b;
  }

  function buildRow() {
    if (document.getElementById("qx-backup-row")) return;
    var row = document.createElement("div");
    row.id = "qx-backup-row";
    var exp = button("Backup annotations ⤓", "qx-backup-exp", "Download bookmarks, notes, highlights, favorites and pins as one file");
    var imp = button("Restore backup", "qx-backup-imp");
    var input = document.createElement("input");
    input.type = "file";
    input.id = "qx-backup-file";
    input.accept = "application/json,.json";
    input.hidden = true;
    input.setAttribute("aria-label", "Backup file to restore");
    exp.addEventListener("click", backup);
    imp.addEventListener("click", function () {
      input.value = ""; // the same file can be chosen twice in a row
      input.click();
    });
    input.addEventListener("change", function () { onFileChosen(input); });
    row.append(exp, imp, input);
    var footer = document.querySelector(".lib-footer");
    if (footer && footer.parentNode) footer.parentNode.insertBefore(row, footer);
    else document.body.appendChild(row);
  }

  // The user reaches backup and restore from the foot of the notes panel.
  function addPanelBlock() {
    var panel = document.getElementById("qx-panel");
    if (!panel) return false;
    if (panel.querySelector(".qx-panel-backup")) return true;
    if (!document.getElementById("qx-backup-exp") && !document.getElementById("qx-backup-imp")) return false;
    var block = document.createElement("div");
    block.className = "qx-panel-backup";
    var p = document.createElement("p");
    p.textContent = "Everything you have marked — bookmarks, notes, highlights, favourites and pins — in one file.";
    var row = document.createElement("div");
    row.className = "qx-panel-backup-btns";
    [["Back up everything", "qx-backup-exp"], ["Restore a backup", "qx-backup-imp"]].forEach(function (pair) {
      var b = button(pair[0]);
      b.addEventListener("click", function () {
        var target = document.getElementById(pair[1]);
        if (target) target.click();
      });
      row.appendChild(b);
    });
    block.append(p, row);
    panel.appendChild(block);
    return true;
  }

  function watchPanel() {
    var tries = 0;
    var timer = setInterval(function () {
      if (__qxGuard(addPanelBlock) || ++tries >= 60) clearInterval(timer);
    }, 500);
    function onClick() {
      setTimeout(function () {
        if (__qxGuard(addPanelBlock)) document.removeEventListener("click", onClick, true);
      }, 50);
    }
    document.addEventListener("click", onClick, true);
  }

  __qxOnBoot("study/backup", function () {
    setTimeout(function () {
      __qxGuard(buildRow);
      watchPanel();
    }, 500);
  });
})();
