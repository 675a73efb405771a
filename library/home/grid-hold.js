// SPDX-License-Identifier: GPL-3.0-or-later
// The document arrives with the home grid drawn for a new reader. Until the boot step has drawn the home for this
// reader, that grid is held where it could show wrongly: out of sight under a returning reader's favourites row (so
// that it does not appear and then move down) and under an author's page asked for by the address; the whole library
// is held back when the address opens a work, so the grid is neither drawn nor painted under the reader. A click on the
// grid before the boot step is kept and given again once the grid can take it.
(function () {
  var root = document.documentElement;
  var favourites = null;
  try {
    favourites = JSON.parse(window.localStorage.getItem("qx-favs") || "null");
  } catch (e) {
    favourites = null;
  }
  var hash = String(location.hash || "");
  if ((Array.isArray(favourites) && favourites.length) || /^#author\//.test(hash)) root.classList.add("qx-grid-hold");
  if (hash.indexOf("#/read/") === 0) root.classList.add("qx-route-hold");

  window.__qxEarlyClick = null;
  document.addEventListener("click", function (e) {
    if (window.__qxBooted) return;
    var target = e.target && e.target.closest ? e.target.closest("#grid .qx-author-chip, #grid .qx-era-more") : null;
    if (target) window.__qxEarlyClick = target;
  }, true);
})();
