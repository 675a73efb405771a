/* Reading routes "#/read/<key>[/<anchor>]": building and parsing them, the router that
   opens works from the address, and keeping the address in step with the reading place. */
var QX_HASH_PREFIX = "#/read/";
var QX_KEY_ALIASES = { "republic-jowett": "republic" };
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

  // The last marker (else block) whose top is no more than 80 px below the column's visible top.
  window.qxCurrentAnchor = function () {
    var col = area();
    if (!col) return null;
    var top = col.getBoundingClientRect().top;
    var limit = top + 80;
    function last(selector, attr) {
      var found = null;
      var els = col.querySelectorAll(selector);
      for (var i = 0; i < els.length; i++) {
        var r = els[i].getClientRects();
        if (!r.length) continue;
        if (r[0].top > limit) break;
        found = els[i].getAttribute(attr);
      }
      return found;
    }
    var st = last("[data-st]", "data-st");
    if (st != null) return "s" + encodeURIComponent(st);
    var idx = last("[data-entry-idx]", "data-entry-idx");
    return idx != null ? "p" + idx : null;
  };

  function findMarker(col, label) {
    var els = col.querySelectorAll("[data-st]");
    var prefix = null;
    for (var i = 0; i < els.length; i++) {
      var v = (els[i].getAttribute("data-st") || "").toLowerCase();
      if (v === label) return els[i];
      if (!prefix && v.indexOf(label) === 0) prefix = els[i];
    }
    return prefix;
  }

  function highlight(el) {
    el = el.closest(".section-header-block") || el;
    el.classList.add("st-highlight");
    setTimeout(function () { el.classList.remove("st-highlight"); }, 1800);
  }

  window.qxScrollToAnchor = function (anchor) {
    var col = area();
    if (!anchor || !col) return false;
    var hit = null;
    var cut = anchor.indexOf("~h~");
    if (cut >= 0) {
      hit = decode(anchor.slice(cut + 3));
      anchor = anchor.slice(0, cut);
    }
    if (/^[0-9]/.test(anchor)) anchor = "s" + anchor;
    var target = null;
    if (anchor.charAt(0) === "s") {
      target = findMarker(col, decode(anchor.slice(1)).toLowerCase());
    } else if (anchor.charAt(0) === "p") {
      var digits = anchor.slice(1).replace(/[^0-9]/g, "");
      if (digits) target = col.querySelector('[data-entry-idx="' + parseInt(digits, 10) + '"]');
    }
    if (!target || col.scrollHeight - col.clientHeight < 4) return false;
    var want = Math.max(0, target.getBoundingClientRect().top - col.getBoundingClientRect().top + col.scrollTop);
    col.scrollTop = want;
    var max = col.scrollHeight - col.clientHeight;
    // A target in the last screenful cannot reach the top; standing at the end is as close as it gets.
    var ok = Math.abs(col.scrollTop - want) <= 4 || (want > max && col.scrollTop >= max - 4);
    if (ok) {
      highlight(target);
      if (hit) {
        try { qxMarkHits(target.closest("[data-entry-idx]") || target, hit); } catch (e) { /* marking is a nicety */ }
      }
    }
    return ok;
  };

  window.qxScrollToAnchorSoon = function (anchor) {
    if (!anchor) return;
    var tries = 0;
    function attempt() {
      tries++;
      if (qxScrollToAnchor(anchor) || tries >= 14) return;
      setTimeout(attempt, Math.min(50 * tries, 400));
    }
    requestAnimationFrame(attempt);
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

  window.qxUpdateUrl = function (replace) {
    var work = window.currentDialogue;
    if (!work || !work.key) return;
    var route = qxBuildHash(work.key, qxCurrentAnchor());
    if (route !== location.hash) setRoute(route, replace, work.key);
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
