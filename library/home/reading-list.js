// SPDX-License-Identifier: GPL-3.0-or-later
/* Reading list ("Where you left off"): the last works read, newest first, as a hero card
   and an "Earlier" strip, from the reading progress store. */
(function () {
  if (!__qxOnce("__qxReadingList")) return;

  var esc = __qxU.esc;

  function resolve(key) {
    if (typeof qxResolveDialogue === "function") return qxResolveDialogue(key) || null;
    var all = (typeof DIALOGUES !== "undefined" && DIALOGUES) || [];
    for (var i = 0; i < all.length; i++) if (all[i].key === key) return all[i];
    return null;
  }

  function entries() {
    var store = typeof getProgress === "function" ? getProgress() : {};
    if (!store || typeof store !== "object") return [];
    return Object.keys(store).map(function (key) {
      var p = store[key] || {};
      return { key: key, ts: typeof p.ts === "number" ? p.ts : 0, st: p.st || "", pct: typeof p.pct === "number" ? p.pct : null };
    }).sort(function (a, b) { return b.ts - a.ts; }).slice(0, 5).map(function (e) {
      e.dialogue = resolve(e.key);
      return e;
    }).filter(function (e) { return e.dialogue; });
  }

  function cover(w, cls) {
    var uri = "";
    try { uri = typeof coverURI === "function" ? coverURI(w) : ""; } catch (e) { uri = ""; }
    return uri ? '<img class="cr-cover ' + cls + '" alt="" loading="lazy" src="' + esc(uri) + '">' : "";
  }
  function bar(pct) { return pct == null ? "" : '<span class="cr-bar"><span style="width:' + pct + '%"></span></span>'; }

  function heroPos(e) {
    var s = e.st ? "at " + e.st : "";
    if (e.pct != null) s += (s ? " · " : "") + e.pct + "% read";
    return s;
  }
  function miniPos(e) {
    var s = e.st ? "at " + e.st : "";
    if (e.pct != null) s += (s ? " · " : "") + e.pct + "%";
    return s;
  }

  function open(w) { if (typeof openReader === "function") openReader(w); }

  // A card of the reading list: a button-like block in the work's colour that opens it.
  function workCard(className, w) {
    var color = w.color || "#445";
    var card = document.createElement("div");
    card.className = className;
    card.setAttribute("role", "button");
    card.setAttribute("tabindex", "0");
    card.style.backgroundColor = color;
    card.style.setProperty("--card-color", color);
    card.addEventListener("click", function () { open(w); });
    return card;
  }

  function renderListening() {
    // The listening row has no recorded works in this collection; it stays hidden.
    var listen = document.getElementById("listen-section");
    if (listen) listen.style.display = "none";
  }

  window.renderContinueReading = function () {
    __qxGuard(renderListening, "[qx] listen");
    var mount = document.getElementById("continue-mount");
    var section = document.getElementById("continue-section");
    if (!mount || !section) return;
    var list = entries();
    if (!list.length) {
      section.style.display = "none";
      mount.innerHTML = "";
      return;
    }
    section.hidden = false;
    section.style.display = "";
    mount.innerHTML = "";
    var root = document.documentElement;
    if (!root.hasAttribute("data-cr-layout")) {
      var layout = __qxStore.get("qx_cr_layout", "");
      root.setAttribute("data-cr-layout", !layout || layout === "row" ? "fit" : layout);
    }

    var first = list[0], w = first.dialogue;
    var hero = workCard("continue-reading cr-slim", w);
    hero.id = "continue-reading-card";
    hero.innerHTML = cover(w, "cr-cover-hero") +
      '<div class="cr-text"><div class="cr-label">Continue reading</div>' +
      '<div class="cr-author">' + esc(getAuthor(w)) + '</div><div class="cr-title">' + esc(w.en) + "</div>" +
      '<div class="cr-pos">' + esc(heroPos(first)) + "</div></div>" +
      '<span class="cr-arrow" aria-hidden="true">›</span>' + bar(first.pct);
    mount.appendChild(hero);

    var rest = list.slice(1, 4);
    if (rest.length) {
      var strip = document.createElement("div");
      strip.className = "recent-strip-section";
      strip.innerHTML = '<div class="recent-strip-label">Earlier</div><div class="cr-strip cr-strip-slim"></div>';
      var row = strip.lastChild;
      rest.forEach(function (e) {
        var d = e.dialogue;
        var mini = workCard("cr-mini cr-mini-slim", d);
        mini.innerHTML = cover(d, "cr-cover-mini") +
          '<div class="cr-mini-label">' + esc(getAuthor(d)) + '</div><div class="cr-mini-title">' + esc(d.en) + "</div>" +
          '<div class="cr-mini-pos">' + esc(miniPos(e)) + "</div>" + bar(e.pct);
        row.appendChild(mini);
      });
      mount.appendChild(strip);
    }
  };
  window.renderContinueHero = function () { return renderContinueReading(); };

  // Cards are role=button: Enter and Space press them.
  document.addEventListener("keydown", function (e) {
    if (e.key !== "Enter" && e.key !== " ") return;
    var card = e.target.closest && e.target.closest("#continue-mount .continue-reading, #continue-mount .cr-mini");
    if (!card || card !== e.target) return;
    e.preventDefault();
    card.click();
  });
  // Another tab's reading shows in the list at once.
  __qxStore.onChange(function (key) {
    if (key === null || key === "dovrel_progress") __qxGuard(function () { renderContinueReading(); });
  });
})();
