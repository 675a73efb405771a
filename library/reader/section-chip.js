// SPDX-License-Identifier: GPL-3.0-or-later
/* The section chip of the find bar (a trigger showing the current section and a keyboard-
   accessible list of every header), jumping to a section, and the reference at the top of the view. */
(function () {
  function $(id) { return document.getElementById(id); }
  function area() { return $("reader-content"); }
  function row() { return $("book-chips-row"); }
  function plain(html) {
    var d = document.createElement("div");
    d.innerHTML = html;
    return d.textContent.replace(/\s+/g, " ").trim();
  }

  window.buildSectionChips = function (text) {
    var r = row();
    var modeBtn = $("mode-sections");
    var headers = [];
    ((text && text.entries) || []).forEach(function (e) {
      if (e && e.sp === "HDR") headers.push({ label: e.chip || e.t || "", idx: headers.length });
    });
    if (!r) return;
    if (headers.length < 2) {
      if (modeBtn) modeBtn.hidden = true;
      r.innerHTML = "";
      r._headers = null;
      return;
    }
    if (modeBtn) modeBtn.hidden = false;
    var esc = __qxU.esc;
    r.innerHTML = '<button type="button" class="bc-trigger" aria-haspopup="listbox" aria-expanded="false">' +
      '<span class="bc-current">' + esc(plain(headers[0].label)) + '</span><span class="bc-arrow" aria-hidden="true">▾</span></button>' +
      '<div class="bc-popover" role="listbox" aria-label="Sections">' +
      headers.map(function (h, i) {
        return '<button type="button" class="bc-option' + (i === 0 ? " current" : "") + '" role="option" aria-selected="' + (i === 0) +
          '" data-idx="' + h.idx + '">' +
          h.label + "</button>";
      }).join("") + "</div>";
    r._headers = headers;
    r._value = 0;
  };

  window.setSectionValue = function (index) {
    var r = row();
    if (!r || !r._headers || !r._headers[index]) return;
    r._value = index;
    var cur = r.querySelector(".bc-current");
    if (cur) cur.textContent = plain(r._headers[index].label);
    r.querySelectorAll(".bc-option").forEach(function (o) {
      var on = Number(o.getAttribute("data-idx")) === index;
      o.classList.toggle("current", on);
      o.setAttribute("aria-selected", on ? "true" : "false");
    });
  };

  window.toggleSectionPopover = function () {
    var r = row();
    var pop = r && r.querySelector(".bc-popover");
    var trig = r && r.querySelector(".bc-trigger");
    if (!pop || !trig) return;
    if (pop.classList.contains("open")) { closeSectionPopover(); return; }
    updateCurrentSectionChip(); // the list opens on the section being read, whatever the mode
    pop.classList.add("open");
    trig.classList.add("open");
    trig.setAttribute("aria-expanded", "true");
    var cur = pop.querySelector(".bc-option.current");
    if (cur && cur.offsetTop - pop.scrollTop > pop.clientHeight / 2) {
      pop.scrollTop = cur.offsetTop - pop.clientHeight / 2 + cur.offsetHeight / 2;
    }
    if (cur) cur.focus({ preventScroll: true });
  };

  window.closeSectionPopover = function () {
    var r = row();
    if (!r) return;
    var pop = r.querySelector(".bc-popover"), trig = r.querySelector(".bc-trigger");
    if (pop) pop.classList.remove("open");
    if (trig) {
      trig.classList.remove("open");
      trig.setAttribute("aria-expanded", "false");
    }
  };

  window.jumpToSection = function (index) {
    var col = area();
    var block = col && col.querySelector('.section-header-block[data-section-idx="' + Number(index) + '"]');
    if (!block) return;
    // Held at the top while the blocks around it settle, until the reader scrolls on.
    qxPlaceAt(Number(block.getAttribute("data-entry-idx")), 0);
    block.classList.add("st-highlight");
    setTimeout(function () { block.classList.remove("st-highlight"); }, 1800);
    setTimeout(function () { updateCurrentSectionChip(); }, 400);
    try { qxUpdateUrl(true); } catch (e) { /* the address catches up on the next scroll pause */ }
  };

  window.updateCurrentSectionChip = function () {
    var r = row(), col = area();
    if (!r || !r._headers || !col) return;
    var blocks = col.querySelectorAll(".section-header-block[data-section-idx]");
    if (!blocks.length) return;
    var limit = col.getBoundingClientRect().top + 80;
    var current = 0;
    for (var i = 0; i < blocks.length; i++) {
      if (blocks[i].getBoundingClientRect().top > limit) break;
      current = Number(blocks[i].getAttribute("data-section-idx"));
    }
    if (current !== r._value) setSectionValue(current);
  };

  // Reference at the reading line (52 px under the column's top): the entry crossing it, else the
  // nearest earlier entry with a reference, else the nearest later one.
  var refCache = new WeakMap(); // entries list -> whether any entry carries a reference
  function isRef(v) { return v !== null && v !== undefined && v !== "" && v !== "?" && v !== "HDR"; }

  window.qxCurrentReadingSt = function () {
    var col = area();
    var work = window.__qxCurrent;
    var text = work && window.TEXTS ? TEXTS[work.key] : null;
    var entries = text && text.entries;
    if (!col || !entries || !entries.length) return null;
    if (!refCache.has(entries)) refCache.set(entries, entries.some(function (e) { return e && isRef(e.st); }));
    if (!refCache.get(entries)) return null;
    // The first block reaching a line a little below the top edge.
    var block = __qxBlocks.firstBelow(col, col.getBoundingClientRect().top + 52 - 0.01);
    if (!block) return null;
    var idx = Number(block.getAttribute("data-entry-idx"));
    if (entries[idx] && isRef(entries[idx].st)) return String(entries[idx].st);
    for (var i = idx - 1; i >= 0; i--) if (entries[i] && isRef(entries[i].st)) return String(entries[i].st);
    for (var j = idx + 1; j < entries.length; j++) if (entries[j] && isRef(entries[j].st)) return String(entries[j].st);
    return null;
  };

  document.addEventListener("click", function (e) {
    var r = row();
    if (!r) return;
    var trig = e.target.closest && e.target.closest(".bc-trigger");
    var opt = e.target.closest && e.target.closest(".bc-option");
    if (trig && r.contains(trig)) { toggleSectionPopover(); return; }
    if (opt && r.contains(opt)) {
      var idx = Number(opt.getAttribute("data-idx"));
      setSectionValue(idx);
      closeSectionPopover();
      jumpToSection(idx);
      // Reading goes on from the section: the keys that scroll act on the text at once.
      var col = area();
      if (col) col.focus({ preventScroll: true });
      return;
    }
    if (!r.contains(e.target)) closeSectionPopover();
  });

  // Arrow keys walk the list, Escape closes it and gives focus back to the trigger.
  document.addEventListener("keydown", function (e) {
    var r = row();
    var pop = r && r.querySelector(".bc-popover.open");
    if (!pop || !pop.contains(document.activeElement)) return;
    var opts = Array.prototype.slice.call(pop.querySelectorAll(".bc-option"));
    var at = opts.indexOf(document.activeElement);
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      var next = opts[Math.min(opts.length - 1, Math.max(0, at + (e.key === "ArrowDown" ? 1 : -1)))];
      if (next) next.focus();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      closeSectionPopover();
      var trig = r.querySelector(".bc-trigger");
      if (trig) trig.focus();
    }
  }, true);
})();
