// SPDX-License-Identifier: GPL-3.0-or-later
/* App navigation: the home action behind the logo, the edge swipe that closes the detail
   sheet or the reader, the start parameters (?q= and #author/), and the footer links. */
(function () {
  if (!__qxOnce("__qxAppNav")) return;

  function readerOpen() {
    var r = document.getElementById("reader-view");
    return !!(r && r.classList.contains("open"));
  }
  function detailOpen() {
    var d = document.getElementById("book-detail");
    return !!(d && d.classList.contains("open"));
  }

  window.qxGoHome = function () {
    __qxGuard(function () { if (detailOpen() && typeof closeDetail === "function") closeDetail(); });
    __qxGuard(function () { if (readerOpen() && typeof closeReader === "function") closeReader(); });
    __qxGuard(function () {
      CURRENT_SEARCH = "";
      var input = document.getElementById("lib-search-input");
      if (input) input.value = "";
      document.body.classList.remove("lib-searching");
    });
    __qxGuard(function () { setFilter("All"); });
    __qxGuard(function () { renderHome(); });
    __qxGuard(function () {
      window.scrollTo(0, 0);
      setTimeout(function () { window.scrollTo(0, 0); }, 80);
    });
  };

  /* Opening a work from anywhere (the search dialog, a route, the Continue page) leaves no detail
     sheet over the reader and no scroll lock on the page. */
  __qxWrap("openReader", function (kept, guard) {
    return function () {
      guard(function () { if (detailOpen() && typeof closeDetail === "function") closeDetail(); });
      return kept.apply(this, arguments);
    };
  }, "detail-close");

  /* The logo: capture-phase click and Enter/Space, taken on the document so that a replacement logo is served too
     without watching every change of the page for one. */
  function onLogo(e) {
    var logo = e.target && e.target.closest ? e.target.closest("#lib-home-logo") : null;
    if (!logo || (e.type === "keydown" && e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    e.stopPropagation();
    qxGoHome();
  }
  document.addEventListener("click", onLogo, true);
  document.addEventListener("keydown", onLogo, true);

  /* Edge swipe on touch screens. */
  var swipe = null;
  window.addEventListener("touchstart", function (e) {
    swipe = null;
    if (!readerOpen() && !detailOpen()) return;
    var t = e.touches && e.touches[0];
    if (!t) return;
    var w = window.innerWidth;
    if (t.clientX <= 28) swipe = { side: "left", x: t.clientX, y: t.clientY, at: Date.now() };
    else if (t.clientX >= w - 28) swipe = { side: "right", x: t.clientX, y: t.clientY, at: Date.now() };
  }, { passive: true });
  window.addEventListener("touchend", function (e) {
    var s = swipe;
    swipe = null;
    var t = s && e.changedTouches && e.changedTouches[0];
    if (!t) return;
    var dx = t.clientX - s.x, dy = t.clientY - s.y;
    if (Math.abs(dy) > 80 || Date.now() - s.at > 600) return;
    if ((s.side === "left" && dx > 60) || (s.side === "right" && dx < -60)) {
      if (detailOpen()) closeDetail();
      else if (readerOpen() && typeof closeReader === "function") closeReader();
    }
  }, { passive: true });

  /* Start parameters. */
  function startQuery() {
    var m = /[?&]q=([^&#]*)/.exec(location.search);
    if (!m) return;
    var raw = m[1].replace(/\+/g, " "), value;
    try { value = decodeURIComponent(raw); } catch (e) { value = raw; }
    value = value.trim();
    history.replaceState(history.state, "", location.pathname + location.hash);
    if (!value) return;
    var tries = 0;
    __qxRetry(function () {
      if (typeof qxOpenOmni === "function") {
        qxOpenOmni();
        var input = document.getElementById("qx-omni-q");
        if (input) {
          input.value = value;
          input.dispatchEvent(new Event("input", { bubbles: true }));
        }
        return true;
      }
      if (++tries < 41 || document.readyState === "loading") return false;
      // Without the omni search the query goes to the library's own search field.
      var field = document.getElementById("lib-search-input");
      if (!field) return false;
      var header = document.querySelector(".lib-header");
      if (header) header.classList.add("qx-lib-header-shown");
      field.value = value;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      return true;
    }, 250, 41);
  }

  function startAuthor() {
    var hash = location.hash;
    try { hash = decodeURIComponent(hash); } catch (e) { /* keep it undecoded */ }
    var m = /^#author\/(.*)$/.exec(hash);
    if (!m) return;
    var name = m[1];
    history.replaceState(history.state, "", location.pathname + location.search);
    __qxRetry(function () {
      if (typeof setFilter !== "function" || !document.getElementById("grid") || !window.__qxBooted) return false;
      setFilter(name);
      setTimeout(function () {
        var sec = document.getElementById("browse-section");
        if (sec) window.scrollTo({ top: sec.getBoundingClientRect().top + window.pageYOffset, behavior: "smooth" });
      }, 300);
      return true;
    }, 250, 120);
  }

  startQuery();
  startAuthor();

  /* Footer links come from the site-navigation data when it names them. */
  function fillFooter() {
    var nav = {};
    try {
      var el = document.getElementById("qx-site-nav");
      var text = el ? el.textContent.trim() : "";
      nav = text ? JSON.parse(text) || {} : {};
    } catch (e) { nav = {}; }
    var links = Array.isArray(nav.footer) ? nav.footer : [];
    var footer = document.querySelector(".lib-footer");
    if (!footer) return;
    var social = footer.querySelector("a:not(.qx-flink):not(.qx-about-link)");
    var support = footer.querySelector("a.qx-flink");
    links.forEach(function (l) {
      if (!l || !/^https?:\/\//.test(l.href || "")) return;
      var target = l.key === "support" || /support/i.test(l.label || "") ? support : social;
      if (target) target.href = l.href;
    });
  }
  __qxOnBoot("home/navigation footer", fillFooter);
})();
