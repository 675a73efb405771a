// SPDX-License-Identifier: GPL-3.0-or-later
/* The notebook's reckoning, without the page: items built from the bookmark store and the annotation maps,
   their counts, labels, filtering and search, the two orders, label colours and highlight tints, relative times,
   and the Markdown of an exported selection. Published as __qxNbCore. */
(function (root) {
  var LABEL_COLOURS = ["#a5442f", "#2f6f8f", "#5b7a2e", "#7b4f9d", "#b07a12", "#2f7d6d", "#9a3c6a", "#4a5aa8"];
  var TINTS = { gold: "#f0c75e", green: "#9fd39a", blue: "#9cc4ef", pink: "#e7a6c9", y: "#f0c75e", yellow: "#f0c75e" };
  var MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  var FALLBACK_COLOUR = "#8a6d3b";

  function str(v) { return typeof v === "string" ? v : ""; }
  function isObject(v) { return !!v && typeof v === "object" && !Array.isArray(v); }
  function byLocale(a, b) { return String(a).localeCompare(String(b)); }

  function labelColour(label) {
    var h = 0;
    for (var i = 0; i < label.length; i++) h = (h * 31 + label.charCodeAt(i)) >>> 0;
    return LABEL_COLOURS[h % 8];
  }

  function tint(colour) {
    if (typeof colour === "string" && colour.charAt(0) === "#") return colour;
    return (typeof colour === "string" && TINTS[colour]) || TINTS.gold;
  }

  function relTime(ts, now) {
    if (!ts) return "";
    var s = (now - ts) / 1000;
    if (s < 60) return "just now";
    if (s < 3600) return Math.round(s / 60) + " min ago";
    if (s < 86400) return Math.round(s / 3600) + " h ago";
    var days = Math.round(s / 86400);
    if (days === 1) return "yesterday";
    if (days < 7) return days + " days ago";
    var d = new Date(ts);
    return MONTHS[d.getMonth()] + " " + d.getDate() + (d.getFullYear() !== new Date(now).getFullYear() ? ", " + d.getFullYear() : "");
  }

  // A snippet taken from the title page (the work's title or its "Trans." line) says nothing about the place.
  function bookmarkText(bm, title) {
    var text = str(bm.text) || str(bm.snippet);
    if (!bm.st && text && (text.indexOf(title) === 0 || /^[\s\-–—]*Trans/.test(text))) return "";
    return text;
  }

  function bookmarkItem(key, bm, info) {
    var hasEi = typeof bm.ei === "number" && isFinite(bm.ei);
    var scrollTop = typeof bm.scrollTop === "number" ? bm.scrollTop : 0;
    return {
      type: "bm", key: key, id: str(bm.id),
      position: hasEi ? bm.ei : scrollTop / 1000,
      ei: hasEi ? bm.ei : null, scrollTop: scrollTop,
      hasHl: false, st: bm.st || null, at: str(bm.at) || null,
      text: bookmarkText(bm, info.title),
      quotes: [], c: null,
      note: str(bm.note),
      labels: Array.isArray(bm.labels) ? bm.labels.filter(function (l) { return typeof l === "string" && l; }) : [],
      ts: typeof bm.ts === "number" ? bm.ts : 0,
      title: str(bm.title) || info.title, author: info.author,
      color: info.color || str(bm.color) || FALLBACK_COLOUR
    };
  }

  function quotesOf(rec) {
    return (Array.isArray(rec.hs) ? rec.hs : []).map(function (h) {
      if (Array.isArray(h)) return { text: str(h[0]), colour: h[1] };
      return typeof h === "string" ? { text: h, colour: rec.c } : null;
    }).filter(function (q) { return q && q.text; });
  }

  function annotationItem(key, idx, rec, info) {
    var hasHl = (Array.isArray(rec.ranges) && rec.ranges.length > 0) || !!rec.c;
    var note = str(rec.note);
    if (!hasHl && !note) return null;
    var quotes = quotesOf(rec);
    return {
      type: note ? "note" : "hl", key: key, id: "a" + idx,
      position: Number(idx), ei: null, scrollTop: 0,
      hasHl: hasHl, st: rec.st || null, at: str(rec.at) || null,
      text: str(rec.snip),
      quotes: quotes, c: rec.c || (quotes[0] && quotes[0].colour) || "y",
      note: note, labels: [],
      ts: typeof rec.ts === "number" ? rec.ts : 0,
      title: info.title, author: info.author,
      color: info.color || FALLBACK_COLOUR
    };
  }

  // Every item: bookmarks in store order, then annotations by map and record order.
  // workInfo(key) gives {title, author, color} of a work (a work it cannot resolve still gets its key as title).
  function buildItems(bookmarks, annMaps, workInfo) {
    var items = [];
    Object.keys(isObject(bookmarks) ? bookmarks : {}).forEach(function (key) {
      var info = workInfo(key);
      qxBookmarksOf(key, bookmarks).forEach(function (bm) { items.push(bookmarkItem(key, bm, info)); });
    });
    (annMaps || []).forEach(function (work) {
      if (!isObject(work.map)) return;
      var info = workInfo(work.key);
      Object.keys(work.map).forEach(function (idx) {
        var rec = work.map[idx];
        var item = isObject(rec) && /^\d+$/.test(idx) ? annotationItem(work.key, idx, rec, info) : null;
        if (item) items.push(item);
      });
    });
    return items;
  }

  function counts(items) {
    var c = { all: items.length, bm: 0, hl: 0, note: 0 };
    items.forEach(function (it) {
      if (it.type === "bm") c.bm++;
      else if (it.hasHl) c.hl++;
      if (it.note) c.note++;
    });
    return c;
  }

  function labels(items) {
    var n = {};
    items.forEach(function (it) { it.labels.forEach(function (l) { n[l] = (n[l] || 0) + 1; }); });
    return Object.keys(n).sort(byLocale).map(function (l) { return { label: l, count: n[l], colour: labelColour(l) }; });
  }

  function haystack(it) {
    return [it.title, it.author, it.text, it.note, it.st || "", it.at || ""].concat(it.labels, it.quotes.map(function (q) { return q.text; }))
      .join(" ").toLowerCase();
  }

  // view: {f: "all"|"bm"|"hl"|"note", label, q}
  function filter(items, view) {
    var words = String(view.q || "").toLowerCase().split(/\s+/).filter(Boolean);
    return items.filter(function (it) {
      if (view.f === "bm" && it.type !== "bm") return false;
      if (view.f === "hl" && (it.type === "bm" || !it.hasHl)) return false;
      if (view.f === "note" && !it.note) return false;
      if (view.label && (it.type !== "bm" || it.labels.indexOf(view.label) < 0)) return false;
      if (!words.length) return true;
      // Kept on the item, so each keystroke of a search only compares.
      var hay = it.hay || (it.hay = haystack(it));
      return words.every(function (w) { return hay.indexOf(w) >= 0; });
    });
  }

  function byTitleThenPosition(a, b) { return byLocale(a.title, b.title) || a.position - b.position; }

  // Groups to draw: one unnamed group for "recent"; for "work" and "author" one group per work or author.
  function arrange(items, sort) {
    if (sort !== "work" && sort !== "author") {
      return [{ id: "recent", items: items.slice().sort(function (a, b) { return (b.ts - a.ts) || byTitleThenPosition(a, b); }) }];
    }
    var groups = {}, order = [];
    items.forEach(function (it) {
      var name = sort === "work" ? it.key : (it.author || "Other");
      if (!groups[name]) {
        groups[name] = { id: sort + ":" + name, name: sort === "work" ? it.title : name, key: it.key, color: it.color, author: it.author, items: [] };
        order.push(groups[name]);
      }
      groups[name].items.push(it);
    });
    order.sort(function (a, b) { return byLocale(a.name, b.name); });
    order.forEach(function (g) { g.items.sort(byTitleThenPosition); });
    return order;
  }

  function kindOf(it) { return it.type === "bm" ? "Bookmark" : it.type === "note" ? "Note" : "Highlight"; }

  // The exported selection: works as headings with their author, each item with its kind, place and labels,
  // its quotations as a block quote and the note below it.
  function markdown(items, date) {
    var md = root.__qxMarkdown;
    var groups = [], byKey = {};
    items.forEach(function (it) {
      if (!byKey[it.key]) { byKey[it.key] = []; groups.push(byKey[it.key]); }
      byKey[it.key].push(it);
    });
    groups.sort(function (a, b) { return byLocale(a[0].title, b[0].title); });
    var out = ["# Saved passages", "", "Exported from Calimere Fennick on " + date + ".", ""];
    groups.forEach(function (list) {
      out.push("## " + md.inline(list[0].title) + (list[0].author ? " — " + md.inline(list[0].author) : ""), "");
      list.slice().sort(function (a, b) { return a.position - b.position; }).forEach(function (it) {
        var head = "- **" + kindOf(it) + "**", st = md.lines(it.st || it.at || "", "  ");
        if (st) head += " · " + st;
        if (it.labels.length) {
          head += " · " + it.labels.map(function (l) { return "#" + md.inline(l.replace(/\s+/g, "-")); }).join(" ");
        }
        out.push(head);
        var quotes = it.quotes.length ? it.quotes.map(function (q) { return q.text; }) : it.text ? [it.text] : [];
        quotes.map(function (q) { return md.paragraphs(q, "  > ", "  >"); }).filter(Boolean).forEach(function (q, i) {
          if (i) out.push("  >");
          out.push("  > " + q);
        });
        if (it.note) out.push("", "  " + md.paragraphs(it.note, "  "));
        out.push("");
      });
    });
    return out.join("\n");
  }

  root.__qxNbCore = {
    labelColour: labelColour, tint: tint, relTime: relTime, buildItems: buildItems, counts: counts,
    labels: labels, filter: filter, arrange: arrange, kindOf: kindOf, markdown: markdown
  };
})(typeof globalThis !== "undefined" ? globalThis : this);
