// SPDX-License-Identifier: GPL-3.0-or-later
/* The download button and its menu: this work as a PDF when the catalogue names its file (under the configured
   base address), this work as an EPUB (made in the page, reader/epub-download.js) and the whole library as one ZIP
   of every work's EPUB (reader/library-download.js). */
(function () {
  if (!__qxOnce("__qxDownloads")) return;
  var DOWNLOADS = { files: "./" };
  var ICON = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 4v11M7.5 10.5L12 15l4.5-4.5M5 19h14"/></svg>';
  var VERSION_LABEL = { grc: "Greek text", greek: "Greek text", es: "Spanish", spa: "Spanish", la: "Latin text", lat: "Latin text" };

  function $(id) { return document.getElementById(id); }
  function work() { return window.__qxCurrent || window.currentDialogue || null; }
  function pdfPath(w) { var t = window.QX_CATALOG && QX_CATALOG.pdf; return (w && t && t[w.key]) || ""; }

  function versionLabel(w) {
    var text = w && window.TEXTS ? TEXTS[w.key] : null;
    var lang = text && String(text.lang || "").toLowerCase();
    if (lang && VERSION_LABEL[lang]) return VERSION_LABEL[lang];
    return (text && (text.translator || text.short)) || "";
  }

  window.qxUpdatePdfBtn = function () {
    var btn = $("qx-pdf-btn");
    if (!btn) return;
    var path = pdfPath(work());
    if (path) btn.setAttribute("data-pdf", path); else btn.removeAttribute("data-pdf");
  };

  function ensureButton() {
    var btn = __qxReaderBar.button({
      id: "qx-pdf-btn", title: "Download — this book as PDF or EPUB, or the whole library",
      label: "Library & downloads — PDFs, EPUBs and extras", popup: "menu", icon: ICON,
      onClick: function (e, button) { e.preventDefault(); toggleMenu(button); }
    }, function (group, button) {
      var bookmark = $("bookmark-btn");
      if (bookmark && bookmark.parentNode === group) group.insertBefore(button, bookmark); else group.appendChild(button);
    });
    if (btn) qxUpdatePdfBtn();
    return !!btn;
  }

  function link(href, label, tag, small, download) {
    var a = document.createElement("a");
    a.href = href;
    a.target = "_blank";
    a.rel = "noopener";
    if (download) a.setAttribute("download", "");
    return labelled(a, label, tag, small);
  }

  // An item that makes its file in the page.
  function item(label, tag, small) {
    var b = document.createElement("button");
    b.type = "button";
    return labelled(b, label, tag, small);
  }

  function labelled(a, label, tag, small) {
    a.className = "dl-it";
    a.setAttribute("role", "menuitem");
    var l = document.createElement("span");
    l.className = "dl-l";
    l.textContent = label;
    var t = document.createElement("span");
    t.className = "dl-tag";
    t.textContent = tag;
    var s = document.createElement("span");
    s.className = "dl-s";
    s.textContent = small;
    a.appendChild(l);
    a.appendChild(t);
    a.appendChild(s);
    return a;
  }

  function fill(menu) {
    menu.textContent = "";
    var h = document.createElement("div");
    h.className = "dl-h";
    h.textContent = "Download";
    menu.appendChild(h);
    var w = work();
    var path = pdfPath(w);
    if (w && w.key) {
      var title = (window.QX_CATALOG && QX_CATALOG.titles && QX_CATALOG.titles[w.key]) || w.en || "this work";
      var version = versionLabel(w);
      var line = title + (version ? " · " + version : "");
      if (path) menu.appendChild(link(DOWNLOADS.files + encodeURI(path), "This book as a PDF", "PDF", line, true));
      var epub = item("This book as an EPUB", "EPUB", "for e-readers · " + line);
      epub.addEventListener("click", function () { qxDownloadEpub(w); });
      menu.appendChild(epub);
    }
    var whole = item("The whole library", "ZIP", "every work as an EPUB, one file");
    whole.addEventListener("click", function () { qxDownloadLibrary(); });
    menu.appendChild(whole);
  }

  function place(menu, btn) {
    var r = btn.getBoundingClientRect();
    if (!r.width) {
      var more = $("qx-more-btn");
      r = more ? more.getBoundingClientRect() : r;
    }
    var top, left;
    if (r.width) {
      top = r.bottom + 6;
      left = r.left + r.width / 2 - 140;
    } else {
      top = 60;
      left = window.innerWidth / 2 - 140;
    }
    menu.style.top = Math.round(top) + "px";
    menu.style.left = Math.round(Math.max(8, Math.min(left, window.innerWidth - 288))) + "px";
  }

  function toggleMenu(btn) {
    var menu = $("qx-dl-menu");
    if (menu && menu.classList.contains("open")) { qxClosePdfList(); return; }
    if (!menu) {
      menu = document.createElement("div");
      menu.id = "qx-dl-menu";
      menu.className = "qx-par-menu-like";
      menu.setAttribute("role", "menu");
      menu.setAttribute("aria-label", "Download");
      document.body.appendChild(menu);
    }
    __qxReaderBar.closeOthers("downloads");
    fill(menu);
    menu.classList.add("open");
    place(menu, btn);
    btn.setAttribute("aria-expanded", "true");
    var first = menu.querySelector(".dl-it");
    if (first) first.focus({ preventScroll: true });
  }

  window.qxClosePdfList = function () {
    var menu = $("qx-dl-menu");
    if (!menu || !menu.classList.contains("open")) return;
    menu.classList.remove("open");
    var btn = $("qx-pdf-btn");
    if (btn) btn.setAttribute("aria-expanded", "false");
  };
  __qxReaderBar.popover("downloads", qxClosePdfList);

  document.addEventListener("click", function (e) {
    var menu = $("qx-dl-menu");
    if (!menu || !menu.classList.contains("open")) return;
    // The tools sheet's "Download" item opens the menu through the button: that click is not an outside one.
    if (menu.contains(e.target) || (e.target.closest && e.target.closest("#qx-pdf-btn, #qx-more-sheet"))) {
      if (e.target.closest && e.target.closest(".dl-it")) setTimeout(qxClosePdfList, 0);
      return;
    }
    qxClosePdfList();
  });

  __qxWrap("openReader", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(qxUpdatePdfBtn);
      return r;
    };
  }, "downloads");

  function start() {
    if (!ensureButton()) setTimeout(ensureButton, 1500);
    var title = $("reader-topbar-title");
    if (title && typeof MutationObserver === "function") {
      new MutationObserver(function () { qxUpdatePdfBtn(); }).observe(title, { childList: true, characterData: true, subtree: true });
    }
  }
  __qxOnBoot("reader/downloads", start);
})();
