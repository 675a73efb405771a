// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue index QX_CATALOG, built as soon as this runs from the manifest and author-section blocks above it,
// so modules that run before the boot step can already use it.
(function () {
  function readBlock(id, fallback) {
    var el = document.getElementById(id);
    var text = el ? el.textContent.trim() : '';
    if (!text) return fallback;
    try {
      var value = JSON.parse(text);
      return value && typeof value === 'object' ? value : fallback;
    } catch (e) {
      console.warn('[qx]', 'data block ' + id + ' unreadable', e);
      return fallback;
    }
  }

  var manifest = readBlock('tolvar-manifest', { books: [] });
  var authorsBlock = readBlock('qx-authors', { sections: [] });
  var books = Array.isArray(manifest.books) ? manifest.books : [];
  var sections = Array.isArray(authorsBlock.sections) ? authorsBlock.sections : [];

  var sectionByAuthor = Object.create(null);
  var authorsBySection = Object.create(null);
  var rankByAuthor = Object.create(null);
  var running = 0;
  sections.forEach(function (section) {
    var list = Array.isArray(section.authors) ? section.authors : [];
    if (!(section.name in authorsBySection)) authorsBySection[section.name] = list.slice();
    list.forEach(function (author) {
      if (!(author in sectionByAuthor)) sectionByAuthor[author] = section.name;
      if (!(author in rankByAuthor)) rankByAuthor[author] = running;
      running++;
    });
  });

  var catalog = {
    books: books,
    byKey: {},
    sections: sections,
    sectionOrder: sections.map(function (s) { return s.name; }),
    sectionOf: function (author) { return sectionByAuthor[author] || 'Other'; },
    authorsOf: function (section) { return (authorsBySection[section] || []).slice(); },
    rank: function (author) { return author in rankByAuthor ? rankByAuthor[author] : 999; },
    omni: [],
    forms: {},
    pdf: {},
    blurbs: {},
    titles: {}
  };

  books.forEach(function (book) {
    var meta = book && book.meta;
    if (!meta || !meta.key) return;
    var text = book.text || {};
    var key = meta.key;
    catalog.byKey[key] = book;
    if (!meta.hidden) {
      catalog.omni.push({
        t: String(meta.en || '').replace(/\s*[\u2070\u00b9\u00b2\u00b3\u2074-\u2079]+$/, ''),
        a: meta.author,
        k: key,
        tr: text.translator || ''
      });
    }
    if (meta.form) catalog.forms[key] = meta.form;
    if (meta.pdf) catalog.pdf[key] = meta.pdf;
    if (meta.blurb) catalog.blurbs[key] = meta.blurb;
    catalog.titles[key] = text.title || meta.en;
  });

  window.QX_CATALOG = catalog;
  Object.keys(catalog.blurbs).forEach(function (key) {
    BOOK_DESCRIPTIONS[key] = catalog.blurbs[key];
  });
})();
