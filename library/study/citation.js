// SPDX-License-Identifier: GPL-3.0-or-later
/* Citations: the line that names a quotation's author, work and the place in it a reader can find, and copying a
   quotation with it. */
(function () {
  if (!__qxOnce("__qxCitation")) return;

  // The catalogue shelves some works under a name that is no one's authorship; such a work is cited by its title.
  var SHELVES = ["The Founding Documents", "The Presidents"];

  function work() { return window.currentDialogue || window.__qxCurrent || null; }

  // "Author, Title Ref (trans. Translator)", or "Speaker, in Author’s Title Ref" for a speaker other than the author.
  // A passage without a reference label is placed by its nearest heading instead: "Author, Title, Heading".
  __qxStudyUtil.citation = function (reference, speaker, heading) {
    var w = work() || {};
    var text = w.key && window.TEXTS ? TEXTS[w.key] : null;
    var author = "";
    try { author = typeof getAuthor === "function" ? String(getAuthor(w) || "") : String(w.author || ""); } catch (e) { author = ""; }
    if (SHELVES.indexOf(author) >= 0) author = "";
    var title = w.en || (text && text.title) || "";
    // The field names the source edition for works read in their own language ("English text (1776)"); only a
    // person's name is a translator.
    var translator = (text && text.translator) || "";
    if (/^(original\b|\S+ text\b)/i.test(translator)) translator = "";
    var ref = reference ? " " + reference : heading ? ", " + heading : "";
    var line;
    if (speaker && speaker !== author) line = speaker + (author ? ", in " + author + "’s " : ", ") + title + ref;
    else line = (author ? author + ", " : "") + title + ref;
    line = line.replace(/\s+/g, " ").trim();
    if (translator) line += " (trans. " + translator + ")";
    return line;
  };

  // The copy command through a hidden text area; true when the browser says it copied.
  function commandCopy(text) {
    var ta = document.createElement("textarea");
    ta.value = text;
    ta.setAttribute("readonly", "");
    ta.className = "qx-copy-area";
    document.body.appendChild(ta);
    ta.select();
    var ok = false;
    try { ok = document.execCommand("copy"); } catch (e) { ok = false; }
    ta.remove();
    return ok;
  }

  // Copies text to the clipboard, falling back to the copy command; calls done(ok).
  function copyText(text, done) {
    var fallback = function () { done(commandCopy(text)); };
    if (navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
      navigator.clipboard.writeText(text).then(function () { done(true); }, fallback);
    } else {
      fallback();
    }
  }

  __qxStudyUtil.copyWithCitation = function (quote, reference, speaker, heading) {
    var text = '"' + quote + '"\n\n— ' + __qxStudyUtil.citation(reference, speaker, heading);
    copyText(text, function (ok) { __qxStudyUtil.toast(ok ? "Copied with citation" : "Copy failed"); });
  };
})();
