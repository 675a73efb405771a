// SPDX-License-Identifier: GPL-3.0-or-later
/* Top bar: #qx-tb2 built around the skeleton bar, with the search field and the tab row;
   --qxtb2-h follows its height and --qx-page-w the page's width without its scrollbar. */
(function () {
  if (!__qxOnce("__qxTopbar2")) return;

  var root = document.documentElement;
  root.classList.add("qx-tb2-on");

  var PACKAGED = typeof window.__qxPackaged === "function" ? __qxPackaged() : window.QX_BUILD === "app";
  if (!PACKAGED) root.classList.add("qx-tb2-web");

  var MAGNIFIER = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"><circle cx="11" cy="11" r="6.5"/><path d="M16 16l4.5 4.5"/></svg>';

  function siteNav() {
    try {
      var el = document.getElementById("qx-site-nav");
      var text = el ? el.textContent.trim() : "";
      return text ? JSON.parse(text) || {} : {};
    } catch (e) {
      console.warn("[qx]", e);
      return {};
    }
  }

  function el(tag, cls, attrs) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    Object.keys(attrs || {}).forEach(function (k) { e.setAttribute(k, attrs[k]); });
    return e;
  }

  function openSearch() {
    if (typeof qxOpenOmni === "function") return qxOpenOmni();
    var header = document.querySelector(".lib-header");
    if (header) header.classList.add("qx-lib-header-shown");
    var input = document.getElementById("lib-search-input");
    if (input) input.focus();
  }

  function isReaderHash(h) { return /^#\/read\//.test(h); }

  function libraryTab(tab) {
    var a = el("a", "qx-tb2-tab cur", { href: tab.href || "#", "aria-current": "page", "data-key": "library" });
    a.textContent = tab.label || "Library";
    a.addEventListener("click", function (e) {
      e.preventDefault();
      var h = location.hash;
      if (/^#\/./.test(h) && !isReaderHash(h)) history.replaceState(null, "", location.pathname + location.search);
      window.scrollTo({ top: 0, behavior: "smooth" });
    });
    return a;
  }

  function buildTabs(nav) {
    var row = el("nav", "qx-tb2-tabs", { "aria-label": "Library sections" });
    var inner = el("div", "qx-tb2-in");
    row.appendChild(inner);
    var tabs = Array.isArray(nav.tabs) ? nav.tabs : [];
    tabs.forEach(function (tab) {
      if (!tab || (tab.web && PACKAGED)) return;
      if (tab.key === "library") { inner.appendChild(libraryTab(tab)); return; }
      if (tab.key === "audiobooks" || tab.key === "encyclopedia") return;
      var a = el("a", "qx-tb2-tab", { href: tab.href || "#" });
      a.textContent = tab.label || "";
      inner.appendChild(a);
    });
    return row;
  }

  var lastCount = "";
  function refresh() {
    var count = document.getElementById("lib-count");
    var target = document.querySelector("#qx-tb2 .qx-tb2-count");
    if (!count || !target) return false;
    var text = count.textContent.replace(/\s+/g, " ").trim();
    if (!text || count.hasAttribute("data-placeholder") || /^Loading/.test(text)) return false;
    if (text !== lastCount) { lastCount = text; target.textContent = text; }
    return true;
  }

  // The observer's first report comes after the frame's own layout, so building the bar at boot forces no layout of
  // the whole home before it is drawn. Both sizes are read before either is written, and written only when changed:
  // the bar's height on html is not inherited (topbar.css), and the page's width goes on the bar itself, so a report
  // restyles the bar, not the whole document. The bar spans the window but not its vertical scrollbar (100vw would),
  // which comes and goes with the page's height.
  function trackSize(bar) {
    var height = "", width = "";
    function set() {
      var h = bar.offsetHeight + "px", w = root.clientWidth + "px";
      if (h !== height) root.style.setProperty("--qxtb2-h", (height = h));
      if (w !== width) bar.style.setProperty("--qx-page-w", (width = w));
    }
    if (window.ResizeObserver) {
      var observer = new ResizeObserver(set);
      observer.observe(bar);
      observer.observe(root);
    } else {
      set();
    }
    window.addEventListener("resize", set);
  }

  function build() {
    var old = document.querySelector(".lib-topbar");
    if (!old || !old.parentNode) return false;
    if (document.getElementById("qx-tb2")) return true;
    var nav = siteNav();
    var bar = el("div", "", { id: "qx-tb2" });
    var strip = el("div", "qx-tb2-strip");
    strip.appendChild(el("span", "qx-tb2-count"));
    var links = el("nav", "", { "aria-label": "Your notes and links" });
    [["Back up my notes", "qx-backup-exp"], ["Restore", "qx-backup-imp"]].forEach(function (p) {
      var b = el("button", "qx-tb2-backup", { type: "button" });
      b.textContent = p[0];
      b.addEventListener("click", function () { var t = document.getElementById(p[1]); if (t) t.click(); });
      links.appendChild(b);
    });
    strip.appendChild(links);
    bar.appendChild(strip);
    old.parentNode.insertBefore(bar, old);
    bar.appendChild(old);

    var search = el("button", "qx-tb2-search", { type: "button", "aria-label": "Search everything" });
    search.innerHTML = MAGNIFIER + '<span class="qx-tb2-prompt">Search everything</span><kbd aria-hidden="true">/</kbd>';
    search.addEventListener("click", openSearch);
    var logo = document.getElementById("lib-home-logo");
    if (logo && logo.parentNode === old) logo.after(search); else old.insertBefore(search, old.firstChild);
    old.appendChild(el("div", "qx-tb2-install"));
    bar.appendChild(buildTabs(nav));
    trackSize(bar);
    return true;
  }


  var countTimer = setInterval(function () { if (refresh()) clearInterval(countTimer); }, 4000);
  window.addEventListener("hashchange", function () { setTimeout(refresh, 300); });
  // Built as soon as the skeleton's bar is parsed, before the home under it (which the document carries drawn) is first
  // painted, so that the home does not move down when the bar takes its full height.
  __qxGuard(build);
  __qxOnBoot("home/topbar", function () {
    __qxRetry(function () { return build() === true && refresh() === true; }, 250, 81);
  });
})();
