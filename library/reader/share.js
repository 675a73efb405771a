// SPDX-License-Identifier: GPL-3.0-or-later
/* Copying to the clipboard (with the hidden text-area method where the clipboard API is
   missing or refuses) and the share button: the system share sheet, else the link is copied. */
(function () {
  window.qxFallbackCopy = function (text, done) {
    try {
      var ta = document.createElement("textarea");
      ta.value = text;
      ta.setAttribute("readonly", "");
      ta.style.position = "fixed";
      ta.style.left = "-9999px";
      ta.style.top = "0";
      document.body.appendChild(ta);
      ta.select();
      try { document.execCommand("copy"); } catch (e) { /* nothing else to try */ }
      document.body.removeChild(ta);
    } catch (e) { /* the completion still runs */ }
    if (typeof done === "function") done();
  };

  window.qxCopy = function (text, done) {
    if (navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
      navigator.clipboard.writeText(text).then(function () {
        if (typeof done === "function") done();
      }, function () { qxFallbackCopy(text, done); });
    } else {
      qxFallbackCopy(text, done);
    }
  };

  window.qxShareCurrent = function () {
    var work = window.__qxCurrent || window.currentDialogue;
    if (!work || !work.key) return;
    var link = location.href;
    var text = window.TEXTS ? TEXTS[work.key] : null;
    var title = (text && text.title) || "Calimere Fennick";
    if (text && Array.isArray(text.versions) && text.versions.length >= 2 && text.short) title += " · " + text.short;
    var copied = function () { showToast("Link copied"); };
    var copy = function () {
      if (typeof qxCopy === "function") qxCopy(link, copied);
      else if (navigator.clipboard) navigator.clipboard.writeText(link).then(copied, function () {});
    };
    if (typeof navigator.share === "function") {
      navigator.share({ title: title, text: title, url: link }).catch(copy);
    } else {
      copy();
    }
  };
})();
