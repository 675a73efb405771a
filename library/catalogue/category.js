// SPDX-License-Identifier: GPL-3.0-or-later
// A work's category is its form from the catalogue unless the work names its own.
(function () {
  __qxWrap('getCategory', function (kept) {
    return function (work) {
      if (work && work.cat) return work.cat;
      var key = work && work.key ? String(work.key).toLowerCase() : '';
      var forms = window.QX_CATALOG && QX_CATALOG.forms;
      if (key && forms && Object.prototype.hasOwnProperty.call(forms, key)) return forms[key];
      return kept.apply(this, arguments);
    };
  }, 'catalogue-forms');
})();
