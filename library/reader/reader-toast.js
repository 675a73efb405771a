// SPDX-License-Identifier: GPL-3.0-or-later
/* The reader's one-line message under the top bar ("Bookmarked at II", "Link copied"):
   one element, shown for 2000 ms, restarted by every new message. */
(function () {
  var timer = null;
  window.showToast = function (text) {
    var el = document.getElementById("bookmark-toast");
    if (!el) return;
    el.textContent = text;
    el.classList.add("show");
    clearTimeout(timer);
    timer = setTimeout(function () { el.classList.remove("show"); }, 2000);
  };
})();
