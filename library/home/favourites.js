// SPDX-License-Identifier: GPL-3.0-or-later
/* Favourites: the starred works ("qx-favs", newest first), the "Favorites" row above the
   grid, star buttons and reading ribbons on work cards, and the detail sheet's button. */
(function () {
  if (!__qxOnce("__qxFavs")) return;

  var KEY = "qx-favs";
  var esc = __qxU.esc;

  function list() {
    var v = __qxStore.getJSON(KEY, []);
    return Array.isArray(v) ? v.filter(function (k) { return typeof k === "string"; }) : [];
  }
  function has(key) { return list().indexOf(key) >= 0; }
  function byKey(key) {
    var all = (typeof DIALOGUES !== "undefined" && DIALOGUES) || [];
    for (var i = 0; i < all.length; i++) if (all[i].key === key) return all[i];
    return null;
  }
  function progressHas(key) {
    var p = typeof getProgress === "function" ? getProgress() : {};
    return !!(p && typeof p === "object" && p[key]);
  }

  window.qxToggleFav = function (key) {
    if (!key) return;
    var favs = list();
    var at = favs.indexOf(key);
    if (at >= 0) favs.splice(at, 1); else favs.unshift(key);
    __qxStore.set(KEY, JSON.stringify(favs));
    __qxGuard(renderFavs, "[lib2]");
    __qxGuard(decorateCards, "[lib2]");
    __qxGuard(syncDetailButton, "[lib2]");
  };

  function renderFavs() {
    var browse = document.getElementById("browse-section");
    if (!browse) return;
    var works = list().map(byKey).filter(Boolean);
    var section = document.getElementById("qx-fav-section");
    if (!works.length) {
      if (section) section.style.display = "none";
      return;
    }
    if (!section) {
      section = document.createElement("section");
      section.id = "qx-fav-section";
      section.className = "home-section no-search";
      section.setAttribute("aria-labelledby", "qx-fav-h");
      section.innerHTML = '<h2 class="section-title" id="qx-fav-h">Favorites <span class="qx-fav-star" aria-hidden="true">★</span></h2>' +
        '<div class="section-sub" id="qx-fav-sub"></div><div id="qx-fav-row" class="qx-fav-row"></div>';
      browse.parentNode.insertBefore(section, browse);
      section.querySelector("#qx-fav-row").addEventListener("click", function (e) {
        var card = e.target.closest(".qx-fav-card");
        var w = card && byKey(card.getAttribute("data-key"));
        if (w) openDetail(w);
      });
      section.querySelector("#qx-fav-row").addEventListener("keydown", function (e) {
        if ((e.key === "Enter" || e.key === " ") && e.target.classList.contains("qx-fav-card")) {
          e.preventDefault();
          e.target.click();
        }
      });
    }
    section.style.display = "";
    section.querySelector("#qx-fav-sub").textContent = works.length + " starred work" + (works.length === 1 ? "" : "s");
    section.querySelector("#qx-fav-row").innerHTML = works.map(function (w) {
      var color = w.color || "#445";
      return '<div class="qx-fav-card" role="button" tabindex="0" data-key="' + esc(w.key) + '" style="background:' + esc(color) + '">' +
        '<span class="qx-fav-s" aria-hidden="true">★</span><span class="qx-fav-t">' + esc(w.en) + '</span>' +
        '<span class="qx-fav-a">' + esc(getAuthor(w)) + "</span></div>";
    }).join("");
  }
  __qxHomeUtil.renderFavs = renderFavs;

  function decorateCards() {
    var grid = document.getElementById("grid");
    if (!grid) return;
    grid.querySelectorAll(".card[data-key]").forEach(function (card) {
      var key = card.getAttribute("data-key");
      if (!key) return;
      var star = card.querySelector(".qx-star-btn");
      if (!star) {
        star = document.createElement("button");
        star.type = "button";
        star.className = "qx-star-btn";
        star.addEventListener("click", function (e) {
          e.stopPropagation();
          qxToggleFav(key);
        });
        card.appendChild(star);
      }
      var on = has(key);
      star.classList.toggle("faved", on);
      star.textContent = on ? "★" : "☆";
      star.title = on ? "Remove from favorites" : "Add to favorites";
      star.setAttribute("aria-label", star.title);
      var ribbon = card.querySelector(".qx-reading-ribbon");
      if (progressHas(key)) {
        if (!ribbon) {
          ribbon = document.createElement("span");
          ribbon.className = "qx-reading-ribbon";
          ribbon.textContent = "In progress";
          card.appendChild(ribbon);
        }
      } else if (ribbon) ribbon.remove();
    });
  }

  function syncDetailButton() {
    var btn = document.getElementById("qx-detail-fav");
    if (!btn) return;
    var w = window._detailBook;
    if (!w || !w.key) { btn.style.display = "none"; return; }
    btn.style.display = "";
    var on = has(w.key);
    btn.classList.toggle("on", on);
    btn.querySelector(".st").textContent = on ? "★" : "☆";
    btn.querySelector(".tx").textContent = on ? "In your favorites" : "Add to favorites";
    btn.setAttribute("aria-pressed", on ? "true" : "false");
  }

  function ensureDetailButton() {
    var btn = document.getElementById("qx-detail-fav");
    if (btn) return btn;
    var sub = document.getElementById("detail-sub");
    if (!sub) return null;
    btn = document.createElement("button");
    btn.type = "button";
    btn.id = "qx-detail-fav";
    btn.innerHTML = '<span class="st" aria-hidden="true"></span><span class="tx"></span>';
    btn.addEventListener("click", function (e) {
      e.stopPropagation();
      if (window._detailBook) qxToggleFav(window._detailBook.key);
    });
    sub.after(btn);
    return btn;
  }

  __qxWrap("openDetail", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(function () { ensureDetailButton(); syncDetailButton(); }, "[lib2]");
      return r;
    };
  }, "qx-lib2");

  __qxWrap("renderBrowseGrid", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(decorateCards, "[lib2]");
      return r;
    };
  }, "qx-lib2-favs");

  // Another tab's stars show here at once; progress drawn on the cards too.
  __qxStore.onChange(function (changed) {
    if (changed !== null && changed !== KEY && changed !== "dovrel_progress") return;
    __qxGuard(renderFavs, "[lib2]");
    __qxGuard(decorateCards, "[lib2]");
    __qxGuard(syncDetailButton, "[lib2]");
  });

  // The favourites row is part of the home: drawn with it, in the same frame as the grid.
  __qxWrap("renderHome", function (kept, guard) {
    return function () {
      var r = kept.apply(this, arguments);
      guard(renderFavs, "[lib2]");
      return r;
    };
  }, "qx-lib2-favs");
})();
