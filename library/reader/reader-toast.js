// SPDX-License-Identifier: GPL-3.0-or-later
/* The reader's one-line message under the top bar ("Bookmarked at II", "Link copied"):
   one element, shown for 2000 ms, restarted by every new message. A failure (`failed`: something the user did was
   not stored) is shown in the error colours for 7000 ms, long enough to read what to do. */
(function () {
  var timer = null;
  window.showToast = function (text, failed) {
    var el = document.getElementById("bookmark-toast");
    if (!el) return;
    el.textContent = text;
    el.classList.toggle("err", !!failed);
    el.classList.add("show");
    clearTimeout(timer);
    timer = setTimeout(function () { el.classList.remove("show"); }, failed ? 7000 : 2000);
  };
})();
