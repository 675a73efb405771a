// SPDX-License-Identifier: GPL-3.0-or-later
/* The find bar under the reader's top bar: showing and hiding it, its three modes
   (jump to a reference, find in text, sections), the query field's keys, and the jump. */
var searchMode = "stephanus";

(function () {
  function $(id) { return document.getElementById(id); }
  function area() { return $("reader-content"); }
  function show(el, on) { if (el) el.hidden = !on; }

  function message(text) { var m = $("st-result-msg"); if (m) m.textContent = text; }

  function currentReference() {
    var work = window.currentDialogue || window.__qxCurrent;
    var text = work && window.TEXTS ? TEXTS[work.key] : null;
    if (text && text.reference) return text.reference;
    if (window.Tolvar && typeof Tolvar.kind === "function") {
      return Tolvar.kind((work && work.kind) || (text && text.kind) || Tolvar.defaultKind).reference;
    }
    return {};
  }

  function setModeButtons(mode) {
    [["stephanus", "mode-stephanus"], ["text", "mode-text"], ["sections", "mode-sections"]].forEach(function (m) {
      var b = $(m[1]);
      if (b) b.classList.toggle("active", m[0] === mode);
    });
  }

  // The query field and action button in reference or find mode.
  function showQuery(mode, focus) {
    var input = $("stephanus-input"), action = $("search-action-btn");
    show(input, true);
    show(action, true);
    show($("book-chips-row"), false);
    if (typeof closeSectionPopover === "function") closeSectionPopover();
    if (mode === "stephanus") {
      var ref = currentReference();
      if (input) input.placeholder = ref.placeholder || "reference";
      if (action) action.textContent = ref.verb || "Go";
    } else {
      if (input) input.placeholder = "Find in text…";
      if (action) action.textContent = "Find";
    }
    if (input) {
      input.value = "";
      if (focus) input.focus();
    }
  }

  window.setSearchMode = function (mode) {
    if (mode === searchMode) return;
    searchMode = mode;
    setModeButtons(mode);
    if (mode === "sections") {
      show($("stephanus-input"), false);
      show($("search-action-btn"), false);
      show($("prev-match-btn"), false);
      show($("next-match-btn"), false);
      show($("book-chips-row"), true);
      clearTextMatches();
      updateCurrentSectionChip();
    } else {
      if (mode === "stephanus") clearTextMatches();
      showQuery(mode, true);
    }
    message("");
    updateNavButtons();
  };

  // The example in the reference field names a label this work really has: the kind's own when the work
  // carries it, else the work's second label (its first is often a bare "1" or "I").
  function exampleLabel(text, ref) {
    var labels = [];
    var entries = (text && text.entries) || [];
    for (var i = 0; i < entries.length && labels.length < 2; i++) {
      var st = entries[i] && entries[i].st;
      if (__qxBooks.isReference(st) && labels.indexOf(String(st)) < 0) labels.push(String(st));
    }
    var own = /^e\.g\. (.+)$/.exec(ref.placeholder || "");
    if (own && entries.some(function (e) { return e && String(e.st).toLowerCase() === own[1].toLowerCase(); })) return own[1];
    return labels[1] || labels[0] || null;
  }

  // Called by the reader for every rendered work.
  __qxReaderUtil.resetFindBar = function (text) {
    var hasRefs = typeof hasStephanusMarkers === "function" && hasStephanusMarkers(text);
    if (hasRefs && text.reference) {
      var example = exampleLabel(text, text.reference);
      if (example) text.reference.placeholder = "e.g. " + example;
    }
    show($("mode-stephanus"), hasRefs);
    var wanted = hasRefs ? "stephanus" : "text";
    if (searchMode !== wanted) {
      searchMode = wanted;
      setModeButtons(wanted);
      showQuery(wanted, false);
    }
    var ref = (text && text.reference) || currentReference();
    if (window.Tolvar && typeof Tolvar.applyReferenceLabels === "function") {
      Tolvar.applyReferenceLabels(ref);
    } else {
      var tip = "Jump to " + (ref.label || "reference");
      if ($("mode-stephanus")) $("mode-stephanus").title = tip;
      if ($("search-toggle-btn")) $("search-toggle-btn").title = tip;
    }
    message("");
    updateNavButtons();
  };

  window.toggleStephanusSearch = function () {
    var bar = $("stephanus-search-bar");
    if (!bar) return;
    var toggle = $("search-toggle-btn");
    if (bar.style.display === "none" || !bar.style.display) {
      bar.style.display = "flex";
      if (toggle) toggle.classList.add("active");
      // The field takes the focus a moment later, unless the reader has moved it meanwhile or closed the bar again:
      // a late focus must not take the keys back from where the reader has gone.
      var from = document.activeElement;
      setTimeout(function () {
        var input = $("stephanus-input");
        if (input && !input.hidden && bar.style.display === "flex" && document.activeElement === from) input.focus();
      }, 50);
    } else {
      bar.style.display = "none";
      if (toggle) toggle.classList.remove("active");
      message("");
      clearTextMatches();
    }
  };

  window.performSearch = function () {
    if (searchMode === "text") performTextSearch();
    else if (searchMode === "stephanus") jumpToStephanus();
  };

  window.jumpToStephanus = function () {
    var input = $("stephanus-input");
    var work = window.currentDialogue || window.__qxCurrent;
    var text = work && window.TEXTS ? TEXTS[work.key] : null;
    if (!(typeof hasStephanusMarkers === "function" && hasStephanusMarkers(text))) {
      // A work without references can only be searched for words: the query goes to the find.
      var query = input ? input.value : "";
      setSearchMode("text");
      if (input) input.value = query;
      performTextSearch();
      return;
    }
    var q = input ? input.value.trim().toLowerCase() : "";
    var ref = currentReference();
    if (!q) {
      var example = /^e\.g\. (.+)$/.exec(ref.placeholder || "");
      message("Enter a " + String(ref.label || "reference").toLowerCase() + (example ? " like " + example[1] : ""));
      return;
    }
    var col = area();
    var markers = col ? col.querySelectorAll("[data-st]") : [];
    if (!markers.length) { message("No references in this text"); return; }
    var target = null, prefix = null;
    for (var i = 0; i < markers.length; i++) {
      var v = (markers[i].getAttribute("data-st") || "").toLowerCase();
      if (v === q) { target = markers[i]; break; }
      if (!prefix && v.indexOf(q) === 0) prefix = markers[i];
    }
    target = target || prefix;
    if (!target) { message("Not found in this text"); return; }
    __qxJumpTo(target, col, 60);
    message("→ " + target.getAttribute("data-st"));
    var lit = target.closest(".section-header-block") || target;
    lit.classList.add("st-highlight");
    setTimeout(function () { lit.classList.remove("st-highlight"); }, 1800);
  };

  window.stephanusInputChanged = function () {
    message("");
    if (searchMode === "text" && textMatches.length) {
      clearTextMatches();
      updateNavButtons();
    }
  };

  window.stephanusKeyDown = function (e) {
    if (e.key === "Enter") {
      e.preventDefault();
      if (searchMode === "text" && textMatches.length) navMatch(e.shiftKey ? -1 : 1);
      else performSearch();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      toggleStephanusSearch();
    }
  };

  function wire() {
    var bind = function (id, ev, fn) { var el = $(id); if (el) el.addEventListener(ev, fn); };
    bind("mode-stephanus", "click", function () { setSearchMode("stephanus"); });
    bind("mode-text", "click", function () { setSearchMode("text"); });
    bind("mode-sections", "click", function () { setSearchMode("sections"); });
    bind("search-action-btn", "click", function () { performSearch(); });
    bind("prev-match-btn", "click", function () { navMatch(-1); });
    bind("next-match-btn", "click", function () { navMatch(1); });
    bind("stephanus-input", "input", function () { stephanusInputChanged(); });
    bind("stephanus-input", "keydown", function (e) { stephanusKeyDown(e); });
    // The desktop contents sidebar shows only while the bar is open, whoever opened it.
    var bar = $("stephanus-search-bar");
    if (bar && typeof MutationObserver === "function") {
      var sync = function () { document.documentElement.classList.toggle("qx-toc-on", bar.style.display === "flex"); };
      new MutationObserver(sync).observe(bar, { attributes: true, attributeFilter: ["style"] });
      sync();
    }
  }
  wire();
})();
