// SPDX-License-Identifier: GPL-3.0-or-later
/* The reader tools sheet behind the top bar's "More" button: the reading place with its citation, and the tools
   the bar has no room for (notes, bookmarks, sharing, downloads, font size), each acting through its own control.
   A card under the button on wide windows, a sheet rising from the bottom on narrow ones. Also the top bar's
   tightening classes, the packaged-build class and the pause of the library scene under the search dialog. */
(function () {
  if (!__qxOnce("__qxToolsSheet")) return;
  var root = document.documentElement;
  var DOTS = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="currentColor"><circle cx="5" cy="12" r="1.9"/><circle cx="12" cy="12" r="1.9"/><circle cx="19" cy="12" r="1.9"/></svg>';
  // control id (or zoom direction), label; a missing control leaves its item out.
  var TOOLS = [
    ["qx-notes-btn", "Notes"], ["bookmark-btn", "Bookmark"], ["qx-bm2-list-btn", "Bookmarks"], ["share-btn", "Share"],
    ["qx-pdf-btn", "Download"], ["qx-scn-btn", "Scenes"], ["zoom-out", "Smaller"], ["zoom-in", "Larger"]
  ];
  var STAYS_OPEN = { "zoom-in": 1, "zoom-out": 1, "qx-locus-chip": 1 };

  function $(id) { return document.getElementById(id); }

  function zoomButton(dir) {
    var list = document.querySelectorAll(".reader-topbar .zoom-btn, .reader-topbar-actions button");
    var want = dir === "zoom-in" ? /\+/ : /[−-]/;
    for (var i = 0; i < list.length; i++) {
      var t = list[i].textContent.trim();
      if (/^A/.test(t) && want.test(t)) return list[i];
    }
    return null;
  }
  function control(proxy) { return proxy === "zoom-in" || proxy === "zoom-out" ? zoomButton(proxy) : $(proxy); }

  // The item's icon: the control's own drawing (an inline svg, or the masked picture its ::before paints),
  // else the first two characters of its text.
  function iconFor(ctrl, proxy) {
    var ic = document.createElement("span");
    ic.className = "ic";
    ic.setAttribute("aria-hidden", "true");
    var svg = proxy.indexOf("zoom") < 0 && ctrl.querySelector("svg");
    var mask = "none";
    try { mask = getComputedStyle(ctrl, "::before").webkitMaskImage || getComputedStyle(ctrl, "::before").maskImage || "none"; } catch (e) { /* no picture */ }
    if (svg) {
      ic.appendChild(svg.cloneNode(true));
    } else if (mask && mask !== "none") {
      var pic = document.createElement("span");
      pic.className = "ic-mask";
      pic.style.webkitMaskImage = mask;
      pic.style.maskImage = mask;
      ic.appendChild(pic);
    } else {
      ic.textContent = ctrl.textContent.trim().slice(0, 2);
      ic.classList.add("ic-text");
    }
    return ic;
  }

  function item(proxy, label, ctrl) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "ms-it";
    b.setAttribute("data-proxy", proxy);
    b.appendChild(iconFor(ctrl, proxy));
    var lb = document.createElement("span");
    lb.className = "lb";
    lb.textContent = label;
    b.appendChild(lb);
    return b;
  }

  function build() {
    var sheet = $("qx-more-sheet");
    if (sheet) return sheet;
    var veil = document.createElement("div");
    veil.id = "qx-more-veil";
    veil.addEventListener("click", function () { qxMoreClose(); });
    sheet = document.createElement("div");
    sheet.id = "qx-more-sheet";
    sheet.setAttribute("role", "dialog");
    sheet.setAttribute("aria-label", "Reader tools");
    sheet.addEventListener("click", onSheetClick);
    document.body.appendChild(veil);
    document.body.appendChild(sheet);
    return sheet;
  }

  function fill(sheet) {
    sheet.textContent = "";
    var grip = document.createElement("div");
    grip.className = "ms-grip";
    grip.setAttribute("aria-hidden", "true");
    var locus = document.createElement("div");
    locus.className = "ms-locus";
    var at = document.createElement("span");
    at.className = "ms-at";
    at.textContent = "Reading at";
    var st = document.createElement("button");
    st.type = "button";
    st.className = "ms-st";
    st.title = "Copy citation";
    st.setAttribute("data-proxy", "qx-locus-chip");
    locus.appendChild(at);
    locus.appendChild(st);
    var trans = document.createElement("div");
    trans.className = "ms-trans";
    trans.id = "qx-more-trans";
    var grid = document.createElement("div");
    grid.className = "ms-grid";
    TOOLS.forEach(function (t) {
      var ctrl = control(t[0]);
      if (ctrl) grid.appendChild(item(t[0], t[1], ctrl));
    });
    sheet.appendChild(grip);
    sheet.appendChild(locus);
    sheet.appendChild(trans);
    sheet.appendChild(grid);
    showPlace(sheet);
  }

  // The citation of the reading line, as the top bar's chip shows it.
  function showPlace(sheet) {
    var chip = $("qx-locus-chip"), st = sheet.querySelector(".ms-st");
    if (st) st.textContent = (chip && chip.textContent.trim()) || "—";
  }

  // The translation switch moves into the sheet while it is open, a placeholder keeping its place in the bar.
  function borrowSwitch(sheet) {
    var sw = $("qx-trans-top");
    var row = sheet.querySelector("#qx-more-trans");
    if (!sw || !row || sw.parentNode === row) return;
    var hold = document.createElement("span");
    hold.id = "qx-trans-hold";
    hold.hidden = true;
    sw.parentNode.insertBefore(hold, sw);
    row.appendChild(sw);
  }
  function returnSwitch() {
    var sw = $("qx-trans-top"), hold = $("qx-trans-hold");
    if (sw && hold && hold.parentNode) {
      hold.parentNode.insertBefore(sw, hold);
      hold.parentNode.removeChild(hold);
    }
  }

  function place(sheet, veil) {
    var desk = window.innerWidth >= 900;
    sheet.classList.toggle("desk", desk);
    veil.classList.toggle("desk", desk);
    var btn = $("qx-more-btn");
    if (desk && btn) {
      var r = btn.getBoundingClientRect();
      sheet.style.top = Math.round(r.bottom + 6) + "px";
      sheet.style.left = Math.round(Math.max(8, Math.min(r.right - 320, window.innerWidth - 328))) + "px";
    } else {
      sheet.style.top = "";
      sheet.style.left = "";
    }
  }

  // What the sheet does a moment after a press: show the place an item moved the text to, or close after the
  // translation switch has shown its new state. A sheet closed (or opened again) meanwhile has nothing left to do.
  var later = 0;
  function soon(fn, ms) {
    clearTimeout(later);
    later = setTimeout(fn, ms);
  }

  function open() {
    clearTimeout(later);
    var sheet = build();
    var veil = $("qx-more-veil");
    fill(sheet);
    borrowSwitch(sheet);
    __qxReaderBar.closeOthers("more");
    place(sheet, veil);
    veil.classList.add("open");
    sheet.classList.add("open");
    var btn = $("qx-more-btn");
    if (btn) btn.setAttribute("aria-expanded", "true");
    var first = sheet.querySelector(".ms-st, .ms-it");
    if (first) first.focus({ preventScroll: true });
  }

  window.qxMoreClose = function () {
    clearTimeout(later);
    var sheet = $("qx-more-sheet"), veil = $("qx-more-veil");
    var wasOpen = !!(sheet && sheet.classList.contains("open"));
    if (sheet) sheet.classList.remove("open");
    if (veil) veil.classList.remove("open");
    returnSwitch();
    var btn = $("qx-more-btn");
    if (btn) btn.setAttribute("aria-expanded", "false");
    if (wasOpen && sheet.contains(document.activeElement) && btn && btn.offsetParent) btn.focus({ preventScroll: true });
  };
  __qxReaderBar.popover("more", qxMoreClose);

  function isOpen() { var s = $("qx-more-sheet"); return !!(s && s.classList.contains("open")); }

  function onSheetClick(e) {
    var sheet = $("qx-more-sheet");
    if (e.target.closest && e.target.closest("#qx-more-trans button")) {
      soon(qxMoreClose, 160);
      return;
    }
    var it = e.target.closest && e.target.closest("[data-proxy]");
    if (!it) return;
    var proxy = it.getAttribute("data-proxy");
    var ctrl = control(proxy);
    if (!ctrl) return; // gone since the sheet was filled
    if (!STAYS_OPEN[proxy]) qxMoreClose();
    try { ctrl.click(); } catch (err) { /* the control's own failure is not the sheet's */ }
    // The sheet is refreshed in place, never rebuilt: a rebuilt item under a pointer pressing it loses the press.
    if (STAYS_OPEN[proxy]) soon(function () { showPlace(sheet); }, 120);
  }

  function ensureButton() {
    var btn = __qxReaderBar.button({
      id: "qx-more-btn", title: "More", label: "More reader tools", popup: "dialog", icon: DOTS,
      onClick: function () { if (isOpen()) qxMoreClose(); else open(); }
    }, function (group, button) { group.appendChild(button); });
    // Buttons other modules add later go before it: it stays the last of the group.
    if (btn && btn.parentNode.lastElementChild !== btn) btn.parentNode.appendChild(btn);
  }
  qxOnReader(ensureButton);

  window.addEventListener("resize", function () { if (isOpen()) qxMoreClose(); });

  /* ---- the top bar's tightening on crowded widths ---- */

  var tightFrame = 0;
  function tighten() {
    tightFrame = 0;
    root.classList.remove("qx-tb-tight", "qx-tb-tight2");
    if (window.innerWidth < 900) return;
    var bar = document.querySelector("#reader-view.open .reader-topbar");
    if (!bar) return;
    function crowded() {
      var title = $("reader-topbar-title");
      return bar.scrollWidth - bar.clientWidth > 1 || (title && title.clientWidth < 72);
    }
    if (!crowded()) return;
    root.classList.add("qx-tb-tight");
    if (crowded()) root.classList.add("qx-tb-tight2");
  }
  function tightenSoon() { if (!tightFrame) tightFrame = requestAnimationFrame(tighten); }
  window.addEventListener("resize", tightenSoon);
  function watchBar() {
    var view = $("reader-view"), bar = document.querySelector(".reader-topbar");
    if (!view || !bar || typeof MutationObserver !== "function") return;
    // The bar and the view's open state only: the text's own changes cannot crowd the bar, and our class changes
    // on the root are not watched, so tightening never feeds itself.
    var watch = new MutationObserver(tightenSoon);
    watch.observe(bar, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["class", "style", "hidden"] });
    watch.observe(view, { attributes: true, attributeFilter: ["class"] });
    tightenSoon();
  }

  /* ---- packaged build, and the library scene under the search dialog ---- */

  function packaged() {
    var host = location.hostname;
    return window.QX_BUILD === "app" || location.protocol === "file:" || host === "localhost" || host === "127.0.0.1" || host === "[::1]";
  }
  function dropSupportLinks() {
    if (packaged()) { root.classList.add("qx-packaged"); return; }
    document.querySelectorAll(".lib-footer .qx-flink").forEach(function (a) { a.parentNode.removeChild(a); });
  }

  var sceneStopped = false;
  function watchSearch() {
    var omni = $("qx-omni");
    if (!omni || typeof MutationObserver !== "function") return;
    new MutationObserver(function () {
      var scene = window.__qxLib3D;
      if (!scene) return;
      if (omni.classList.contains("open")) {
        if (!sceneStopped && typeof scene.stop === "function") { scene.stop(); sceneStopped = true; }
      } else if (sceneStopped) {
        sceneStopped = false;
        if (root.classList.contains("qx-lib3d-on") && !root.classList.contains("qx-reading") && typeof scene.start === "function") scene.start();
      }
    }).observe(omni, { attributes: true, attributeFilter: ["class"] });
  }

  dropSupportLinks();
  function start() {
    dropSupportLinks();
    setTimeout(dropSupportLinks, 1500);
    watchBar();
    watchSearch();
    ensureButton();
  }
  __qxOnBoot("reader/tools-sheet", start);
})();
