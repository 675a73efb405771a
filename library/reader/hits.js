// SPDX-License-Identifier: GPL-3.0-or-later
/* Marking a search hit inside an entry: text is compared without case or accents, and the
   marks land on the original characters. At most 24 marks in one entry, however often it is marked. */
(function () {
  var MAX_MARKS = 24;

  window.qxFoldMap = function (text) {
    var folded = "";
    var map = [];
    var src = String(text == null ? "" : text);
    for (var i = 0; i < src.length;) {
      var cp = src.codePointAt(i);
      var ch = String.fromCodePoint(cp);
      var parts = ch.normalize("NFD");
      for (var j = 0; j < parts.length; j++) {
        var c = parts.charCodeAt(j);
        if (c >= 0x300 && c <= 0x36f) continue;
        var lower = parts[j].toLowerCase();
        for (var k = 0; k < lower.length; k++) { folded += lower[k]; map.push(i); }
      }
      i += ch.length;
    }
    return { text: folded, map: map };
  };

  function wrap(node, start, end) {
    var mid = node.splitText(start);
    mid.splitText(end - start);
    var mark = document.createElement("mark");
    mark.className = "qx-hit";
    mid.parentNode.insertBefore(mark, mid);
    mark.appendChild(mid);
  }

  // Returns the number of marks the entry holds afterwards.
  window.qxMarkHits = function (root, folded) {
    if (!root || !folded) return 0;
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var nodes = [];
    for (var n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    var made = root.querySelectorAll("mark.qx-hit").length;
    for (var i = 0; i < nodes.length && made < MAX_MARKS; i++) {
      var node = nodes[i];
      if (node.parentNode && node.parentNode.closest && node.parentNode.closest("mark.qx-hit")) continue;
      var fm = qxFoldMap(node.data);
      var ranges = [];
      var from = 0;
      while (made + ranges.length < MAX_MARKS) {
        var at = fm.text.indexOf(folded, from);
        if (at < 0) break;
        var lastSrc = fm.map[at + folded.length - 1];
        var end = at + folded.length >= fm.text.length ? node.data.length
          : lastSrc + String.fromCodePoint(node.data.codePointAt(lastSrc)).length;
        ranges.push([fm.map[at], end]);
        from = at + folded.length;
      }
      for (var r = ranges.length - 1; r >= 0; r--) {
        try { wrap(node, ranges[r][0], ranges[r][1]); made++; } catch (e) { /* an unwrappable range is skipped */ }
      }
    }
    return made;
  };
})();
