// The document arrives with the home grid drawn for a new reader. A reader with favourites also has their row above
// it, drawn at start: until then that grid is held out of sight, so that it does not appear and then move down.
(function () {
  var favourites = null;
  try {
    favourites = JSON.parse(window.localStorage.getItem("qx-favs") || "null");
  } catch (e) {
    favourites = null;
  }
  if (Array.isArray(favourites) && favourites.length) document.documentElement.classList.add("qx-grid-hold");
})();
