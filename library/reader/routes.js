// SPDX-License-Identifier: GPL-3.0-or-later
/* Reading routes "#/read/<key>[/<anchor>]": building and parsing them, the router that
   opens works from the address, and keeping the address in step with the reading place. */
var QX_HASH_PREFIX = "#/read/";
var QX_KEY_ALIASES = { "republic-jowett": "republic" };
// The anchor of a route whose work is being opened; openReader takes it once the text is rendered.
var qxPendingAnchor = null;

(function () {
  function area() { return document.getElementById("reader-content"); }
  function decode(s) { try { return decodeURIComponent(s); } catch (e) { return s; } }

  window.qxBuildHash = function (key, anchor) {
    return QX_HASH_PREFIX + encodeURIComponent(key) + (anchor ? "/" + anchor : "");
  };

  window.qxParseHash = function (hash) {
    var h = hash === undefined ? location.hash : String(hash || "");
    if (h.indexOf(QX_HASH_PREFIX) !== 0) return null;
    var rest = h.slice(QX_HASH_PREFIX.length);
    var slash = rest.indexOf("/");
    var keyPart = slash < 0 ? rest : rest.slice(0, slash);
    var anchor = slash < 0 ? null : rest.slice(slash + 1) || null;
    if (!keyPart) return null;
    return { key: decode(keyPart), anchor: anchor };
  };

  window.qxResolveDialogue = function (key) {
    if (key == null) return null;
    if (Object.prototype.hasOwnProperty.call(QX_KEY_ALIASES, key)) key = QX_KEY_ALIASES[key];
    var list = window.DIALOGUES || [];
    for (var i = 0; i < list.length; i++) {
      var w = list[i];
      if (w && (w.key ? w.key === key : w.en === key)) return w;
    }
    var text = window.TEXTS && Object.prototype.hasOwnProperty.call(TEXTS, key) ? TEXTS[key] : null;
    if (!text) return null;
    var def = window.Tolvar && Tolvar.config && Tolvar.config.defaultAuthor;
    return { key: key, en: text.title || key, gr: text.greek || "", color: "#6a4a30", author: def || "", hidden: true };
  };

  function currentEntries() {
    var work = window.currentDialogue || window.__qxCurrent;
    var text = work && window.TEXTS ? TEXTS[work.key] : null;
    return (text && text.entries) || [];
  }
  function isLabel(st) { return st != null && st !== "" && st !== "?" && st !== "—"; }

  // The entry an anchor names, from the work's entries (so it holds before the block is inserted), and the hit
  // text it carries: {ei, hit, byLabel}, or null. A label names the first entry carrying it, ignoring case,
  // else the first whose label starts with it.
  function anchorEntry(anchor) {
    if (!anchor) return null;
    var hit = null;
    var cut = anchor.indexOf("~h~");
    if (cut >= 0) {
      hit = decode(anchor.slice(cut + 3));
      anchor = anchor.slice(0, cut);
    }
    if (/^[0-9]/.test(anchor)) anchor = "s" + anchor;
    var list = currentEntries();
    var ei = -1;
    if (anchor.charAt(0) === "s") {
      var label = decode(anchor.slice(1)).toLowerCase();
      var prefix = -1;
      for (var i = 0; i < list.length && ei < 0; i++) {
        if (!list[i] || !isLabel(list[i].st)) continue;
        var v = String(list[i].st).toLowerCase();
        if (v === label) ei = i;
        else if (prefix < 0 && v.indexOf(label) === 0) prefix = i;
      }
      if (ei < 0) ei = prefix;
    } else if (anchor.charAt(0) === "p") {
      var digits = anchor.slice(1).replace(/[^0-9]/g, "");
      if (digits && parseInt(digits, 10) < list.length) ei = parseInt(digits, 10);
    }
    return ei < 0 ? null : { ei: ei, hit: hit, byLabel: anchor.charAt(0) === "s" };
  }
  __qxReaderUtil.anchorEntry = anchorEntry;

  // The block at the top of the view, named by its reference when that reference leads back to this very
  // block, else by its entry index; null while the title page still shows above the first block. Opening the
  // anchor puts the same block at the top, so an address left alone never moves on by itself.
  window.qxCurrentAnchor = function () {
    var place = typeof qxReadingPlace === "function" ? qxReadingPlace() : null;
    if (!place || (place.eo < -1 && place.first)) return null;
    var entry = currentEntries()[place.ei];
    if (entry && isLabel(entry.st)) {
      var named = "s" + encodeURIComponent(String(entry.st));
      var back = anchorEntry(named);
      if (back && back.ei === place.ei) return named;
    }
    return "p" + place.ei;
  };

  function highlight(el) {
    el.classList.add("st-highlight");
    setTimeout(function () { el.classList.remove("st-highlight"); }, 1800);
  }

  window.qxScrollToAnchor = function (anchor) {
    var col = area();
    var target = col ? anchorEntry(anchor) : null;
    if (!target || col.scrollHeight - col.clientHeight < 4) return false;
    if (!qxPlaceAt(target.ei, 0)) return false;
    var block = __qxBlocks.of(col, target.ei);
    var want = Math.max(0, __qxRelTop(block, col));
    var max = col.scrollHeight - col.clientHeight;
    // A target in the last screenful cannot reach the top; standing at the end is as close as it gets.
    var ok = Math.abs(col.scrollTop - want) <= 4 || (want > max && col.scrollTop >= max - 4);
    if (ok) {
      var marker = target.byLabel && !block.classList.contains("section-header-block") ? block.querySelector("[data-st]") : null;
      highlight(marker || block);
      if (target.hit) {
        try { qxMarkHits(block, target.hit); } catch (e) { /* marking is a nicety */ }
      }
    }
    return ok;
  };

  window.qxScrollToAnchorSoon = function (anchor) {
    if (!anchor) return;
    requestAnimationFrame(function () {
      __qxRetry(function () { return qxScrollToAnchor(anchor); }, function (n) { return Math.min(50 * n, 400); }, 14);
    });
  };

  function setRoute(url, replace, key) {
    var state = { reader: true, key: key };
    try {
      if (replace) history.replaceState(state, "", url);
      else history.pushState(state, "", url);
    } catch (e) {
      try { location.hash = url; } catch (e2) { /* nothing more to try */ }
    }
  }

  // An address written differently ("12" for "s12", or with a hit) that names the block at the top stays as it is.
  function sameBlock(key, anchor) {
    var now = qxParseHash();
    if (!now || now.key !== key || !now.anchor || !anchor) return false;
    var a = anchorEntry(now.anchor), b = anchorEntry(anchor);
    return !!(a && b && a.ei === b.ei);
  }

  window.qxUpdateUrl = function (replace) {
    var work = window.currentDialogue;
    if (!work || !work.key) return;
    var anchor = qxCurrentAnchor();
    var route = qxBuildHash(work.key, anchor);
    if (route === location.hash || sameBlock(work.key, anchor)) return;
    setRoute(route, replace, work.key);
  };

  window.qxOpenFromHash = function () {
    var r = qxParseHash();
    if (!r) return false;
    var work = qxResolveDialogue(r.key);
    if (!work) return false;
    qxPendingAnchor = r.anchor;
    openReader(work, undefined, true);
    return true;
  };

  window.qxRoute = function () {
    var r = qxParseHash();
    var view = document.getElementById("reader-view");
    var open = !!(view && view.classList.contains("open"));
    if (r) {
      var key = Object.prototype.hasOwnProperty.call(QX_KEY_ALIASES, r.key) ? QX_KEY_ALIASES[r.key] : r.key;
      var cur = window.currentDialogue;
      if (!open || !cur || cur.key !== key) qxOpenFromHash();
      else if (r.anchor) qxScrollToAnchorSoon(r.anchor);
    } else if (open) {
      closeReader();
    }
  };

  // Setting the hash fires popstate and then hashchange for one and the same navigation: route it once.
  var lastHref = null, lastAt = 0;
  function onNavigate() {
    var now = Date.now();
    if (location.href === lastHref && now - lastAt < 100) return;
    lastHref = location.href;
    lastAt = now;
    qxRoute();
  }
  window.addEventListener("hashchange", onNavigate);
  window.addEventListener("popstate", onNavigate);
})();
