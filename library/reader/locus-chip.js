// SPDX-License-Identifier: GPL-3.0-or-later
/* The citation chip in the reader's top bar: the reference at the reading line, refreshed as
   the reader scrolls; a tap copies "<title> <reference>". */
(function () {
  if (!__qxOnce("__qxLocusChip")) return;
  var chip = document.getElementById("qx-locus-chip");
  if (!chip) return;
  chip.title = "Copy this citation";
  var shown = null;
  var frame = 0;
  var toastTimer = null;

  function refresh() {
    frame = 0;
    var label = typeof qxCurrentReadingSt === "function" ? qxCurrentReadingSt() : null;
    label = label == null ? "" : String(label);
    if (label === shown) return;
    shown = label;
    if (!label || label === "—" || label === "-" || label === "–") {
      chip.style.display = "none";
      chip.textContent = "";
    } else {
      chip.hidden = false;
      chip.style.display = "inline-flex";
      chip.textContent = label;
    }
  }
  function soon() { if (!frame) frame = requestAnimationFrame(refresh); }

  function toast(text) {
    var el = document.getElementById("qx-locus-toast");
    if (!el) {
      el = document.createElement("div");
      el.id = "qx-locus-toast";
      el.setAttribute("role", "status");
      document.body.appendChild(el);
    }
    el.textContent = text;
    el.classList.add("on");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.classList.remove("on"); }, 1600);
  }

  chip.addEventListener("click", function () {
    var titleEl = document.getElementById("reader-topbar-title");
    var citation = (((titleEl && titleEl.textContent.trim()) || "") + " " + chip.textContent).trim();
    if (!citation) return;
    var ok = function () { toast("Citation copied — " + citation); };
    if (navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
      navigator.clipboard.writeText(citation).then(ok, function () { qxFallbackCopy(citation, ok); });
    } else {
      qxFallbackCopy(citation, ok);
    }
  });

  document.addEventListener("scroll", soon, { capture: true, passive: true });
  window.addEventListener("hashchange", function () { setTimeout(refresh, 250); });
  document.addEventListener("click", function (e) {
    if (chip.contains(e.target)) return;
    [320, 1300, 2800].forEach(function (ms) { setTimeout(refresh, ms); });
  });
  setTimeout(refresh, 900);
  // A work that opens without scrolling or clicking (a route, Back) still gets its chip.
  if (typeof qxOnReader === "function") qxOnReader(soon);
})();
