// SPDX-License-Identifier: GPL-3.0-or-later
/* Files the user takes away: __qxStudyUtil.saveFile(name, text, type) offers a text as a download and answers
   whether the browser accepted it; __qxStudyUtil.fileDate() is today's UTC date as YYYY-MM-DD, the date every
   exported file name carries. */
(function () {
  __qxStudyUtil.fileDate = function () {
    return new Date().toISOString().slice(0, 10);
  };

  __qxStudyUtil.saveFile = function (name, text, type) {
    try {
      var url = URL.createObjectURL(new Blob([text], { type: type }));
      var link = document.createElement("a");
      link.href = url;
      link.download = name;
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      setTimeout(function () {
        link.remove();
        URL.revokeObjectURL(url);
      }, 200);
      return true;
    } catch (e) {
      console.warn("[qx]", "download of " + name + " failed", e);
      return false;
    }
  };
})();
