// SPDX-License-Identifier: GPL-3.0-or-later
/* Author medals: the portrait of an author, or a struck name coin where there is none. On the grid a coin is the one
   shared struck face with the initials as page text, so that a chip costs no picture of its own. */
(function () {
  if (!__qxOnce("__qxMedal")) return;

  // Authors whose catalogue picture is a stand-in rather than a likeness.
  var ALWAYS_COIN = {};
  var coins = {};

  function f1(n) { return (Math.round(n * 10) / 10).toFixed(1).replace(/\.0$/, ""); }
  function xmlEsc(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;"); }
  // A 300 x 300 SVG picture from parts already URI-encoded, so that the face shared by every coin is encoded once.
  var SVG_OPEN = encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">');
  function svgURI(encodedBody) {
    return "data:image/svg+xml;charset=utf-8," + SVG_OPEN + encodedBody + encodeURIComponent("</svg>");
  }

  // The face every coin is struck on: the dark field, the gold disc with its rim and the ring of dots (encoded).
  var encodedFace = "";
  function face() {
    if (encodedFace) return encodedFace;
    var dots = "";
    for (var k = 0; k < 80; k++) {
      var a = k * Math.PI / 40;
      dots += '<circle cx="' + f1(150 + 133 * Math.cos(a)) + '" cy="' + f1(150 + 133 * Math.sin(a)) + '" r="2.8"/>';
    }
    encodedFace = encodeURIComponent('<defs><radialGradient id="g" cx="40%" cy="35%" r="75%">' +
      '<stop offset="0" stop-color="#e3c27a"/><stop offset="0.55" stop-color="#b48a45"/><stop offset="1" stop-color="#6f4f22"/>' +
      "</radialGradient></defs>" +
      '<rect width="300" height="300" fill="#2a2016"/>' +
      '<circle cx="150" cy="150" r="148" fill="url(#g)"/>' +
      '<circle cx="150" cy="150" r="146" fill="none" stroke="#5a3e18" stroke-width="3"/>' +
      '<g fill="#3a2810" opacity="0.75">' + dots + "</g>");
    return encodedFace;
  }

  function coinLines(name) {
    var words = String(name).toUpperCase().split(/\s+/).filter(Boolean);
    var lines = [];
    words.forEach(function (w) {
      var last = lines.length - 1;
      if (last >= 0 && (lines[last] + " " + w).length <= 10) lines[last] += " " + w;
      else lines.push(w);
    });
    return lines;
  }

  // The letters a coin too small for its lines shows instead: the name cover's initials (one set of initials for a
  // name wherever it shows).
  function coinInitials(name) {
    return qxNameInitials(name);
  }

  // What a small coin shows: the initials, else the first letter of the name.
  function coinLetters(name) {
    return coinInitials(name) || (coinLines(name)[0] || "").charAt(0);
  }

  function nameCoin(name) {
    if (coins[name]) return coins[name];
    var lines = coinLines(name);
    if (!lines.length) lines = [""];
    var L = Math.max.apply(null, lines.map(function (l) { return l.length; }));
    var f = Math.min(lines.length > 2 ? 46 : 64, Math.floor(252 / (0.7 * L + 0.3)));
    var u = 1.18 * f;
    var y0 = 150 - (lines.length - 1) * u / 2 + 0.35 * f;
    function struck(line, y, size, spacing) {
      var attrs = ' text-anchor="middle" font-family="Georgia,serif" font-size="' + f1(size) + '" letter-spacing="' + f1(spacing) + '"';
      return '<text x="' + f1(150 - 1.2) + '" y="' + f1(y - 1.2) + '"' + attrs + ' fill="#f6e2a6" opacity="0.55">' + line + "</text>" +
        '<text x="150" y="' + f1(y) + '"' + attrs + ' fill="#3a2810">' + line + "</text>";
    }
    var text = "";
    lines.forEach(function (l, i) { text += struck(xmlEsc(l), y0 + i * u, f, 0.03 * f); });
    // Drawn at a small size (the 50-pixel medal of the grid), the lines are too fine to read: the coin then shows
    // the initials, struck large and bold; the coin's own style switches by the size it is drawn at.
    var initials = xmlEsc(coinLetters(name));
    var fi = [150, 150, 124, 96][Math.min(initials.length, 3)];
    var small = '<g class="ci" font-weight="bold">' + struck(initials, 150 + 0.35 * fi, fi, 0) + "</g>";
    coins[name] = svgURI(face() + encodeURIComponent(
      '<style>.ci{display:none}@media (max-width:160px){.cn{display:none}.ci{display:inline}}</style>' +
      '<g class="cn">' + text + "</g>" + small));
    return coins[name];
  }

  // The grid's coins share one picture, the blank face, through the class pc-coin (the letters are page text). The
  // document may already carry it, with the grid drawn at pack time.
  function installBlankFace() {
    if (document.getElementById("qx-coin-face")) return;
    var style = document.createElement("style");
    style.id = "qx-coin-face";
    style.textContent = '.pc-medal.pc-coin{background-image:url("' + svgURI(face()) + '")}';
    document.head.appendChild(style);
  }

  // The author's portrait, or "" when the author gets a coin.
  function portraitOf(name) {
    var img = "";
    try { img = typeof coverURI === "function" ? coverURI({ author: name }) : ""; } catch (e) { img = ""; }
    return ALWAYS_COIN[name] || !img || /^data:image\/svg/.test(img) ? "" : img;
  }

  __qxHomeUtil.nameCoin = nameCoin;
  __qxHomeUtil.coinLetters = coinLetters;
  __qxHomeUtil.portraitOf = portraitOf;

  window.qxAuthorMedal = function (name) {
    return portraitOf(name) || nameCoin(name);
  };

  __qxGuard(installBlankFace);
})();
