/* The highlights and notes of every work as the notebook and the exports read them: the annotation maps stored
   under "qx_ann:" + work key, in storage order, as {key, map}; a map that does not parse is skipped. */
(function () {
  var PREFIX = "qx_ann:";

  window.__qxAnnMaps = function () {
    var out = [];
    __qxStore.keys().forEach(function (storeKey) {
      if (storeKey.indexOf(PREFIX) !== 0) return;
      var map = __qxStore.getJSON(storeKey, null);
      if (map && typeof map === "object" && !Array.isArray(map)) out.push({ key: storeKey.slice(PREFIX.length), map: map });
    });
    return out;
  };
})();
