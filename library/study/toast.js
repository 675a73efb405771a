// SPDX-License-Identifier: GPL-3.0-or-later
/* The study tools' own message line: one element, one message at a time, 1700 ms each. */
(function () {
  if (!__qxOnce("__qxStudyToast")) return;
  var timer = 0;
  window.qxStudyToast = function (message) {
    var el = document.getElementById("qx-toast");
    if (!el) {
      el = document.createElement("div");
      el.id = "qx-toast";
      el.className = "qx-toast";
      el.setAttribute("role", "status");
      el.setAttribute("aria-live", "polite");
      document.body.appendChild(el);
    }
    el.textContent = String(message);
    el.classList.add("on");
    clearTimeout(timer);
    timer = setTimeout(function () { el.classList.remove("on"); }, 1700);
  };
})();
