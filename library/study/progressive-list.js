// SPDX-License-Identifier: GPL-3.0-or-later
/* Long lists drawn a screen at a time: the first pieces at once, the rest as the reader scrolls towards them, so a
   notebook of thousands of items opens and filters as fast as a short one. */
(function () {
  if (!__qxOnce("__qxProgressive")) return;
  var FIRST = 60, MORE = 120;

  function scrollerOf(node) {
    for (var n = node.parentElement; n && n !== document.body; n = n.parentElement) {
      var y = getComputedStyle(n).overflowY;
      if (y === "auto" || y === "scroll") return n;
    }
    return null;
  }

  // Runs `steps` in order (each draws one piece somewhere inside `box`): the first now, the next ones whenever the end
  // of what is drawn comes within a screen of the view. Returns stop(), for a redraw that replaces them.
  __qxStudyUtil.drawProgressively = function (box, steps) {
    var done = 0, watch = null;
    var end = document.createElement("div");
    end.className = "qx-more";
    end.setAttribute("aria-hidden", "true");
    function stop() {
      if (watch) watch.disconnect();
      watch = null;
      end.remove();
    }
    function run(count) {
      var last = Math.min(steps.length, done + count);
      while (done < last) steps[done++]();
      if (done >= steps.length) { stop(); return; }
      box.appendChild(end);
      // Observed afresh, so an end still in reach after this piece is reported again.
      watch.unobserve(end);
      watch.observe(end);
    }
    if (typeof IntersectionObserver !== "function") {
      steps.forEach(function (step) { step(); });
      return stop;
    }
    watch = new IntersectionObserver(function (seen) {
      if (watch && seen.some(function (s) { return s.isIntersecting; })) __qxGuard(function () { run(MORE); });
    }, { root: scrollerOf(box), rootMargin: "0px 0px 100% 0px" });
    run(FIRST);
    return stop;
  };
})();
