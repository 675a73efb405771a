/* The highlights and notes of every work as the notebook and the exports read them, as {key, map}: through the
   annotation store when it is installed (its cache holds changes that storage refused), else straight from the
   maps stored under "qx_ann:" + work key; a map that does not parse is skipped. */
(function () {
  var PREFIX = "qx_ann:";

  function isMap(v) { return !!v && typeof v === "object" && !Array.isArray(v); }

  window.__qxAnnMaps = function () {
    var ann = window.__qxAnn;
    if (ann && typeof ann.workKeys === "function" && typeof ann.read === "function") {
      return ann.workKeys().map(function (key) { return { key: key, map: ann.read(key) }; });
    }
    return __qxStore.keys(PREFIX).map(function (storeKey) {
      return { key: storeKey.slice(PREFIX.length), map: __qxStore.getJSON(storeKey, null) };
    }).filter(function (work) { return isMap(work.map); });
  };
})();
