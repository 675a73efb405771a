// SPDX-License-Identifier: GPL-3.0-or-later
/* A work as an EPUB 3 file, made from its text record as the book file gave it: a title page, a navigation
   document from the headers, the text split at every header into XHTML files, the footnotes as EPUB footnotes
   linked both ways, and the pictures as JPEG (WebP is no core media type). The document carries this module as
   text and reader/epub-download.js runs it, after the ZIP library (vendor/fflate.js), on the first download.
   __qxEpub.make(work, text) answers the file's bytes; __qxEpub.store(files) puts files by name into one ZIP. */
(function () {
  var COLLECTION = "Calimere Fennick";
  // The date every file gives as its last change, so that a work's EPUB is the same file each time it is made.
  var MODIFIED = "2026-01-01T00:00:00Z";
  var FIXED_TIME = new Date("2026-01-01T00:00:00Z");
  var SUPERSCRIPT = "⁰¹²³⁴⁵⁶⁷⁸⁹";
  var LANGUAGES = { eng: "en", en: "en", spa: "es", es: "es", lat: "la", la: "la", grc: "grc", greek: "grc" };
  var XML_ENTITY = /^&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);/;

  function esc(value) {
    return String(value == null ? "" : value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
      .replace(/"/g, "&quot;");
  }

  // Text between tags, with the character references XML knows kept and any other "&" written out.
  function textPart(text) {
    return text.replace(/&/g, function (amp, at) {
      return XML_ENTITY.test(text.slice(at)) ? "&" : "&amp;";
    }).replace(/>/g, "&gt;");
  }

  function attr(tag, name) {
    var m = new RegExp("\\s" + name + '="([^"]*)"').exec(tag);
    return m ? m[1] : "";
  }

  function decode(text) {
    return text.replace(/&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);/g, function (all, name) {
      var named = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" }[name];
      if (named) return named;
      return String.fromCodePoint(name[1] === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
    });
  }

  /* The entries' markup is italics, line breaks and pictures; each becomes its XHTML form and any other tag is
     written as the text it is. `noteRef(digits)` gives the link of a run of superscript digits, or null. */
  function xhtml(html, book, noteRef) {
    return String(html || "").split(/(<[^>]*>)/).map(function (part, i) {
      if (i % 2 === 0) {
        var body = textPart(part);
        return noteRef ? body.replace(/[⁰¹²³⁴⁵⁶⁷⁸⁹]+/g, function (run) {
          var digits = "";
          for (var k = 0; k < run.length; k++) digits += SUPERSCRIPT.indexOf(run[k]);
          return noteRef(digits, run) || run;
        }) : body;
      }
      var tag = part.toLowerCase();
      if (tag === "<i>" || tag === "</i>" || tag === "<b>" || tag === "</b>") return tag;
      if (/^<br\s*\/?>$/.test(tag)) return "<br/>";
      if (/^<img\s/.test(tag)) return picture(part, book);
      return esc(part);
    }).join("");
  }

  function picture(tag, book, alt) {
    var src = decode(attr(tag, "src"));
    if (!src) return "";
    var name = book.pictures[src];
    if (!name) {
      name = "images/picture-" + (Object.keys(book.pictures).length + 1) + ".jpg";
      book.pictures[src] = name;
    }
    var width = Number(attr(tag, "width")), height = Number(attr(tag, "height"));
    return '<img src="' + name + '" alt="' + esc(alt == null ? decode(attr(tag, "alt")) : alt) + '"' +
      (width > 0 && height > 0 ? ' width="' + width + '" height="' + height + '"' : "") + "/>";
  }

  function plain(html) {
    return decode(String(html || "").replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "")).replace(/\s+/g, " ").trim();
  }

  // The library's document carries this file as text, where a page's own closing tags would read as the document's
  // to anything that looks for them there (the tests' rewrites of the document do): they are written in parts.
  function close(name) { return "<" + "/" + name + ">"; }

  function page(title, lang, body) {
    return '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n' +
      '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="' + lang +
      '" xml:lang="' + lang + '">\n<head>\n<meta charset="utf-8"/>\n<title>' + esc(title) + "</title>\n" +
      '<link rel="stylesheet" type="text/css" href="style.css"/>\n' + close("head") + "\n<body>\n" + body + "\n" +
      close("body") + "\n" + close("html") + "\n";
  }

  var STYLE = [
    "body { font-family: serif; line-height: 1.45; margin: 0 5%; }",
    "h1, h2 { text-align: center; font-weight: normal; margin: 2em 0 1em; page-break-after: avoid; }",
    "h1 { font-size: 1.8em; } h2 { font-size: 1.3em; }",
    "p { margin: 0; text-indent: 1.3em; text-align: justify; }",
    "p.first, h2 + p { text-indent: 0; }",
    "p.lines { text-indent: 0; text-align: left; margin: 0.8em 0 0.8em 1.5em; }",
    "p.dedication, p.epigraph { text-indent: 0; text-align: center; font-style: italic; margin: 1.5em 0; }",
    "figure { margin: 1.5em 0; text-align: center; page-break-inside: avoid; }",
    "figure img { max-width: 100%; height: auto; }",
    "figcaption { font-style: italic; font-size: 0.9em; margin-top: 0.4em; }",
    ".title-page { text-align: center; margin-top: 20%; }",
    ".title-page .author { font-size: 1.2em; margin: 1em 0; }",
    ".title-page .edition { font-style: italic; }",
    ".title-page .collection { margin-top: 4em; font-variant: small-caps; letter-spacing: 0.05em; }",
    "a.noteref { text-decoration: none; }",
    "aside { margin: 0.6em 0; }",
    "aside p { text-indent: 0; }"
  ].join("\n") + "\n";

  function pictureOnly(html) {
    return /<img\s/i.test(html) && !String(html).replace(/<img\s[^>]*>/gi, "").replace(/<br\s*\/?>/gi, "").trim();
  }

  // One block of the text: a header, a figure, lines kept as they break, or a paragraph.
  function block(entry, book, noteRef) {
    var t = entry.t || "";
    if (entry.sp === "HDR") return null;
    if (!t) return "";
    if (pictureOnly(t)) {
      // The caption is the picture's text; the picture itself then has none of its own, so it is not read twice.
      var tag = t.match(/<img\s[^>]*>/i)[0];
      var caption = decode(attr(tag, "alt")).trim();
      return "<figure>" + picture(tag, book, caption ? "" : null) +
        (caption ? "<figcaption>" + esc(caption) + "</figcaption>" : "") + "</figure>";
    }
    var cls = t.indexOf("<br") >= 0 ? "lines" : (entry.kind === "dedication" || entry.kind === "epigraph" ? entry.kind : "");
    var speaker = entry.sp && entry.sp !== "N" && typeof getSpeakerName === "function" ? "<b>" + esc(getSpeakerName(entry.sp)) + ":</b> " : "";
    return "<p" + (cls ? ' class="' + cls + '"' : "") + ">" + speaker + xhtml(t, book, noteRef) + "</p>";
  }

  function fileName(n) { return "text-" + String(n).padStart(3, "0") + ".xhtml"; }

  // The text cut into files, a new one at every header that follows some text; each note reference linked.
  function chapters(text, book) {
    var notes = text.footnotes || [];
    var byNumber = {};
    notes.forEach(function (note, i) {
      var n = String(note.n);
      if (!Object.prototype.hasOwnProperty.call(byNumber, n)) byNumber[n] = i;
    });
    var files = [], current = null, headers = [];
    var refs = notes.map(function () { return []; });
    function open(title) {
      current = { name: fileName(files.length + 1), title: title, parts: [] };
      files.push(current);
    }
    function noteRef(digits, run) {
      if (!Object.prototype.hasOwnProperty.call(byNumber, digits)) return null;
      var i = byNumber[digits], id = "ref-" + (i + 1) + (refs[i].length ? "-" + (refs[i].length + 1) : "");
      refs[i].push({ file: current.name, id: id });
      return '<a class="noteref" epub:type="noteref" id="' + id + '" href="notes.xhtml#note-' + (i + 1) + '">' + run + "</a>";
    }
    (text.entries || []).forEach(function (entry) {
      if (!entry) return;
      if (entry.sp === "HDR") {
        var label = plain(entry.t);
        if (!current || current.parts.length) open(label || text.title);
        if (!label) return;
        var id = "h-" + (headers.length + 1);
        headers.push({ file: current.name, id: id, label: label });
        current.parts.push('<h2 id="' + id + '">' + xhtml(entry.t, book, noteRef).replace(/<br\/>/g, " ") + "</h2>");
        return;
      }
      if (!current) open(text.title);
      var html = block(entry, book, noteRef);
      if (html) current.parts.push(html);
    });
    if (!files.length) open(text.title);
    return { files: files, headers: headers, refs: refs };
  }

  function titlePage(work, text, lang) {
    var edition = __qxReaderUtil.editionLine(text.translator);
    return page(text.title, lang, '<section class="title-page" epub:type="titlepage">\n<h1>' + esc(text.title) + "</h1>\n" +
      (work.author ? '<p class="author">' + esc(work.author) + "</p>\n" : "") +
      (edition ? '<p class="edition">' + esc(edition) + "</p>\n" : "") +
      '<p class="collection">' + esc(COLLECTION) + "</p>\n</section>");
  }

  function notesPage(text, refs, lang) {
    var notes = text.footnotes || [];
    return page("Notes", lang, '<section epub:type="footnotes">\n<h2>Notes</h2>\n' + notes.map(function (note, i) {
      var back = refs[i][0];
      var number = esc(note.n) + ".";
      return '<aside epub:type="footnote" id="note-' + (i + 1) + '"><p>' +
        (back ? '<a href="' + back.file + "#" + back.id + '">' + number + "</a>" : number) + " " +
        xhtml(note.t, { pictures: {} }, null) + "</p></aside>";
    }).join("\n") + "\n</section>");
  }

  function navPage(text, cut, hasNotes, lang) {
    var items = ['<li><a href="title.xhtml">' + esc(text.title) + "</a></li>"];
    if (!cut.headers.length) items.push('<li><a href="' + cut.files[0].name + '">Text</a></li>');
    cut.headers.forEach(function (h) { items.push('<li><a href="' + h.file + "#" + h.id + '">' + esc(h.label) + "</a></li>"); });
    if (hasNotes) items.push('<li><a href="notes.xhtml">Notes</a></li>');
    return page("Contents", lang, '<nav epub:type="toc" id="toc">\n<h2>Contents</h2>\n<ol>\n' + items.join("\n") +
      "\n</ol>\n</nav>\n" + '<nav epub:type="landmarks" hidden="hidden">\n<ol>\n' +
      '<li><a epub:type="titlepage" href="title.xhtml">Title page</a></li>\n' +
      '<li><a epub:type="bodymatter" href="' + cut.files[0].name + '">Text</a></li>\n</ol>\n</nav>');
  }

  function packageDocument(work, text, lang, cut, pictures, hasNotes) {
    var items = [
      '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
      '<item id="style" href="style.css" media-type="text/css"/>',
      '<item id="title" href="title.xhtml" media-type="application/xhtml+xml"/>'
    ];
    var spine = ['<itemref idref="title"/>'];
    cut.files.forEach(function (f, i) {
      items.push('<item id="text-' + (i + 1) + '" href="' + f.name + '" media-type="application/xhtml+xml"/>');
      spine.push('<itemref idref="text-' + (i + 1) + '"/>');
    });
    if (hasNotes) {
      items.push('<item id="notes" href="notes.xhtml" media-type="application/xhtml+xml"/>');
      spine.push('<itemref idref="notes"/>');
    }
    pictures.forEach(function (name, i) {
      items.push('<item id="picture-' + (i + 1) + '" href="' + name + '" media-type="image/jpeg"/>');
    });
    var edition = __qxReaderUtil.editionLine(text.translator);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
      '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid" xml:lang="' + lang + '">\n' +
      '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">\n' +
      '<dc:identifier id="uid">urn:calimere-fennick:' + esc(work.key) + "</dc:identifier>\n" +
      "<dc:title>" + esc(text.title) + "</dc:title>\n" +
      (work.author ? "<dc:creator>" + esc(work.author) + "</dc:creator>\n" : "") +
      "<dc:language>" + lang + "</dc:language>\n" +
      (edition ? "<dc:source>" + esc(edition) + "</dc:source>\n" : "") +
      "<dc:publisher>" + esc(COLLECTION) + "</dc:publisher>\n" +
      '<meta property="dcterms:modified">' + MODIFIED + "</meta>\n</metadata>\n" +
      "<manifest>\n" + items.join("\n") + "\n</manifest>\n<spine>\n" + spine.join("\n") + "\n</spine>\n</package>\n";
  }

  var CONTAINER = '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">\n<rootfiles>\n' +
    '<rootfile full-path="EPUB/package.opf" media-type="application/oebps-package+xml"/>\n</rootfiles>\n</container>\n';

  // A picture of the tree as JPEG bytes, on white where the picture is transparent.
  function jpeg(src) {
    return fetch(src).then(function (answer) {
      if (!answer.ok) throw new Error("picture " + src + " answered " + answer.status);
      return answer.blob();
    }).then(function (blob) { return createImageBitmap(blob); }).then(function (bitmap) {
      var canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      var g = canvas.getContext("2d");
      g.fillStyle = "#fff";
      g.fillRect(0, 0, canvas.width, canvas.height);
      g.drawImage(bitmap, 0, 0);
      bitmap.close();
      return new Promise(function (resolve, reject) {
        canvas.toBlob(function (out) { if (out) resolve(out); else reject(new Error("picture " + src + " not converted")); }, "image/jpeg", 0.8);
      });
    }).then(function (out) { return out.arrayBuffer(); }).then(function (buffer) { return new Uint8Array(buffer); });
  }

  // Every picture converted, a few at a time.
  function convertAll(sources) {
    var out = new Array(sources.length), next = 0;
    function worker() {
      if (next >= sources.length) return Promise.resolve();
      var i = next++;
      return jpeg(sources[i]).then(function (bytes) { out[i] = bytes; return worker(); });
    }
    var lanes = [];
    for (var k = 0; k < Math.min(4, sources.length); k++) lanes.push(worker());
    return Promise.all(lanes).then(function () { return out; });
  }

  function make(work, text) {
    var lang = LANGUAGES[String(text.lang || "en").toLowerCase()] || "en";
    var book = { pictures: {} };
    var cut = chapters(text, book);
    var hasNotes = (text.footnotes || []).length > 0;
    var sources = Object.keys(book.pictures);
    var names = sources.map(function (src) { return book.pictures[src]; });
    return convertAll(sources).then(function (pictures) {
      var u8 = fflate.strToU8;
      var files = {};
      files.mimetype = [u8("application/epub+zip"), { level: 0 }];
      files["META-INF/container.xml"] = u8(CONTAINER);
      files["EPUB/package.opf"] = u8(packageDocument(work, text, lang, cut, names, hasNotes));
      files["EPUB/nav.xhtml"] = u8(navPage(text, cut, hasNotes, lang));
      files["EPUB/style.css"] = u8(STYLE);
      files["EPUB/title.xhtml"] = u8(titlePage(work, text, lang));
      cut.files.forEach(function (f) { files["EPUB/" + f.name] = u8(page(f.title, lang, f.parts.join("\n"))); });
      if (hasNotes) files["EPUB/notes.xhtml"] = u8(notesPage(text, cut.refs, lang));
      names.forEach(function (name, i) { files["EPUB/" + name] = [pictures[i], { level: 0 }]; });
      return fflate.zipSync(files, { level: 6, mtime: FIXED_TIME });
    });
  }

  // Files already compressed (EPUBs, by name) stored in one ZIP, as the whole library's download holds them.
  function store(files) {
    var entries = {};
    Object.keys(files).forEach(function (name) { entries[name] = [files[name], { level: 0 }]; });
    return fflate.zipSync(entries, { mtime: FIXED_TIME });
  }

  window.__qxEpub = { make: make, store: store };
})();
