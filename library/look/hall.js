// SPDX-License-Identifier: GPL-3.0-or-later
/* App look: the hall picture behind the library and the reading state (qx-reading)
   that hides the library backdrop while a text is open. */
(function () {
  if (!__qxOnce("__qxAppLook")) return;

  var root = document.documentElement;
  var lastReading = null;

  function isReading() {
    var reader = document.getElementById("reader-view");
    if (reader && reader.classList.contains("open")) return true;
    if (root.classList.contains("qx-conc-open")) return true;
    var viewed = document.querySelector("[data-view]");
    if (viewed) {
      var v = viewed.getAttribute("data-view");
      if (v === "article" || v === "dict") return true;
    }
    return false;
  }

  function evaluate() {
    var now = isReading();
    if (now === lastReading) return;
    lastReading = now;
    root.classList.toggle("qx-reading", now);
  }

  function observeOnce(el, attr) {
    if (!el || !window.MutationObserver) return;
    var flag = "__qxLookObs_" + attr.replace(/-/g, "_");
    if (el[flag]) return;
    el[flag] = true;
    new MutationObserver(evaluate).observe(el, { attributes: true, attributeFilter: [attr] });
  }

  function attach() {
    try {
      observeOnce(root, "class");
      observeOnce(document.getElementById("reader-view"), "class");
      observeOnce(document.querySelector("[data-view]"), "data-view");
      evaluate();
    } catch (e) {
      console.warn("[qx]", e);
    }
  }

  function insertHallPicture() {
    if (document.getElementById("qx-hall-pic") || !document.body) return;
    var pic = document.createElement("div");
    pic.id = "qx-hall-pic";
    pic.setAttribute("aria-hidden", "true");
    document.body.insertBefore(pic, document.body.firstChild);
  }

  window.qxReadingNow = isReading;
  window.addEventListener("hashchange", evaluate);
  window.addEventListener("popstate", evaluate);

  function start() {
    insertHallPicture();
    attach();
    setTimeout(attach, 700);
    setTimeout(attach, 2500);
  }
  __qxOnBoot("look/hall", start);
})();
