// SPDX-License-Identifier: GPL-3.0-or-later
/* The passage menu (from a passage's mark button) and the highlight menu (from a tap on a word highlight): colour
   swatches and actions in a small pop-up placed next to what it belongs to. */
(function () {
  if (!__qxOnce("__qxStudyMenus")) return;
  var BT = __qxBlockText, ANN = __qxAnn;

  function workKey() { return window.currentDialogue && currentDialogue.key ? currentDialogue.key : null; }

  function closeMenus() {
    document.querySelectorAll(".qx-pop").forEach(function (p) { p.remove(); });
  }

  // Centred on the element, at least 8 px inside the window; 8 px above it, or below when the top would be cut.
  function place(pop, target) {
    var r = target.getBoundingClientRect();
    var w = pop.offsetWidth, h = pop.offsetHeight;
    var left = Math.max(8, Math.min(r.left + r.width / 2 - w / 2, window.innerWidth - w - 8));
    var top = r.top - h - 8;
    if (top < 8) top = r.bottom + 8;
    pop.style.left = Math.round(left) + "px";
    pop.style.top = Math.round(top) + "px";
  }

  // A label whose leading sign ("✎ Note") is drawn as an icon: not every reading face has these signs.
  var ICONS = { "✎": "note", "⧉": "copy", "▣": "card" };
  __qxStudyUtil.glyph = function (label) {
    var frag = document.createDocumentFragment();
    var sign = label.charAt(0);
    if (ICONS[sign]) {
      var g = document.createElement("span");
      g.className = "qx-g qx-g-" + ICONS[sign];
      g.setAttribute("aria-hidden", "true");
      g.textContent = sign;
      frag.appendChild(g);
      label = label.slice(1);
    }
    if (label) frag.appendChild(document.createTextNode(label));
    return frag;
  };

  function button(label, title, cls, action) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = cls;
    b.appendChild(__qxStudyUtil.glyph(label));
    if (title) { b.title = title; b.setAttribute("aria-label", title); }
    b.addEventListener("click", function (e) {
      e.stopPropagation();
      __qxGuard(action);
    });
    return b;
  }

  function swatch(colour, title, action) {
    var b = button("", title, "qx-sw qx-sw-" + colour, action);
    b.setAttribute("data-c", colour);
    return b;
  }

  function open(target, label, rows) {
    closeMenus();
    var pop = document.createElement("div");
    pop.className = "qx-pop";
    pop.setAttribute("role", "dialog");
    pop.setAttribute("aria-label", label);
    rows.forEach(function (row) { pop.appendChild(row); });
    document.body.appendChild(pop);
    place(pop, target);
    var first = pop.querySelector("button");
    if (first) first.focus({ preventScroll: true });
    return pop;
  }

  function row(cls, buttons) {
    var div = document.createElement("div");
    div.className = cls;
    buttons.forEach(function (b) { div.appendChild(b); });
    return div;
  }

  function passageFields(block, key) {
    var place = BT.placeOf(block, key);
    return { st: place.st, at: place.heading, snip: ANN.snipOf(BT.readingText(block)) };
  }

  function done() {
    closeMenus();
    __qxStudyUtil.closeToolbar();
  }

  // Speaker label of a quote from `block`: one distinct label among the selected passages, else the block's own.
  __qxStudyUtil.speakerLabel = function (block) {
    function label(el) {
      var s = el && el.querySelector(".speaker-label");
      return s ? s.textContent.replace(/\s+/g, " ").replace(/[\s:·.—-]+$/, "").trim() : "";
    }
    var sel = window.getSelection && getSelection();
    if (sel && sel.rangeCount && !sel.isCollapsed) {
      var range = sel.getRangeAt(0), found = [];
      document.querySelectorAll("#reader-content .speaker-label").forEach(function (s) {
        if (range.intersectsNode(s)) {
          var l = label(s.parentNode);
          if (l && found.indexOf(l) < 0) found.push(l);
        }
      });
      if (found.length === 1) return found[0];
      if (found.length > 1) return "";
    }
    return label(block);
  };

  function passageQuote(block, action) {
    var key = workKey();
    var quote = BT.readingText(block), place = BT.placeOf(block, key), speaker = __qxStudyUtil.speakerLabel(block);
    done();
    action(quote, place.st, speaker, place.heading);
  }

  __qxStudyUtil.passageMenu = function (block, anchor) {
    var key = workKey();
    var no = BT.numberOf(block, key);
    if (!key || no < 0) return;
    var swatches = ANN.COLOURS.map(function (c) {
      return swatch(c, "Highlight " + c, function () {
        var f = passageFields(block, key);
        ANN.update(key, no, { c: c, st: f.st, snip: f.snip });
        done();
      });
    });
    swatches.push(button("✕", "Remove highlight", "qx-sw qx-sw-x", function () {
      var colour = (ANN.read(key)[String(no)] || {}).c;
      var result = ANN.change(key, no, { c: null });
      done();
      if (ANN.isColour(colour)) __qxStudyUtil.told(result.saved, "Highlight removed", function () { ANN.change(key, no, { c: colour }); }, "Removal of the highlight");
    }));
    open(anchor || block, "Highlight or note this passage", [
      row("qx-swrow", swatches),
      row("qx-actrow", [
        button("✎ Note", "", "qx-act", function () { done(); __qxStudyUtil.noteEditor(block, null); }),
        button("⧉ Copy + cite", "", "qx-act", function () { passageQuote(block, __qxStudyUtil.copyWithCitation); }),
        button("▣ Quote card", "", "qx-act", function () { passageQuote(block, __qxStudyUtil.quoteCard); })
      ])
    ]);
  };

  __qxStudyUtil.highlightMenu = function (block, span, range) {
    var key = workKey();
    var no = BT.numberOf(block, key);
    if (!key || no < 0) return;
    // `edit(ranges)` gives the record's new ranges from its ranges as stored when the button is pressed.
    function save(edit) {
      var result = ANN.change(key, no, function (rec) {
        var ranges = edit(rec.ranges);
        return { ranges: ranges, hs: ranges.length ? ANN.rangeTexts(function (s, e) { return BT.lineSlice(block, s, e); }, ranges) : null, v: ranges.length ? ANN.VERSION : null };
      });
      done();
      return result;
    }
    open(span, "Change this highlight", [
      row("qx-swrow", ANN.COLOURS.map(function (c) {
        return swatch(c, "Highlight " + c, function () {
          save(function (ranges) { return ANN.recolourRange(ranges, range.start, range.end, c); });
        });
      })),
      row("qx-actrow", [button("✕ Remove highlight", "", "qx-act", function () {
        var colour = span.getAttribute("data-rc");
        var result = save(function (ranges) { return ANN.removeRange(ranges, range.start, range.end); });
        if (!ANN.isColour(colour)) return;
        __qxStudyUtil.told(result.saved, "Highlight removed", function () {
          save(function (ranges) { return ANN.cutRanges(ranges, range.start, range.end, colour); });
        }, "Removal of the highlight");
      })])
    ]);
  };

  __qxStudyUtil.closeMenus = closeMenus;
})();
