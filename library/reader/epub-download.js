// SPDX-License-Identifier: GPL-3.0-or-later
/* "This book as an EPUB": qxDownloadEpub(work) makes the work's EPUB in the page and offers it as <key>.epub. The
   ZIP library and the EPUB maker are text blocks of the document (types the browser does not run), run here on
   the first download, so that nothing of them costs the page before. Answers whether the file was offered.
   A work's detail sheet offers its EPUB too, under "Read the book". */
(function () {
  if (!__qxOnce("__qxEpubDownload")) return;
  var PARTS = ["qx-fflate-js", "qx-epub-js"];
  var busy = {};
  var SLOW_MS = 400;

  function maker() {
    if (!window.__qxEpub) {
      PARTS.forEach(function (id) {
        var el = document.getElementById(id);
        if (!el || !el.textContent) throw new Error("the EPUB maker is missing from the document (" + id + ")");
        (0, eval)(el.textContent);
      });
    }
    return window.__qxEpub;
  }

  function titleOf(work) {
    var text = window.TEXTS && TEXTS[work.key];
    return (text && text.title) || work.en || work.key;
  }

  // The EPUB's bytes, the book loaded first when it is not.
  window.qxMakeEpub = function (work) {
    return loadBook(work.key).then(function () { return maker().make(work, TEXTS[work.key]); });
  };

  window.qxDownloadEpub = function (work) {
    if (!work || !work.key) return Promise.resolve(false);
    if (busy[work.key]) return busy[work.key];
    var title = titleOf(work);
    // Most works are made before a message could be read: only a slower one says it is under way.
    var slow = setTimeout(function () { __tolvar_toast("Making the EPUB of " + title + "…"); }, SLOW_MS);
    var made = qxMakeEpub(work).then(function (bytes) {
      var offered = __qxStudyUtil.saveFile(work.key + ".epub", bytes, "application/epub+zip");
      if (!offered) throw new Error("the browser refused the download");
      return true;
    }).catch(function (error) {
      console.warn("[qx] EPUB of " + work.key, error);
      __tolvar_toast("The EPUB of " + title + " could not be made: " + ((error && error.message) || error), true);
      return false;
    }).then(function (offered) {
      clearTimeout(slow);
      delete busy[work.key];
      return offered;
    });
    busy[work.key] = made;
    return made;
  };

  var detailWork = null;

  __qxWrap("openDetail", function (kept) {
    return function (w) {
      detailWork = w || null;
      return kept.apply(this, arguments);
    };
  }, "epub-download");

  function detailButton() {
    var read = document.querySelector("#book-detail .detail-read");
    if (!read || document.getElementById("detail-epub")) return;
    var b = document.createElement("button");
    b.type = "button";
    b.id = "detail-epub";
    b.className = "detail-epub";
    b.textContent = "Download as an EPUB";
    b.addEventListener("click", function () { if (detailWork) qxDownloadEpub(detailWork); });
    read.parentNode.insertBefore(b, read.nextSibling);
  }
  __qxOnBoot("reader/epub-download", detailButton);
})();
