// SPDX-License-Identifier: GPL-3.0-or-later
// Each lint rule on a small book that shows the fault, and on the same book put right.
import { test } from "node:test";
import assert from "node:assert/strict";
import { lintBook } from "./lint.mjs";

const N = (t) => ({ sp: "N", t });
const H = (t) => ({ sp: "HDR", t });
const IMG = (alt) => `<img class="qx-fig" alt="${alt}" width="10" height="10" style="" src="data:image/webp;base64,">`;

const PROSE = "The regiment marched at daybreak, and by noon it had crossed the river and come up with the enemy, " +
  "who fell back upon the fort without a fight and left the road open to the town and the landing beyond it.";

// [defect, faulty entries, the same entries as an edited book sets them]
const CASES = [
  ["braces", [N("The river {1} ran low.")], [N("The river ran low.")]],
  ["footnoteMarkup", [N("A snag {footnote [A tree in the river.]} ahead.")], [N("A snag¹ ahead.")]],
  ["pageHusks", [N("The town (p. ) lay east (pp. , ). See page .")], [N("The town lay east.")]],
  ["pageHusks", [N("See also p. . The town lay east.")], [N("The town (p. 12) lay east.")]],
  ["pageHusks", [N("Glooskap came (P.), for explanation see page .")], [N("Glooskap came (P.), for explanation see “Dialects.”")]],
  ["wrongQuotes", [N("In ‘55 it was cold; ‘tis true.")], [N("In ’55 it was cold; ’tis true.")]],
  ["wrongQuotes", [N("He said, ”Come here.”")], [N("He said, “Come here.”")]],
  ["wrongQuotes", [N("The boys‘ camp was near.")], [N("The boys’ camp was near.")]],
  ["wrongQuotes", [N("to your Majesty.‘ He paced 7 feet.“ in his “Crisis “;")], [N("to your Majesty.’ He paced 7 feet.” in his “Crisis”;")]],
  ["wrongQuotes", [N("“’He was an only son,’ she said, of Mr. B.‘s sermon in 1862 and ‘3.")], [N("“‘He was an only son,’ she said, of Mr. B.’s sermon in 1862 and ’3.")]],
  ["wrongQuotes", [N("no—‘tan’t in natur; ‘Tildy came; “Reading, ‘Riting, ‘Rithmetic.” for Canada?’ ’Ah, master trusted me")],
    [N("no—’tan’t in natur; ’Tildy came; “Reading, ’Riting, ’Rithmetic.” for Canada?’ ‘Ah, master trusted me")]],
  ["mixedDashes", [N("a d——d b—-h, sudden, too,—-for the gala dress;-and")], [N("a d——d b——h, sudden, too,—for the gala dress;—and")]],
  ["splitWords", [N("William Wilberforce (1759- 1833)")], [N("William Wilberforce (1759–1833)")]],
  ["splitWords", [N("at Hull- House, for self- government")], [N("at Hull-House, for self-government, first- and second-class")]],
  ["doubledStops", [N("He wrote Letter XXI..—To Mr.. Lambe")], [N("He wrote Letter XXI.—To Mr. Lambe … and so on.")]],
  ["missingSpaces", [N("a“thing” that reason assures,us")], [N("a “thing” that reason assures us, i.e. 3,000")]],
  ["typedFractions", [N("It cost $8.03-1/2 in all.")], [N("It cost $8.03½ in all.")]],
  ["spacedContractions", [N("’T is the season; Haley ’s trade.")], [N("’Tis the season; Haley’s trade.")]],
  ["emSpaceColumns", [N("Name \u2003Age<br>Ann \u200312")], [N("Name, Age: Ann, 12")]],
  ["straySymbols", [N("¦——-guineas and ©f the Count [Greek: arsenokoitai]")], [N("——guineas of the Count ἀρσενοκοῖται")]],
  ["placeholderCaptions", [N(IMG("Illustration, Chapter I"))], [N(IMG("The levee at New Orleans"))]],
  ["placeholderCaptions", [N(IMG(""))], [N(IMG("A keelboat"))]],
  ["fileNameCaptions", [N(IMG("021.jpg (108K)"))], [N(IMG("La Salle Canoeing"))]],
  ["fileNameCaptions", [N(IMG("powell-canyons-48"))], [N(IMG("Pavant Butte"))]],
  ["captionNoteMarks", [N(IMG("Tenement of 1863.[4]"))], [N(IMG("Tenement of 1863.")), N("Tenement of 1863.¹")]],
  ["quotedAngles", [N("Latitude 38° 44’ 00” North; index error 8’ 45”.")], [N("Latitude 38° 44′ 00″ North; index error 8′ 45″.")]],
  ["apparatus", [N("(I have now gone through the examination.)(E1)"), N("E1. Two versions of this paragraph appear in different editions.")],
    [N("I have now gone through the examination.¹")]],
  ["apparatus", [N("Page 321—croned amended to crooned—“Foolish, foolish boys!”")], [N("“Foolish, foolish boys!” crooned the old grandmother.")]],
  ["apparatus", [N("[A Celebration ofWomen Writers]"), N("From: Twenty Years at Hull-House. New York: The MacMillan Company, 1912 pp. 198–230.")],
    [N("From the first our neighbours came in.")]],
  ["apparatus", [N("This Book should be in every home")], [N("Old Indian Legends are told in every home.")]],
  ["notesInText", [N("The enemy was driven back. [See Appendix.]"), N("[NOTE.—Since writing this chapter I have received a letter.]")],
    [N("The enemy was driven back.¹")]],
  ["dotLeaders", [N("a port of France, amounts to……………9,600,000 livres.")], [N("a port of France, amounts to … 9,600,000 livres.")]],
  ["notesInText", [N("The enemy was driven back. [See Appendix.]"), N("[NOTE.—Since writing this chapter I have received a letter.]")],
    [N("The enemy was driven back.¹")]],
  ["dotLeaders", [N("The Seville piece of eight.......387 grains")], [N("The Seville piece of eight … 387 grains")]],
  ["listRowJoins", [N("They maintained a large family"), N("comfortably,")],
    [N("They maintained a large family<br>comfortably,")]],
  ["listRowJoins", [N("to the woods near the mouth of River Jacque is West"), N("to the High land near the mouth of Souis River")],
    [N("to the woods near the mouth of River Jacque is West<br>to the High land near the mouth of Souis River")]],
  ["capitalParagraphs", [N("THE AUTHOR AT HIS DESK IN BOSTON")], [N("The author at his desk in Boston")]],
  ["bareNumberHeaders", [H("Contents"), H("XII"), N("Text.")], [H("XII. The Temple"), N("Text.")]],
  ["emptySections", [H("The Invisible One"), H("Story of the Three Strong Men"), N("Text.")],
    [H("Part One"), H("Chapter I"), N("Text."), H("Story of the Three Strong Men"), N("Text.")]],
  ["emptySections", [H("Arthur Wentworth Eaton"), H("The Merry Tales of Lox"), N("Text.")],
    [H("The Black Hawk War"), H("Preface"), N("Text."), H("V—The Myths"), H("Cosmogonic Myths"), H("1. How the World Was Made"), N("Text."),
      H("Lecture on the Fourth Degree"), H("First Section"), N("Text."), H("Appendix"), H("[Note A.] Letter to John Saunderson"), N("Text.")]],
  ["headingParagraphs", [N("Chapter XXIII: Promoted Major-General of Volunteers—Unoccupied Territory—Advance upon Nashville")],
    [H("Chapter XXIII"), N("Promoted Major-General of Volunteers—Unoccupied Territory—Advance upon Nashville")]],
  ["headingParagraphs", [N(PROSE), N("Kellogg’s Grove Fort."), N(PROSE)], [N(PROSE), H("Kellogg’s Grove Fort"), N(PROSE)]],
  ["headingParagraphs", [N(PROSE), N("Battle of Pecatonica."), N(PROSE)], [N(PROSE), N("Thomas Prince, Esq."), N(PROSE), N("U. S. Grant."), N(PROSE)]],
  ["lostInitials", [H("Chapter I"), N("uch was the dawn of Freedom.")], [H("Chapter I"), N("Such was the dawn of Freedom.")]],
  ["yearlessDates", [H("Second Inaugural Address, January 20"), N("Text.")],
    [H("Second Inaugural Address, January 20, 1937"), N("Text.")]],
  ["verseAsParagraphs", [N("Here lies the body"), N("Of Benjamin Franklin, printer"), N("Like the cover of an old book"), N("Its contents torn out")],
    [N("Here lies the body<br>Of Benjamin Franklin, printer<br>Like the cover of an old book<br>Its contents torn out")]],
];

for (const [defect, faulty, edited] of CASES) {
  test(`${defect}: ${JSON.stringify(faulty[faulty.length - 1].t).slice(0, 50)}`, () => {
    const withHeaders = (entries) => [H("Title"), N("Opening."), H("Next"), N("Text."), ...entries];
    assert.ok(lintBook({ key: "fixture", entries: withHeaders(faulty), footnotes: [] }).defects[defect] > 0,
      `${defect} is found`);
    const clean = lintBook({ key: "fixture", entries: withHeaders(edited), footnotes: edited.some((e) => e.t.includes("¹")) ? [{ n: "1", t: "A tree in the river." }] : [] });
    assert.deepEqual(Object.entries(clean.defects).filter(([, v]) => v), [], "the edited book is clean");
  });
}

test("a footnote's own text is checked too", () => {
  const book = { key: "fixture", entries: [H("A"), N("x¹"), H("B"), N("y")], footnotes: [{ n: "1", t: "See page ." }] };
  assert.equal(lintBook(book).defects.pageHusks, 1);
});
