// SPDX-License-Identifier: GPL-3.0-or-later
/* Figure entries ("IMG", "FIG", "PIC" with src, caption and sizes) become narrative entries
   holding a figure; tapping such a figure opens it full screen. Inline pictures do not. */
(function () {
  var FIGURE = { IMG: true, FIG: true, PIC: true };
  var esc = __qxU.esc;

  function figureHtml(e) {
    var width = Number(e.width) > 0 ? ' style="max-width:' + Number(e.width) + 'px"' : "";
    return '<figure class="qx-figure"><img class="qx-figure-img" src="' + esc(e.src) + '" alt="' + esc(e.alt || e.caption || "") +
      '" data-full="' + esc(e.full || e.src) + '" loading="lazy"' + width + ">" +
      (e.caption ? "<figcaption>" + esc(e.caption) + "</figcaption>" : "") + "</figure>";
  }

  __qxWrap("buildReader", function (kept, guard) {
    return function (text) {
      var entries = text && text.entries;
      if (!Array.isArray(entries) || !entries.some(function (e) { return e && FIGURE[e.sp]; })) return kept.apply(this, arguments);
      var copy = Object.assign({}, text, {
        entries: entries.map(function (e) {
          return e && FIGURE[e.sp] ? { sp: "N", t: figureHtml(e), st: e.st } : e;
        })
      });
      return kept.apply(this, [copy].concat(Array.prototype.slice.call(arguments, 1)));
    };
  }, "figures");

  // Escape closes the picture through the keyboard's close chain (look/shortcuts.js).
  function lightbox(src, alt) {
    var box = document.getElementById("tolvar-lightbox");
    if (!box) {
      box = document.createElement("div");
      box.id = "tolvar-lightbox";
      box.setAttribute("role", "dialog");
      box.setAttribute("aria-label", "Picture");
      box.innerHTML = '<button type="button" class="lb-close" aria-label="Close">×</button><img alt="">';
      box.addEventListener("click", function () { box.classList.remove("open"); });
      document.body.appendChild(box);
    }
    var img = box.querySelector("img");
    img.src = src;
    img.alt = alt || "";
    box.classList.add("open");
  }

  document.addEventListener("click", function (e) {
    var img = e.target.closest && e.target.closest("#reader-content .qx-figure-img");
    if (img) lightbox(img.getAttribute("data-full") || img.src, img.alt);
  });
})();
