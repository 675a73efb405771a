/* Author medals: the portrait of an author, or a struck name coin where there is none. */
(function () {
  if (!__qxOnce("__qxMedal")) return;

  // Authors whose catalogue picture is a stand-in rather than a likeness.
  var ALWAYS_COIN = {};
  var coins = {};

  function f1(n) { return (Math.round(n * 10) / 10).toFixed(1).replace(/\.0$/, ""); }
  function xmlEsc(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;"); }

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

  function nameCoin(name) {
    if (coins[name]) return coins[name];
    var lines = coinLines(name);
    if (!lines.length) lines = [""];
    var L = Math.max.apply(null, lines.map(function (l) { return l.length; }));
    var f = Math.min(lines.length > 2 ? 46 : 64, Math.floor(252 / (0.7 * L + 0.3)));
    var u = 1.18 * f;
    var y0 = 150 - (lines.length - 1) * u / 2 + 0.35 * f;
    var dots = "";
    for (var k = 0; k < 80; k++) {
      var a = k * Math.PI / 40;
      dots += '<circle cx="' + f1(150 + 133 * Math.cos(a)) + '" cy="' + f1(150 + 133 * Math.sin(a)) + '" r="2.8"/>';
    }
    var text = "";
    lines.forEach(function (l, i) {
      var y = y0 + i * u, t = xmlEsc(l);
      var attrs = ' text-anchor="middle" font-family="Georgia,serif" font-size="' + f1(f) + '" letter-spacing="' + f1(0.03 * f) + '"';
      text += '<text x="' + f1(150 - 1.2) + '" y="' + f1(y - 1.2) + '"' + attrs + ' fill="#f6e2a6" opacity="0.55">' + t + "</text>";
      text += '<text x="150" y="' + f1(y) + '"' + attrs + ' fill="#3a2810">' + t + "</text>";
    });
    var svg = '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">' +
      '<defs><radialGradient id="g" cx="40%" cy="35%" r="75%">' +
      '<stop offset="0" stop-color="#e3c27a"/><stop offset="0.55" stop-color="#b48a45"/><stop offset="1" stop-color="#6f4f22"/>' +
      "</radialGradient></defs>" +
      '<rect width="300" height="300" fill="#2a2016"/>' +
      '<circle cx="150" cy="150" r="148" fill="url(#g)"/>' +
      '<circle cx="150" cy="150" r="146" fill="none" stroke="#5a3e18" stroke-width="3"/>' +
      '<g fill="#3a2810" opacity="0.75">' + dots + "</g>" + text + "</svg>";
    coins[name] = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
    return coins[name];
  }

  window.__qxNameCoin = nameCoin;
  window.__qxCoinLines = coinLines;

  window.qxAuthorMedal = function (name) {
    var img = "";
    try { img = typeof coverURI === "function" ? coverURI({ author: name }) : ""; } catch (e) { img = ""; }
    if (ALWAYS_COIN[name] || !img || /^data:image\/svg/.test(img)) return nameCoin(name);
    return img;
  };
})();
