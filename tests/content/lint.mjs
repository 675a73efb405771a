// SPDX-License-Identifier: GPL-3.0-or-later
// Content lint: reads every built book file and counts the defects an edited
// edition must not have. Prints every count; exits non-zero on any defect beyond the
// allowances of remaining.json.
// Usage: node lint.mjs <build>/assets/app/books
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { gunzipSync } from "node:zlib";
import "../../library/reader/flow-rules.js";

// Works whose punctuation is their writers' own ("i,e", "over- Some") or a transcription's (the Walum Olum's
// Lenape lines): the keyboard-slip checks do not apply to them.
const OWN_PUNCTUATION = new Set(["journals-of-lewis-and-clark", "lenape-and-their-legends"]);
const SLIP_CHECKS = new Set(["mixedDashes", "splitWords", "missingSpaces"]);
// Works whose source has no divisions of its own: one header or none is right.
const SINGLE_PIECES = new Set(["declaration-of-independence", "civil-disobedience"]);

const CHECKS = {
  residue: (t) => count(t, /gutenberg|^\s*(?:e-?text |html version )?(?:produced|prepared|transcribed) by|transcriber|\be-?text\b|this e-?book|distributed proofread|pgdp/gi),
  bracketTags: (t) => count(t, /\[\s*(illustration|pg\.?\s*\d|page\s*\d|p\.\s*\d|footnote|sidenote|blank page)[^\]]*\]|\[\d{1,3}\]/gi),
  straightQuotes: (t) => count(t, /["']/g),
  doubleHyphens: (t) => count(t, /--/g),
  strayEmphasisMarks: (t) => count(t, /[*_]/g),
  midWordHyphenEnd: (t) => (/[A-Za-z]-$/.test(t.trim()) ? 1 : 0),
  // Markup of the source or of a converter printed as text: "{footnote […]}", "{1}", "\<\<br\>".
  braces: (t) => count(t, /[{}]/g),
  footnoteMarkup: (t) => count(t, /\{\s*footnote/gi),
  // A cross-reference whose page number was dropped: "(p. )", "(pp. , )", "See page .". A capital
  // "(P.)" is no page: Leland marks a Passamaquoddy word so.
  pageHusks: (t) => count(t, /\(\s*pp?\.\s*[,;\s\u2013-]*\)/gm) + count(t, /\bsee (?:also )?(?:pp?\.|pages?)\s*(?=[.,;:)]|$)/gim),
  // Quotes turned the wrong way: an opening quote for an elision or a year (‘tis, ‘55), a closing
  // quote opening a quotation, an opening quote closing a word.
  wrongQuotes: (t) => count(t, /\u2018(?:\d\d(?!\d)|(?:tis|twas|twere|twill|twould|pears|em|bout|gainst|neath|cause|tan(?=\u2019t)|tildy|thenie|riting|rithmetic)\b)|(?:^|[\s(\u2014])\u201d(?=[A-Za-z])|[a-z]\u2018(?=[\s.,;:!?]|$)/gim) +
    // A quotation closed with an opening mark (Majesty.‘, 7 feet.“, his “Crisis “;), a quotation within one opened
    // with an apostrophe (“’He), an apostrophe set as an opening mark (Mr. B.‘s, 1862 and ‘3).
    // A quotation opened with an apostrophe right after another closed (“…Canada?’ ’Ah, master”).
    count(t, /[.,;:!?]\u2019 \u2019(?=[A-Z])(?!(?:Tis|Twas|Twere|Twill|Twould|Pears|Cause|Em|Bout)\b)/g) +
    count(t, /[.,;:!?][\u2018\u201c](?=\s|$)| \u201c(?=[;,.:!?])|\u201c\u2019(?=[A-Z])(?!(?:Tis|Twas|Twere|Twill|Twould|Pears|Cause|Em|Bout)\b)|[A-Za-z.]\u2018(?=s\b)|\s\u2018(?=\d\b)/gm),
  // Old contractions set with a space ("’T is", "Haley ’s"), which modern editions close up.
  spacedContractions: (t) => count(t, /\u2019[Tt] (?:is|was|were|will|would)\b|[A-Za-z] \u2019s\b/g),
  // Table columns flattened into runs of em spaces.
  emSpaceColumns: (t) => count(t, / \u2003/g),
  // Printer's and converter's leftovers: broken bars, a copyright sign for an O, bracketed notes.
  straySymbols: (t) => count(t, /\u00a6|\u00a9[a-z]|\[(?:Greek|Re):|\[[^\]]*\bD\.W\.\]/g),
  // Minutes and seconds of an angle set as quotes: 38° 44’ 00”, which the edition sets 38° 44′ 00″.
  quotedAngles: (t) => count(t, /\d°\s?\d{1,2}(?:\.\d+)?\u2019|\b\d{1,2}\u2019\s?\d{1,2}(?:\.\d+)?\u201d/g),
  // A transcription's or a web edition's own apparatus printed as the author's text: its notes on the
  // text and its variants, its credits, a modern biography, a publisher's advertisement.
  apparatus: (t) => count(t, /\(E1\)|\btwo versions of (?:this|these) paragraphs?\b|\bsome editions substitute\b|\b\w+ amended to \w+\b|archaic and variant spelling|preserved as printed|celebration of\s*women writers|(?:book|chapter) has been put on-?line|\bbuild-a-book\b|^from: .{0,80}\bpp\. [\dvix]|was born in slavery as frederick augustus|this book should be in every home|\bdeHTML\b/gim),
  // A note printed in the text, in brackets where the page had it, its mark lost: "[NOTE.—Since writing this
  // chapter…", "[See Appendix.]", "[Mentioned in the reports…—PUBLISHERS.]". A cross-reference to a note the
  // book prints ("[See Appendix, note C.]", Jefferson's memoir) is the edition's text.
  notesInText: (t) => count(t, /\[NOTE\b|\[See (?:Appendix(?:\.?\]|, letters)|letter\b|instructions\b|orders\b)|\u2014PUBLISHERS\.\]/g),
  // Slips of the keyboard. Hyphens typed against dashes (b—-h, gala dress;-and); a word split after its hyphen
  // (Hull- House, though "first- and second-class" is right); a doubled full stop; a quotation or a word glued to
  // the one before it (a“thing”, assures,us); a fraction typed out (8.03-1/2).
  mixedDashes: (t) => count(t, /\u2014-|-\u2014|[;,]-(?=[a-z])/g),
  // "Bet- in MS." is a note's reading of the manuscript.
  splitWords: (t) => count(t, /[a-z]- (?!and\b|or\b|nor\b|to\b|in MS\b)[A-Za-z]|\(\d{4}- \d{4}\)/g),
  doubledStops: (t) => count(t, /[A-Za-z]\.\.(?![.\u2026])/g),
  missingSpaces: (t) => count(t, /[a-z]\u201c[A-Za-z]|[a-z]{2},[a-z]{2}/g),
  typedFractions: (t) => count(t, /\d-[13]\/[24]\b/g),
  // Dot leaders of a printed column ("amounts to……………9,600,000"), which the edition sets as a spaced ellipsis.
  dotLeaders: (t) => count(t, /[.\u2026]*\u2026[.\u2026]*\u2026|\.{4,}/g),
};
// Checks of a picture's caption (its alt text).
const CAPTION_CHECKS = {
  placeholderCaptions: (alt) => /^(?:Illustration(?:,.*)?)?$/.test(alt),
  // A file name is no caption: "021.jpg (108K)", "powell-canyons-48".
  fileNameCaptions: (alt) => /\.(?:jpe?g|png|gif)\b|^[\w.-]*\d[\w.-]*$/i.test(alt),
  // A note mark left in a caption, where nobody can follow it: "Each Flat.[4]".
  captionNoteMarks: (alt) => /\[\d+\]/.test(alt),
};
// Two short pieces the reader would flow together as one paragraph are rows of a list or lines of an
// inscription, set in the source as paragraphs of their own: they belong in one block, a row to a line.
const ROW = 70;
const MONTH_DAY_END = /\b(?:January|February|March|April|May|June|July|August|September|October|November|December) \d{1,2}(?:st|nd|rd|th)?\.?$/;
const VERSE_RUN = 4;
const FIRST_DIVISION = new RegExp("^(?:(?:(?:Chapter|Letter|Book|Part|Section|Canto|Article|Amendment|Number|No\\.)\\s+)?(?:[IVXLC]+|\\d+)\\b" +
  "|First (?:Section|Part|Book|Chapter)\\b|\\[?Note [A-Z]\\b|(?:Preface|Advertisement|Introduction)\\b)", "i");
// A part's own title: "V—The Myths", "Part Two", "Book III", "Appendix: Anecdotes".
const PART_TITLE = /^(?:[IVXLC]+[—.:]|(?:Part|Book|Volume)\s|Appendix\b)/;
const SUPERSCRIPTS = "⁰¹²³⁴⁵⁶⁷⁸⁹";
// A heading set as a paragraph, which the contents list then skips: a chapter's label opening a short paragraph
// ("Chapter XXIII: Promoted Major-General…"), or a line in the shape of a title (every word capitalised but the
// small ones, no figures or clause punctuation) standing between paragraphs of prose. Signatures (initials),
// addresses ("To Friends…", "Mr. … to Mr. …"), a quoted document's first line and glossary cross-references
// ("—see") are not headings.
const LABEL_PARAGRAPH = /^(?:Chapter|Letter|Book|Part) [IVXLC]+\b(?:[.:]|$)/i;
const TITLE_SMALL = new Set(["a", "an", "and", "as", "at", "but", "by", "for", "from", "in", "into", "nor", "of", "on", "or", "the", "to", "upon", "with"]);
function isProse(e) {
  return !!e && e.sp !== "HDR" && !e.t.includes("<br>") && plainText(e.t).trim().length > 200;
}
function headingShaped(entries, i, text) {
  if (LABEL_PARAGRAPH.test(text) && text.length < 300) return true;
  const words = text.split(/\s+/);
  return text.length <= 60 && words.length >= 3 && !/[\d,;:!?]|\b\p{Lu}\.|—see\b|\bSee\b|\bMr\.|^To |^“/u.test(text) &&
    words.every((w, k) => (k > 0 && TITLE_SMALL.has(w)) || /^[\p{Lu}“‘]/u.test(w)) &&
    isProse(entries[i - 1]) && isProse(entries[i + 1]);
}
const SUP_RUN = new RegExp(`[${SUPERSCRIPTS}]+`, "g");

function count(text, re) {
  return (text.match(re) || []).length;
}

// A line of verse set as a paragraph of its own: short, opening with a capital, one line.
function isVerseLine(e, text) {
  return e.sp !== "HDR" && !e.t.includes("<br>") && !e.t.includes("<img") && text.length > 0 &&
    text.length < 60 && /^[\u2018\u201c(]?[A-Z]/.test(text) && !/[.!?:\u201d\u2019)]$/.test(text) &&
    /\s/.test(text);
}

function plainText(html) {
  return html
    .replace(/<br>/g, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&quot;/g, '"').replace(/&#0*39;|&apos;/g, "'")
    .replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
}

export function readBook(text) {
  const open = text.indexOf("__tolvar_register_book(", text.indexOf("return;"));
  const close = text.lastIndexOf(");})();");
  const [key, entries, footnotes] = JSON.parse("[" + text.slice(open + 23, close) + "]");
  return { key, entries, footnotes };
}

export function lintBook({ key, entries, footnotes }) {
  const defects = Object.fromEntries(Object.keys(CHECKS).map((k) => [k, 0]));
  Object.assign(defects, { emptyEntries: 0, longHeaders: 0, tooFewHeaders: 0, unresolvedNoteRefs: 0, unreferencedNotes: 0, duplicateReferences: 0,
    fileNameCaptions: 0, captionNoteMarks: 0, listRowJoins: 0, placeholderCaptions: 0, capitalParagraphs: 0, bareNumberHeaders: 0, emptySections: 0, lostInitials: 0,
    yearlessDates: 0, verseAsParagraphs: 0, headingParagraphs: 0 });
  const labels = new Set();
  const stats = { entries: entries.length, headers: 0, references: 0, footnotes: footnotes.length, images: 0 };
  const referenced = new Set();
  const scan = (html) => {
    const text = plainText(html);
    for (const [name, check] of Object.entries(CHECKS)) {
      if (!(OWN_PUNCTUATION.has(key) && SLIP_CHECKS.has(name))) defects[name] += check(text);
    }
    for (const run of text.match(SUP_RUN) || []) {
      referenced.add([...run].map((c) => SUPERSCRIPTS.indexOf(c)).join(""));
    }
    return text;
  };
  let previous = null;
  let afterHeader = false;
  let shortRun = 0;
  for (const [index, e] of entries.entries()) {
    const text = scan(e.t);
    const images = count(e.t, /<img\b/g);
    for (const m of e.t.matchAll(/<img\b[^>]*\balt="([^"]*)"/g)) {
      const alt = plainText(m[1]);
      for (const [name, check] of Object.entries(CAPTION_CHECKS)) if (check(alt)) defects[name]++;
    }
    if (previous && globalThis.__qxFlowRules.joinable(previous, e, false) &&
        plainText(previous.t).trim().length < ROW && text.trim().length < ROW) defects.listRowJoins++;
    const bare = text.trim();
    const letters = bare.replace(/[^\p{L}]/gu, "");
    if (e.sp !== "HDR" && bare.length > 20 && letters.length > 10 && letters === letters.toUpperCase()) defects.capitalParagraphs++;
    if (e.sp !== "HDR" && !images && !e.t.includes("<br>") && headingShaped(entries, index, bare)) defects.headingParagraphs++;
    if (e.sp === "HDR") {
      // A heading's year printed as a paragraph of its own, taken for a page number.
      if (MONTH_DAY_END.test(bare)) defects.yearlessDates++;
      if (/^(?:[IVXLC]+|\d+)\.?$/.test(bare)) defects.bareNumberHeaders++;
      // A part's title may stand right above its first division (a numbered chapter, the first
      // section, its preface or first note); any other header with no text under it is an empty section.
      if (previous && previous.sp === "HDR" && !FIRST_DIVISION.test(bare) && !PART_TITLE.test(plainText(previous.t).trim())) {
        defects.emptySections++;
      }
      afterHeader = true;
    } else if (bare) {
      if (afterHeader && /^[a-z]/.test(bare)) defects.lostInitials++;
      afterHeader = false;
    }
    shortRun = isVerseLine(e, bare) ? shortRun + 1 : 0;
    if (shortRun === VERSE_RUN) defects.verseAsParagraphs++;
    previous = e;
    stats.images += images;
    if (!text.trim() && !images) defects.emptyEntries++;
    if (e.st) {
      stats.references++;
      if (labels.has(e.st)) defects.duplicateReferences++;
      labels.add(e.st);
    }
    if (e.sp === "HDR") {
      stats.headers++;
      if (text.trim().length > 200) defects.longHeaders++;
    }
  }
  const notes = new Set();
  for (const f of footnotes) {
    scan(f.t);
    notes.add(String(f.n));
    if (!plainText(f.t).trim()) defects.emptyEntries++;
  }
  for (const n of referenced) if (!notes.has(n)) defects.unresolvedNoteRefs++;
  for (const n of notes) if (!referenced.has(n)) defects.unreferencedNotes++;
  if (stats.headers < 2 && !SINGLE_PIECES.has(key)) defects.tooFewHeaders++;
  return { stats, defects };
}

// Cases the edition has not yet put right, per defect and work: the lint fails when a count
// rises above its allowance, so the edition cannot slide back, and says when one can be lowered.
const REMAINING = JSON.parse(readFileSync(new URL("./remaining.json", import.meta.url), "utf8"));

function allowance(defect, key) {
  return (REMAINING.works[defect] && REMAINING.works[defect][key]) || 0;
}

function main(dir) {
  // The Explain cards file beside the books is no work.
  const files = readdirSync(dir).filter((f) => f.endsWith(".js.gz") && f !== "cx-about.js.gz").sort();
  const totals = { works: 0, entries: 0, headers: 0, references: 0, footnotes: 0, images: 0, storedBytes: 0, bytes: 0 };
  const defectTotals = {};
  let over = 0;
  for (const file of files) {
    const stored = readFileSync(join(dir, file));
    const text = gunzipSync(stored).toString("utf8");
    const book = readBook(text);
    const { stats, defects } = lintBook(book);
    totals.works++;
    totals.storedBytes += stored.length;
    totals.bytes += Buffer.byteLength(text);
    for (const [k, v] of Object.entries(stats)) totals[k] += v;
    const bad = Object.entries(defects).filter(([k, v]) => v > allowance(k, book.key));
    for (const [k, v] of Object.entries(defects)) {
      if (v < allowance(k, book.key)) console.log(`${book.key}: ${k} ${v} is below its allowance ${allowance(k, book.key)}; lower it`);
    }
    over += bad.length;
    for (const [k, v] of Object.entries(defects)) defectTotals[k] = (defectTotals[k] || 0) + v;
    console.log(`${book.key.padEnd(36)} ${Object.entries(stats).map(([k, v]) => `${k} ${v}`).join(", ")}` +
      (bad.length ? `  DEFECTS: ${bad.map(([k, v]) => `${k} ${v}`).join(", ")}` : ""));
  }
  console.log("totals: " + Object.entries(totals).map(([k, v]) => `${k} ${v}`).join(", "));
  console.log("defects: " + Object.entries(defectTotals).map(([k, v]) => `${k} ${v}`).join(", "));
  const failed = over > 0 || files.length === 0;
  if (files.length === 0) console.log("no book files in " + dir);
  process.exit(failed ? 1 : 0);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) main(process.argv[2]);
