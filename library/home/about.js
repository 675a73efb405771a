// SPDX-License-Identifier: GPL-3.0-or-later
/* "About this library": the footer's link opens a dialog with the program's licence and the notice of what it
   carries from others, read from the notice file of the tree (licences.txt) and shown as text, never as markup. */
(function () {
  if (!__qxOnce("__qxAbout")) return;

  var NOTICE_URL = "licences.txt";
  // A line at least this long was wrapped by its writer and runs on into the next; a shorter one ends a line.
  var WRAPPED = 60;
  var LIST_MARK = /^\s*(\*|-|\d{1,2}[.)]|[a-z][.)])\s/;

  var layer = null;
  var notice = null; // the text, once read

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text) node.textContent = text;
    return node;
  }

  // The notice is plain text in blocks apart by blank lines. A block of one line underlined with "=" or "-" is a
  // heading; any other block is a paragraph whose wrapped lines are joined again, so that it fits the dialog's
  // width, while a short line, or a line that opens an item of a list, keeps its break.
  function noticeBlocks(text) {
    return String(text).replace(/\r\n?/g, "\n").split(/\n[ \t]*\n/).map(function (block) {
      var lines = block.split("\n").filter(function (line) { return line.trim(); });
      if (lines.length === 2 && /^(=+|-+)$/.test(lines[1].trim())) {
        return { heading: lines[1].trim()[0] === "=" ? 3 : 4, text: lines[0].trim() };
      }
      var text = "";
      lines.forEach(function (line, i) {
        if (i) text += lines[i - 1].trim().length >= WRAPPED && !LIST_MARK.test(line) ? " " : "\n";
        text += line.trim();
      });
      return { heading: 0, text: text };
    }).filter(function (block) { return block.text; });
  }

  function showNotice(body, text) {
    body.textContent = "";
    noticeBlocks(text).forEach(function (block) {
      body.appendChild(el(block.heading ? "h" + block.heading : "p", null, block.text));
    });
  }

  function showFailure(body) {
    body.textContent = "";
    body.appendChild(el("p", "qx-about-failed",
      "The licence notice could not be read. The link below opens it on its own."));
  }

  // Read once; after a failure, the next opening tries again.
  function readNotice(body) {
    if (notice !== null) return;
    body.textContent = "Reading the notice…";
    __qxGet(NOTICE_URL).then(function (text) {
      notice = text;
      showNotice(body, text);
    }, function (err) {
      console.warn("[qx] about", err);
      showFailure(body);
    });
  }

  function build() {
    layer = el("div", "qx-about");
    layer.id = "qx-about";
    var box = el("div", "qx-about-box");
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-labelledby", "qx-about-title");
    box.tabIndex = -1;
    var head = el("div", "qx-about-head");
    var title = el("h2", "qx-about-title", "About this library");
    title.id = "qx-about-title";
    var close = el("button", "qx-about-x", "×");
    close.type = "button";
    close.setAttribute("aria-label", "Close");
    close.addEventListener("click", qxCloseAbout);
    head.append(title, close);
    var lead = el("p", "qx-about-lead", "Calimere Fennick is free software: you may share and change it under " +
      "the GNU General Public License, version 3 or any later version. The works in it are in the public domain. " +
      "Below are its licence and everything it carries from others, with their licences.");
    var file = el("a", "qx-about-file", "The notice as a plain-text file");
    file.href = NOTICE_URL;
    file.target = "_blank";
    file.rel = "noopener";
    box.append(head, lead, file, el("div", "qx-about-notice"));
    layer.appendChild(box);
    layer.addEventListener("click", function (e) { if (e.target === layer) qxCloseAbout(); });
    document.body.appendChild(layer);
  }

  window.qxOpenAbout = function () {
    if (!layer) build();
    if (layer.classList.contains("open")) return;
    var box = layer.querySelector(".qx-about-box");
    readNotice(layer.querySelector(".qx-about-notice"));
    layer.classList.add("open");
    box.scrollTop = 0;
    if (window.__qxModal) __qxModal.opened(layer, qxCloseAbout);
    box.focus({ preventScroll: true });
  };

  window.qxCloseAbout = function () {
    if (!layer || !layer.classList.contains("open")) return;
    layer.classList.remove("open");
    if (window.__qxModal) __qxModal.closed(layer);
  };

  // The footer's link names the file itself, so that a middle click, or a click before this module ran, still
  // reaches the notice; a plain click opens the dialog instead.
  document.addEventListener("click", function (e) {
    var link = e.target && e.target.closest ? e.target.closest("a.qx-about-link") : null;
    if (!link || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    e.preventDefault();
    qxOpenAbout();
  });
})();
