// SPDX-License-Identifier: GPL-3.0-or-later
/* "The whole library": every work's EPUB, made one work at a time with the page free between them, stored in one
   ZIP offered as calimere-fennick-library.zip. A panel shows the progress and a Cancel; a failure (a work that
   cannot be made, the memory or the download refused) is told and nothing is offered. */
(function () {
  if (!__qxOnce("__qxLibraryDownload")) return;
  var FILE = "calimere-fennick-library.zip";
  var job = null;

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text) e.textContent = text;
    return e;
  }

  function panel() {
    var box = document.getElementById("qx-lib-zip");
    if (box) return box;
    box = el("div", "qx-lib-zip");
    box.id = "qx-lib-zip";
    box.setAttribute("role", "region");
    box.setAttribute("aria-label", "The whole library");
    var title = el("div", "qx-lib-zip-t", "The whole library");
    var line = el("div", "qx-lib-zip-s");
    line.setAttribute("aria-live", "polite");
    var bar = el("progress", "qx-lib-zip-bar");
    bar.setAttribute("aria-label", "Works made");
    var cancel = el("button", "qx-lib-zip-x", "Cancel");
    cancel.type = "button";
    cancel.addEventListener("click", function () { if (job) job.cancelled = true; });
    box.appendChild(title);
    box.appendChild(line);
    box.appendChild(bar);
    box.appendChild(cancel);
    document.body.appendChild(box);
    return box;
  }

  function show(done, total, what) {
    var box = panel();
    box.querySelector(".qx-lib-zip-s").textContent = done < total ? "Making " + (done + 1) + " of " + total + ": " + what : "Packing " + total + " works…";
    var bar = box.querySelector(".qx-lib-zip-bar");
    bar.max = total;
    bar.value = done;
    box.classList.add("open");
  }

  function hide() {
    var box = document.getElementById("qx-lib-zip");
    if (box) box.classList.remove("open");
  }

  function pause() { return new Promise(function (resolve) { setTimeout(resolve, 0); }); }

  function works() { return (window.DIALOGUES || []).filter(function (w) { return w && w.key; }); }

  function failure(error) {
    if (error && error.name === "RangeError") return "there is not enough memory for it";
    return (error && error.message) || String(error);
  }

  window.qxDownloadLibrary = function () {
    if (job) return job.result;
    var list = works(), files = {};
    job = { cancelled: false };
    var mine = job;
    function step(i) {
      if (mine.cancelled) return Promise.resolve("cancelled");
      if (i >= list.length) return Promise.resolve("made");
      var w = list[i];
      show(i, list.length, (TEXTS[w.key] && TEXTS[w.key].title) || w.en || w.key);
      return qxMakeEpub(w).then(function (bytes) {
        files[w.key + ".epub"] = bytes;
        return pause();
      }).then(function () { return step(i + 1); });
    }
    mine.result = step(0).then(function (how) {
      if (how === "cancelled") {
        __tolvar_toast("The whole library: cancelled");
        return false;
      }
      show(list.length, list.length, "");
      return pause().then(function () {
        var zip = __qxEpub.store(files);
        files = null;
        if (!__qxStudyUtil.saveFile(FILE, zip, "application/zip")) throw new Error("the browser refused the download");
        return true;
      });
    }).catch(function (error) {
      console.warn("[qx] the whole library", error);
      __tolvar_toast("The whole library could not be made: " + failure(error), true);
      return false;
    }).then(function (offered) {
      hide();
      job = null;
      return offered;
    });
    return mine.result;
  };
})();
