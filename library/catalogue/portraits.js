// SPDX-License-Identifier: GPL-3.0-or-later
// Author portraits from the portraits data block (author name -> picture file) become cover images. The pictures
// are files of the packed tree (content/portraits/ served as portraits/), fetched as the medals are drawn.
(function () {
  var PORTRAIT_BASE = 'portraits/';
  var el = document.getElementById('qx-portraits');
  var text = el ? el.textContent.trim() : '';
  if (!text) return;
  try {
    var table = JSON.parse(text);
    if (table && typeof table.portraits === 'object') table = table.portraits;
    Object.keys(table || {}).forEach(function (author) {
      if (author.charAt(0) !== '_' && typeof table[author] === 'string') BUSTS_BY_AUTHOR[author] = PORTRAIT_BASE + table[author];
    });
  } catch (e) {
    console.warn('[qx]', 'portraits unreadable', e);
  }
})();
