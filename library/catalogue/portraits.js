// Author portraits from the portraits data block (author name -> picture) become cover images.
(function () {
  var el = document.getElementById('qx-portraits');
  var text = el ? el.textContent.trim() : '';
  if (!text) return;
  try {
    var table = JSON.parse(text);
    if (table && typeof table.portraits === 'object') table = table.portraits;
    Object.keys(table || {}).forEach(function (author) {
      if (author.charAt(0) !== '_' && typeof table[author] === 'string') BUSTS_BY_AUTHOR[author] = table[author];
    });
  } catch (e) {
    console.warn('[qx]', 'portraits unreadable', e);
  }
})();
