// SPDX-License-Identifier: GPL-3.0-or-later
// Covers: each work's cover picture, chosen by work, then by author portrait, then a cover drawn from the author's
// name; coverClass gives cards a shared class per picture so large images are not repeated in every element.
window.WORK_COVERS = {};
window.BUSTS_BY_AUTHOR = {};
window.BUST_URI = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="420" viewBox="0 0 300 420">' +
  '<rect width="300" height="420" fill="#3a342a"/>' +
  '<rect x="14" y="14" width="272" height="392" fill="none" stroke="#cdb87a" stroke-width="2" opacity="0.6"/>' +
  '<g fill="#e7d9ae" opacity="0.85"><circle cx="150" cy="170" r="52"/>' +
  '<path d="M64 330c6-62 44-96 86-96s80 34 86 96z"/><rect x="96" y="330" width="108" height="18" rx="3"/></g></svg>');

(function () {
  var nameCovers = Object.create(null);

  // The big letters of a name cover, which must read at the grid's 50 px: the initials of the
  // first name and the surname ("Michael Wigglesworth" MW, "J. Hector St. John de Crèvecœur" JC,
  // "W. E. B. Du Bois" WD), every name of a group ("Hamilton, Madison & Jay" HMJ), the people's
  // name alone ("The Iroquois" I); a parenthesised other name is left out.
  function nameInitials(name) {
    var bare = String(name).replace(/\([^)]*\)/g, ' ');
    var words = bare.split(/[\s,]+/).map(function (w) { return w.replace(/^[^\p{L}]+/u, ''); })
      .filter(function (w) { return /^\p{Lu}/u.test(w); });
    if (words.length > 1 && words[0] === 'The') words.shift();
    var first = function (w) { return Array.from(w)[0].toUpperCase(); };
    if (!words.length) return first(String(name).trim());
    if (/[&,]/.test(bare)) return words.slice(0, 3).map(first).join('');
    if (words.length === 1) return first(words[0]);
    var last = words.length - 1;
    if (/^(?:Du|De|Van|Von|Le|La|Mac)$/.test(words[last - 1]) && last - 1 > 0) last--;
    return first(words[0]) + first(words[last]);
  }

  // The whole name under the initials, in lines that fit the frame: up to three lines of 24 px type, else smaller
  // type in up to four. A capital with its letter spacing is taken as 0.74 em plus a sixth of the size.
  function nameLines(name) {
    var words = name.split(/\s+/).map(function (w) { return w.toUpperCase(); }).filter(Boolean);
    var fit = null;
    [[24, 3], [20, 3], [17, 4], [15, 4]].some(function (step) {
      var size = step[0], max = Math.floor(244 / (0.74 * size + size / 6)), lines = [];
      words.forEach(function (w) {
        var last = lines[lines.length - 1];
        if (last !== undefined && last.length + 1 + w.length <= max) lines[lines.length - 1] = last + ' ' + w;
        else lines.push(w);
      });
      fit = { size: size, lines: lines };
      return lines.length <= step[1] && lines.every(function (l) { return Array.from(l).length <= max; });
    });
    return fit;
  }

  // One set of initials for a name wherever it shows: the name cover's, and the home's name coins.
  window.qxNameInitials = nameInitials;

  window.qxNameCover = function (author) {
    var name = String(author === null || author === undefined ? '' : author).trim();
    if (!name) return null;
    if (nameCovers[name]) return nameCovers[name];
    try {
      var xml = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };
      var initials = nameInitials(name);
      var size = [150, 150, 128, 100][Array.from(initials).length] || 100;
      initials = initials.replace(/[&<>]/g, function (c) { return xml[c]; });
      var fit = nameLines(name);
      var svg = '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="420" viewBox="0 0 300 420">' +
        '<rect width="300" height="420" fill="#3a342a"/>' +
        '<rect x="14" y="14" width="272" height="392" fill="none" stroke="#cdb87a" stroke-width="2" opacity="0.6"/>' +
        '<text x="150" y="208" text-anchor="middle" font-family="Georgia,serif" font-size="' + size + '"' +
        ' fill="#e7d9ae" opacity="0.92">' + initials + '</text>';
      fit.lines.forEach(function (line, i) {
        svg += '<text x="150" y="' + (276 + Math.round(1.25 * fit.size) * i) + '" text-anchor="middle" font-family="Georgia,serif"' +
          ' font-size="' + fit.size + '" letter-spacing="' + Math.round(fit.size / 6) + '" fill="#e7d9ae">' +
          line.replace(/[&<>]/g, function (c) { return xml[c]; }) + '</text>';
      });
      svg += '</svg>';
      var uri = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
      nameCovers[name] = uri;
      return uri;
    } catch (e) {
      return null;
    }
  };

  window.coverURI = function (work) {
    work = work || {};
    if (work.key && Object.prototype.hasOwnProperty.call(WORK_COVERS, work.key)) return WORK_COVERS[work.key];
    var author = work.author || (window.Tolvar && Tolvar.config && Tolvar.config.defaultAuthor) || '';
    if (author && Object.prototype.hasOwnProperty.call(BUSTS_BY_AUTHOR, author)) return BUSTS_BY_AUTHOR[author];
    return qxNameCover(author) || BUST_URI;
  };

  var classes = { byImage: Object.create(null), count: 0, style: null };

  window.coverClass = function (work) {
    var image = coverURI(work);
    var known = classes.byImage[image];
    if (known) return known;
    var name = 'qxc' + classes.count++;
    classes.byImage[image] = name;
    var style = classes.style;
    if (!style) {
      style = document.createElement('style');
      style.id = 'qx-cover-rules';
      document.head.appendChild(style);
      classes.style = style;
    }
    var rule = '.' + name + '{background-image:url("' +
      String(image).replace(/[\\"]/g, '\\$&').replace(/[\r\n]/g, '') + '")}';
    try {
      style.sheet.insertRule(rule, style.sheet.cssRules.length);
    } catch (e) {
      style.appendChild(document.createTextNode(rule));
    }
    return name;
  };
})();
