// SPDX-License-Identifier: GPL-3.0-or-later
/* Continue page: a full-screen page behind the "Continue" tab that holds the reading list. */
(function () {
  if (!__qxOnce("__qxContinue")) return;

  var root = document.documentElement;
  var page = null;

  var CHEVRON = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M15 5l-7 7 7 7"/></svg>';

  function tabRow() { return document.querySelector("#qx-tb2 .qx-tb2-tabs .qx-tb2-in"); }
  function firstTab() { var r = tabRow(); return r ? r.querySelector(".qx-tb2-tab:not(#qx-cont-tab)") : null; }
  function isOpen() { return !!(page && page.classList.contains("open")); }

  function markCurrent(tab, on) {
    if (!tab) return;
    tab.classList.toggle("cur", on);
    if (on) tab.setAttribute("aria-current", "page"); else tab.removeAttribute("aria-current");
  }

  function shown(el) {
    return !!el && el.style.display !== "none" && !el.hidden && el.textContent.trim().length > 20;
  }

  function updateEmpty() {
    if (!page) return;
    var none = !shown(document.getElementById("continue-section")) && !shown(document.getElementById("listen-section"));
    page.classList.toggle("qx-cont-none", none);
  }

  window.qxOpenContinue = function () {
    if (!page) return;
    if (typeof renderContinueReading === "function") __qxGuard(renderContinueReading, "[qx]");
    var section = document.getElementById("continue-section"), mount = document.getElementById("continue-mount");
    if (section) {
      var has = !!(mount && mount.children.length);
      if (has) section.hidden = false;
      section.style.display = has ? "" : "none";
    }
    updateEmpty();
    page.classList.add("open");
    root.classList.add("qx-cont-open");
    page.scrollTop = 0;
    markCurrent(document.getElementById("qx-cont-tab"), true);
    markCurrent(firstTab(), false);
    if (window.__qxModal) __qxModal.opened(page, qxCloseContinue);
    page.focus({ preventScroll: true });
  };

  window.qxCloseContinue = function () {
    if (!isOpen()) return;
    page.classList.remove("open");
    root.classList.remove("qx-cont-open");
    markCurrent(document.getElementById("qx-cont-tab"), false);
    markCurrent(firstTab(), true);
    if (window.__qxModal) __qxModal.closed(page);
  };

  function build() {
    var row = tabRow();
    var cont = document.getElementById("continue-section");
    var listen = document.getElementById("listen-section");
    if (!row || !cont || !listen) return false;
    if (page) return true;
    page = document.createElement("div");
    page.id = "qx-cont";
    page.className = "qx-page";
    page.setAttribute("role", "dialog");
    page.setAttribute("aria-modal", "true");
    page.setAttribute("aria-labelledby", "qx-cont-h");
    page.setAttribute("tabindex", "-1");
    page.innerHTML = '<div class="qx-page-in qx-cont-in"><header class="qx-page-head">' +
      '<button type="button" class="qx-page-back qx-cont-back" aria-label="Back to the library">' + CHEVRON + "<span>Library</span></button>" +
      '<h1 id="qx-cont-h">Continue</h1></header><div class="qx-cont-body"></div>' +
      '<div class="qx-cont-empty"><p class="qx-cont-empty-t">Nothing to continue yet</p>' +
      "<p>Open a text or start an audiobook: the place where you stop will be kept here.</p></div></div>";
    var body = page.querySelector(".qx-cont-body");
    body.appendChild(cont);
    body.appendChild(listen);
    var h = cont.querySelector("h2, .section-title"); if (h) h.textContent = "Reading";
    var hl = listen.querySelector("h2, .section-title"); if (hl) hl.textContent = "Listening";
    document.body.appendChild(page);

    var tab = document.createElement("a");
    tab.id = "qx-cont-tab";
    tab.className = "qx-tb2-tab";
    tab.href = "#";
    tab.textContent = "Continue";
    var first = firstTab();
    if (first) first.after(tab); else row.appendChild(tab);
    tab.addEventListener("click", function (e) { e.preventDefault(); qxOpenContinue(); });
    if (first) first.addEventListener("click", function () { qxCloseContinue(); });

    page.querySelector(".qx-cont-back").addEventListener("click", qxCloseContinue);
    // Close after the card's own click has opened the reader.
    page.addEventListener("click", function (e) {
      if (e.target.closest && e.target.closest(".continue-reading, .cr-mini, #listen-mount [role=button], #listen-mount a")) {
        setTimeout(qxCloseContinue, 0);
      }
    });
    if (window.MutationObserver) {
      new MutationObserver(updateEmpty).observe(body, { childList: true, subtree: true, attributes: true, attributeFilter: ["style", "hidden"] });
    }
    updateEmpty();
    return true;
  }

  window.addEventListener("hashchange", function () { qxCloseContinue(); });

  __qxOnBoot("home/continue", function () { __qxRetry(build, 250, 80); });
})();
