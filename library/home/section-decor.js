// SPDX-License-Identifier: GPL-3.0-or-later
/* Section decoration: the emblem ornament, era, quotation and portrait row of each
   section header of the grid, from the section-decor data. */
(function () {
  if (!__qxOnce("__qxSecDecor")) return;

  var SVG_HEAD = '<svg class="pgh-emblem" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true" focusable="false"' +
    ' fill="none" stroke="currentColor" stroke-width="1.35" stroke-linecap="round" stroke-linejoin="round">';

  // Seventeen 24 x 24 line emblems, one per glyph name of the decor data.
  var EMBLEMS = {
    bow: '<path d="M7 3c6.5 3.5 6.5 14.5 0 18"/><path d="M7 3v18"/><path d="M4 12h16"/><path d="M17 9l3 3-3 3"/><path d="M4 10.5L5.5 12 4 13.5"/>',
    compass: '<circle cx="12" cy="12" r="9"/><path d="M12 5.5l2.2 6.5-2.2 6.5-2.2-6.5z"/><path d="M12 3v1.5M12 19.5V21M3 12h1.5M19.5 12H21"/>',
    lectern: '<path d="M4.5 9.5L19.5 6v3L4.5 12.5z"/><path d="M12 11v8.5"/><path d="M8 20.5h8"/><path d="M9 7.4c1-1.6 2.2-2.4 3.6-2.4"/>',
    sun: '<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/>',
    dialogue: '<path d="M3.5 5.5h10a1.5 1.5 0 0 1 1.5 1.5v5a1.5 1.5 0 0 1-1.5 1.5H8l-3 2.5v-2.5H3.5A1.5 1.5 0 0 1 2 12V7a1.5 1.5 0 0 1 1.5-1.5z"/><path d="M17.5 9.5h3a1.5 1.5 0 0 1 1.5 1.5v5a1.5 1.5 0 0 1-1.5 1.5H20v2.5l-3-2.5h-5a1.5 1.5 0 0 1-1.5-1.5v-.5"/>',
    theatre: '<path d="M5 4.5h14v6.5a7 7 0 0 1-14 0z"/><path d="M8 9.5c.7-.8 1.8-.8 2.5 0M13.5 9.5c.7-.8 1.8-.8 2.5 0"/><path d="M8.5 13.5c2 2.2 5 2.2 7 0"/>',
    lyre: '<path d="M7.5 3.5C4.5 7 5 13.5 9 17h6c4-3.5 4.5-10 1.5-13.5"/><path d="M6 7.5h12"/><path d="M10 7.5V17M12 7.5V17M14 7.5V17"/><path d="M9 20.5h6M12 17v3.5"/>',
    column: '<path d="M4.5 4h15M6 6.5h12"/><path d="M7.5 6.5v11M10.5 6.5v11M13.5 6.5v11M16.5 6.5v11"/><path d="M6 17.5h12M4.5 20h15"/>',
    scroll: '<path d="M8 4h10a2 2 0 0 1 2 2v1.5h-4"/><path d="M8 4a2 2 0 0 0-2 2v12a2 2 0 0 1-2 2h10a2 2 0 0 0 2-2V6a2 2 0 0 0-2-2"/><path d="M4 20a2 2 0 0 1-2-2v-1h4"/><path d="M9.5 9h4M9.5 12h4M9.5 15h2.5"/>',
    tripod: '<path d="M4 9h16"/><path d="M5 9c0 3.5 3 5.5 7 5.5s7-2 7-5.5"/><path d="M8.5 14l-3 6.5M15.5 14l3 6.5M12 14.5v6"/><path d="M10.5 6.5c-.8-1 .4-2 0-3.5M13.5 6.5c-.8-1 .4-2 0-3.5"/>',
    chain: '<path d="M10 13.5a3.5 3.5 0 0 0 5 .3l3-3a3.5 3.5 0 0 0-5-5l-1.2 1.2"/><path d="M14 10.5a3.5 3.5 0 0 0-5-.3l-3 3a3.5 3.5 0 0 0 5 5l1.2-1.2"/>',
    hourglass: '<path d="M5.5 3h13M5.5 21h13"/><path d="M7 3c0 5 5 6 5 9s-5 4-5 9M17 3c0 5-5 6-5 9s5 4 5 9"/><path d="M9.5 18.5h5"/>',
    triquetra: '<path d="M12 3.5c-3.6 4-3.6 9 0 12.2 3.6-3.2 3.6-8.2 0-12.2z"/><path d="M12 3.5c-3.6 4-3.6 9 0 12.2 3.6-3.2 3.6-8.2 0-12.2z" transform="rotate(120 12 13)"/><path d="M12 3.5c-3.6 4-3.6 9 0 12.2 3.6-3.2 3.6-8.2 0-12.2z" transform="rotate(240 12 13)"/><circle cx="12" cy="13" r="4.6"/>',
    taiji: '<circle cx="12" cy="12" r="9"/><path d="M12 3a4.5 4.5 0 0 1 0 9 4.5 4.5 0 0 0 0 9"/><circle cx="12" cy="7.5" r=".9"/><circle cx="12" cy="16.5" r=".9"/>',
    wheel: '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="2"/><path d="M12 3v7M12 14v7M3 12h7M14 12h7M5.6 5.6l5 5M13.4 13.4l5 5M5.6 18.4l5-5M13.4 10.6l5-5"/>',
    star: '<path d="M12 3.2l2.6 5.5 6 .8-4.4 4.1 1.1 6L12 16.7l-5.3 2.9 1.1-6-4.4-4.1 6-.8z"/>',
    asterisk: '<path d="M12 4v16M5.1 8l13.8 8M18.9 8L5.1 16"/>'
  };

  function emblem(glyph) {
    return SVG_HEAD + (EMBLEMS[glyph] || EMBLEMS.asterisk) + "</svg>";
  }

  var decorMap = null;
  function decor() {
    if (decorMap) return decorMap;
    decorMap = {};
    try {
      var el = document.getElementById("qx-section-decor");
      var text = el ? el.textContent.trim() : "";
      if (text) decorMap = JSON.parse(text) || {};
    } catch (e) {
      console.warn("[qx] section decor", e);
      decorMap = {};
    }
    return decorMap;
  }

  function make(tag, cls, text) {
    var el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text != null) el.textContent = text;
    return el;
  }

  function decorate(header) {
    var nameEl = header.querySelector(".pgh-name");
    var name = nameEl ? nameEl.textContent.trim() : "";
    var map = decor();
    var entry = map[name] || map.Other || {};
    var chips = [];
    for (var n = header.nextElementSibling; n && !n.classList.contains("period-group-header"); n = n.nextElementSibling) {
      if (n.classList.contains("qx-author-chip")) {
        chips.push({ author: n.getAttribute("data-author-group"), color: n.style.getPropertyValue("--wc").trim() });
      }
    }
    header.setAttribute("data-decor", entry.id || "other");
    if (chips[0] && chips[0].color) header.style.setProperty("--sec", chips[0].color);

    var orn = make("div", "pgh-orn");
    orn.setAttribute("aria-hidden", "true");
    orn.innerHTML = '<span class="pgh-rule"></span>' + emblem(entry.glyph) + '<span class="pgh-rule"></span>';
    header.insertBefore(orn, nameEl || header.firstChild);

    var era = make("span", "pgh-era", entry.era || "");
    if (nameEl) nameEl.after(era); else header.appendChild(era);
    if (entry.line) {
      var count = header.querySelector(".pgh-count");
      (count || era).after(make("span", "pgh-line", "“" + entry.line + "”"));
    }
    var busts = make("div", "pgh-busts");
    chips.slice(0, 6).forEach(function (c) {
      var i = document.createElement("i");
      i.title = c.author;
      var uri = typeof qxAuthorMedal === "function" ? qxAuthorMedal(c.author) : "";
      if (uri) i.style.backgroundImage = 'url("' + uri + '")';
      busts.appendChild(i);
    });
    if (chips.length > 6) busts.appendChild(make("b", "", "+" + (chips.length - 6)));
    header.appendChild(busts);
  }

  window.qxSecDecor = {
    apply: function () {
      var grid = document.getElementById("grid");
      if (!grid) return;
      grid.querySelectorAll(".period-group-header:not([data-decor])").forEach(function (h) {
        __qxGuard(function () { decorate(h); }, "[qx] section decor");
      });
    }
  };

  __qxWrap("renderBrowseGrid", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(qxSecDecor.apply, "[qx] section decor");
      return r;
    };
  }, "qx-section-decor");
})();
