// SPDX-License-Identifier: GPL-3.0-or-later
/* The highlights and notes of every work as the notebook and the exports read them: {key, map} for each work the
   annotation store knows (its cache holds changes that storage refused); none without that store. */
(function () {
  __qxStudyUtil.annMaps = function () {
    var ann = window.__qxAnn;
    if (!ann || typeof ann.workKeys !== "function" || typeof ann.read !== "function") return [];
    return ann.workKeys().map(function (key) { return { key: key, map: ann.read(key) }; });
  };
})();
