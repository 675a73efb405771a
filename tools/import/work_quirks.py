# SPDX-License-Identifier: GPL-3.0-or-later
"""The quirk table's entries, one per work (see quirks.py for the options)."""
import re

from amendments import AMENDMENTS
from blocks import ITAL_OFF, ITAL_ON, BR, Heading, Image, Para, plain
from cleanup import title_case
from quirks import quirk

BACK_MATTER = r"^(INDEX|Index|GENERAL INDEX|INDEX OF SUBJECTS|INDEX TO PART)\.?$"


def _number_paragraphs(work):
    """Cited by paragraph number: every paragraph of the text gets 1, 2, ..."""
    n = 0
    for b in work.blocks:
        if isinstance(b, Para):
            n += 1
            b.st = str(n)


def _front_lines(work):
    """A dedication or motto set in capitals, line by line as the title page sets it, keeps its lines, each
    in title case; its lines in capitals and small letters stay as they are."""
    for b in work.blocks:
        if isinstance(b, Para) and b.kind:
            b.text = BR.join(title_case(l) if not re.search(r"[a-z]", plain(l)) else l for l in b.text.split(BR))


def _drop_title_heading(work):
    work.blocks = [b for b in work.blocks if not (isinstance(b, Heading) and b.level == 1)]


quirk("myths-of-the-cherokee",
      start=r"^I\W+INTRODUCTION$", end=BACK_MATTER,
      drop=[r"^\[?Back\]?$"])

def _algonquin(work):
    """A part's long title is set on two or three lines, each taken for a heading of its own:
    "The Merry Tales of Lox, the Mischief Maker, / Commonly Known as the Indian Devil"."""
    out = []
    for b in work.blocks:
        t = plain(b.text).strip() if isinstance(b, Heading) else ""
        if out and isinstance(out[-1], Heading) and re.match(r"(Commonly|With|Also) ", t):
            word = t.split(" ")[0]
            sep = "; " if word == "Also" else ", "
            out[-1].text += sep + (word.lower() if word != "Commonly" else word) + b.text[b.text.index(word) + len(word):]
            continue
        out.append(b)
    work.blocks = out


quirk("algonquin-legends-of-new-england", after=_algonquin,
      # The poem's author, set under it in capitals, is no heading.
      demote=[r"ARTHUR WENTWORTH EATON\."],
      # The contents and the list of illustrations run from CONTENTS to the second INTRODUCTION
      # (the first is the contents' own entry); the half-title after the introduction goes too.
      start=r"^PREFACE\.?$", cut=[(r"^CONTENTS$", r"^INTRODUCTION$"), (r"^INTRODUCTION$", r"^INTRODUCTION$")],
      drop=[r"^\[?Frontispiece", r"^THE ALGONQUIN LEGENDS OF NEW ENGLAND\.$"])

quirk("stories-the-iroquois-tell",
      start=r"^ACKNOWLEDGMENT$", drop_images=[r"img002[a-c]", r"tailpiece", r"img003"],
      # The chiefs' signatures under the foreword, each under its title: two are short enough to
      # pass for ornaments, and the titles are no headings.
      keep_images=[r"img009[a-f]"], demote=[r"Chief of [\w ]+,"])

quirk("ojibwe-indian-fairy-book",
      start=r"^PREFACE\.$", drop=[r"^THE END\.?$"], refs={"re": r"^([IVXL]+)\.\s", "kind": "h"})

def _lenape(work):
    """The Walum Olum's title page (title, "or", "Red Score,", "of the", "Lenâpé.") is one heading; the
    song's five parts, their synopses and their notes are numbered I to V, and the book calls them
    its parts."""
    out = []
    for b in work.blocks:
        t = plain(b.text).strip() if not isinstance(b, Image) else ""
        if out and isinstance(out[-1], Heading) and plain(out[-1].text).startswith("The Walum Olum") \
                and isinstance(b, Para) and t in ("or", "RED SCORE,", "of the", "LENÂPÉ."):
            out[-1].text += (", " if t == "or" else " ") + (title_case(t) if t.isupper() else t).rstrip(".")
            continue
        if isinstance(b, Heading) and re.fullmatch(r"[IV]+", t):
            b.text = "Part " + t
        out.append(b)
    work.blocks = out


quirk("lenape-and-their-legends", after=_lenape, keep_notes_heading=True,
      own_punctuation=True,  # the Walum Olum's Lenape lines, whose commas are the transcription's
      start=r"^PREFACE\.$", end=r"^INDEX OF AUTHORS\.?$",
      # Cross-references name notes by their printed number, which the renumbering keeps.
      html_subs=[(r"Footnote \[(\d+)\]", r"note \1"),
                 # Braces drawn with characters: one groups the three Lenape tribes of a list; one gives a
                 # root's three forms, its letters stacked; one joins two ways of saying the future.
                 (r"(Minsi|Unami|Unalachtigo),(?:&nbsp;|&emsp;|\s)*\}", r"\1,"),
                 (r'<span class="m-left_10">\{L\}</span><br />\s*(<i>General Algonkin root</i>) 8\{N\} I\.', r"\1 8LI, 8NI or 8RI."),
                 (r'<span class="m-left_10">\{R\}</span><br />', ""),
                 (r"(<i>N'dellsintschi</i>,)&emsp; &nbsp;\}</span><br />\s*<span class=\"m-left_4\">or(?:&emsp;|&nbsp;|\s)*\}&emsp; I shall be thus\.</span><br />\s*"
                  r'<span class="m-left_5">(<i>Nantsch n\'dellsin</i>), \}</span>', r"\1 or \2, I shall be thus.</span>")],
      drop=[r"^CONTENTS\.$", r"^THE LENAPE AND THEIR LEGENDS\.$"])

quirk("old-indian-legends",
      start=r"^IKTOMI AND THE DUCKS$")

quirk("american-indian-stories",
      # The title page's motto stands before the contents, which go; the publisher's advertisement for Old
      # Indian Legends, with Helen Keller's letter, closes the book.
      start=r'^"?There is no great', cut=[(r"^CONTENTS$", r"^IMPRESSIONS OF AN INDIAN CHILDHOOD$")],
      front=[(r'"?There is no great.*', "epigraph")], end=r"^This Book should be in every home")

quirk("indian-boyhood",
      start=r"^I\. Hadakah")

quirk("soul-of-the-indian",
      start=r"^FOREWORD$", refs={"re": r"^([IVX]+)\.\s", "kind": "h"})

quirk("myths-and-legends-of-the-sioux",
      start=r"^FOREWORD$")

quirk("blackfeet-indian-stories",
      start=r"^TO THE READER$", drop=[r"^Blackfeet Indian Stories$"])

quirk("zuni-folk-tales",
      start=r"^INTRODUCTION$", drop=[r"^Back$"],
      # The transcriber's notes: the four amendments they list are already made in the e-text.
      skip_classes=["tnote", "bbox"])

quirk("autobiography-of-black-hawk", after=_front_lines,
      # Patterson's dedication of 1882, the copyright entry of 1833 and LeClair's certificate stand before the
      # contents, which go.
      start=r"^AS A TOKEN OF HIGH REGARD", cut=[(r"^Contents$", r"^ORIGINAL DEDICATION\.?$")],
      front=[(r"AS A TOKEN OF HIGH REGARD.*", "dedication")],
      # The sections of the war's history and of the appendix are set as paragraphs in capitals; the
      # signatures are not sections.
      subheadings=[r"(?!BLACK HAWK\.$|THE EDITOR\.$|[A-Z]\. |MA-NE-SO-NO)[A-Z][A-Z'.,\- ]{4,80}"],
      # Two run-in heads open their sentence: they are its first words, not sections.
      html_subs=[(r"<p>\s*(THE TRIPLE CITIES|ARMORY AND ARSENAL)\s*</p>\s*<p>\s*(?=are widely|which are destined)", r"<p>\1 "),
                 # The copyright entry's "ss." (to wit), and the certificate's last line, set with the signature
                 # beside it.
                 (r"DISTRICT OF ILLINOIS, SS\.", "DISTRICT OF ILLINOIS, ss."),
                 (r"<pre[^>]*>\s*(Given under my hand, at the Sac and Fox agency, the day and date above)\s+written\.\s+"
                  r"(ANTOINE LE CLAIR,)\s+(U\.S\. Interpreter for the Sacs and Foxes\.)\s*</pre>",
                  r"<p>\1 written.</p><p>\2<br />\3</p>")])

quirk("history-of-plymouth-plantation",
      start=r"^INTRODUCTION\.$", end=r"^INDEX\.$", skip_classes=["sidenote"],
      # Bracketed numbers in the text are the manuscript's page numbers; the transcriber's
      # "[Greek: …]" stands for the Greek word Bradford printed.
      html_subs=[(r"\[(\d{1,3})\]", ""), (r"\[Greek: arsenokoitai\]", "\u1f00\u03c1\u03c3\u03b5\u03bd\u03bf\u03ba\u03bf\u1fd6\u03c4\u03b1\u03b9")])

quirk("day-of-doom",
      start=r"^MEMOIR OF THE AUTHOR$", verse_line_classes=["verse"], skip_classes=["sidenote"],
      number_paras=r"([IVXLC]+)\.")

quirk("rowlandson-captivity-narrative",
      start=r"^On the tenth of February 1675")

quirk("wonders-of-the-invisible-world",
      start=r"^INTRODUCTION\.$", end=r"^THE END\.$",
      refs={"re": r"^(?:Section|§)\s*([IVXL]+)\b", "kind": "h"},
      # The initial letter, hidden in the e-text behind a drop-cap picture.
      html_subs=[(r'<span style="display:none;">(\w)</span>', r"\1")])

quirk("journal-of-john-woolman",
      start=r"^INTRODUCTION$", end=r"^THE TEMPLE PRESS", drop_images=[r"^end\."])

quirk("letters-from-an-american-farmer",
      start=r"^INTRODUCTION$", end=r"^The End$",
      # The contents run to the title page of the first edition; the introduction's signature and
      # place are no headings.
      cut=[(r"^CONTENTS$", r"^LETTERS FROM AN AMERICAN FARMER;$")],
      demote=[r"(?i)warren barton blake\.", r"(?i)bradford hills, west chester,? pennsylvania\."],
      text_subs=[(r"^WARREN BARTON BLAKE\.$", "Warren Barton Blake.")],  # too short to be title-cased as a capital paragraph
      refs={"re": r"^LETTER ([IVX]+)\b", "kind": "h"})

quirk("the-scarlet-letter",
      # Its pictures without a caption are the chapters' head- and tailpieces and pictured initials.
      uncaptioned_are_ornaments=True,
      start=r"^PREFACE TO THE SECOND EDITION\.?$", end=r"^Cambridge: Electrotyped|^Typos fixed",
      drop=[r"^The Scarlet Letter\.?$", r"^Drawn by Mary Hallock Foote"])

quirk("twice-told-tales",
      start=r"^THE GRAY CHAMPION\.$")


def _declaration(work):
    # PG #1 holds nine documents; only the Declaration is this work. The
    # facsimile pages of Jefferson's draft close it.
    blocks = work.blocks
    heads = [i for i, b in enumerate(blocks) if isinstance(b, Heading) and "DECLARATION OF INDEPENDENCE" in plain(b.text).upper()]
    start = heads[1] if len(heads) > 1 else heads[0]
    end = next(i for i, b in enumerate(blocks) if i > start and isinstance(b, Heading) and "Etext #2" in plain(b.text))
    draft = next(i for i, b in enumerate(blocks) if isinstance(b, Heading) and "HANDWRITTEN DRAFT" in plain(b.text).upper())
    pages = [b for b in blocks[draft:] if isinstance(b, Image)]
    for n, img in enumerate(pages, 1):
        img.alt = "Jefferson\u2019s draft of the Declaration, page %d of %d" % (n, len(pages))
    tail = [Heading("Jefferson\u2019s Handwritten Draft", 2)] + pages
    work.blocks = blocks[start + 1:end] + tail


quirk("declaration-of-independence", hook=_declaration, keep_images=[r"^dec\dth"])


def _constitution(work):
    blocks, article = [], ""
    for b in work.blocks:
        t = plain(b.text).strip() if not isinstance(b, Image) else ""
        m = re.fullmatch(r"(?i)article ([IVX]+)\.?", t)
        if isinstance(b, Heading) and m:
            article = m.group(1).upper()
            b = Heading("Article " + article, 2, article)
        elif isinstance(b, Heading):
            continue  # the document's title, which the title page already gives
        else:
            m = re.match(r"Section\.? (\d+)\.?", t)
            if m and article:
                b.st = "%s.%s" % (article, m.group(1))
        blocks.append(b)
    blocks.append(Heading("Amendments", 1))
    for number, year, paras in AMENDMENTS:
        n = _roman_to_int(number)
        blocks.append(Heading("Amendment %s" % number, 2, "A%d" % n))
        first = True
        for p in paras:
            m = re.match(r"Section (\d+)\. ", p)
            st = "A%d.%s" % (n, m.group(1)) if m else ""
            blocks.append(Para(p, st))
            first = False
        blocks.append(Para(ITAL_ON + "Ratified %d." % year + ITAL_OFF))
    work.blocks = blocks


def _roman_to_int(r):
    vals = {"I": 1, "V": 5, "X": 10, "L": 50, "C": 100}
    total = 0
    for i, c in enumerate(r):
        v = vals[c]
        total += -v if i + 1 < len(r) and vals[r[i + 1]] > v else v
    return total


quirk("united-states-constitution", hook=_constitution,
      # Two slips of the e-text against the engrossed copy.
      html_subs=[(r"We the people", "We the People"), (r"James Mchenry", "James McHenry")])

quirk("common-sense",
      start=r"^INTRODUCTION\.$", end=r"^On Common Sense$")

quirk("the-american-crisis",
      start=r"^EDITOR.S PREFACE\.$",
      # Two pieces' titles are set with the signature before them in one preformatted block.
      html_subs=[(r"<pre[^>]*>\s*C\. S\.\s*THE CRISIS EXTRAORDINARY\s*ON THE SUBJECT OF TAXATION\.\s*</pre>",
                  "<p>C. S.</p><h2>THE CRISIS EXTRAORDINARY: ON THE SUBJECT OF TAXATION.</h2>"),
                 (r"<pre[^>]*>\s*A SUPERNUMERARY CRISIS\s*TO SIR GUY CARLETON\.\s*</pre>",
                  "<h2>A SUPERNUMERARY CRISIS: TO SIR GUY CARLETON.</h2>")],
      refs={"re": r"^THE CRISIS\.? ([IVX]+)\b", "kind": "h"}, drop=[r"^THE CRISIS$"])

def _federalist_notes(work):
    """Each paper's notes follow its signature as numbered paragraphs, and the
    text marks them "(1)" against the word: they become footnotes."""
    out, paper, body, pending = [], 0, [], False
    for b in work.blocks:
        if isinstance(b, Heading):
            paper += 1
            body, pending = [], False
        elif isinstance(b, Para):
            t = plain(b.text).strip()
            if re.fullmatch(r"PUBLIUS\.?", t):
                pending = True
            else:
                m = re.match(r"(\d+)\. ", t)
                if pending and m:
                    nid = "fed%d-%s" % (paper, m.group(1))
                    mark = re.compile(r"(?<=\S)\(%s\)" % m.group(1))
                    for p in body:
                        if mark.search(p.text):
                            p.text = mark.sub("\x04" + nid + "\x05", p.text, count=1)
                            work.notes[nid] = b.text[b.text.index(m.group(0)) + len(m.group(0)):]
                            break
                    else:
                        out.append(b)
                    continue
                body.append(b)
        out.append(b)
    work.blocks = out


# Five papers print two versions of a passage, each closed by "(E1)", and a note after the signature says so.
# The text is the McLean edition's (1788), which modern editions follow; the other version is a footnote
# where its words differ, and goes where only the paragraphing does (No. 70).
FEDERALIST_VARIANTS = {
    # paper: (the version kept, 0 or 1; whether the other becomes a note)
    36: (0, True),
    56: (0, True),
    70: (1, False),
}
VARIANT = re.compile(r"\((.*?)\)\(E1\)", re.S)


def _federalist_variants(work):
    out, paper, version, versions = [], 0, [], []
    for b in work.blocks:
        t = plain(b.text).strip() if not isinstance(b, Image) else ""
        if isinstance(b, Heading):
            m = re.match(r"FEDERALIST No\. (\d+)", t)
            paper = int(m.group(1)) if m else paper
        elif re.match(r"E1\. ", t):
            continue  # the note that says two versions are printed
        elif paper in FEDERALIST_VARIANTS and (t.startswith("(") or version):
            version.append(b)  # a version runs from its "(" to its "(E1)", over one paragraph or more
            if t.endswith("(E1)"):
                versions.append(version)
                version = []
                if len(versions) == 2:
                    out.extend(_choose(work, paper, versions))
                    versions = []
            continue
        elif "(E1)" in b.text and paper == 77:
            # Two endings of one sentence: "all the (good, without the ill.)(E1) (good of that of …)(E1)".
            m = re.search(r"\(good, without the ill\.\)\(E1\) \((good of that of appointment.*?)\)\(E1\)", b.text)
            nid = "fedvar77"
            work.notes[nid] = "Other editions end the sentence: \u201c\u2026would produce all the good, without the ill.\u201d"
            b.text = b.text[:m.start()] + m.group(1) + "\x04" + nid + "\x05" + b.text[m.end():]
        elif "wished for.(E1)" in b.text:
            nid = "fedvar68"
            work.notes[nid] = "Some editions read \u201cdesired\u201d for \u201cwished for.\u201d"
            b.text = b.text.replace("wished for.(E1)", "wished for.\x04" + nid + "\x05")
        out.append(b)
    work.blocks = out


def _choose(work, paper, versions):
    """The kept version of a passage (a list of paragraphs), the other as its note."""
    keep, note = FEDERALIST_VARIANTS[paper]
    as_list = versions
    for v in as_list:
        v[0].text = re.sub(r"^(\W*)\(", r"\1", v[0].text, count=1)
        v[-1].text = re.sub(r"\)\(E1\)\s*$", "", v[-1].text)
    kept, other = as_list[keep], as_list[1 - keep]
    if note:
        nid = "fedvar%d" % paper
        work.notes[nid] = "Other editions give this paragraph as: \u201c" + " ".join(p.text for p in other) + "\u201d"
        kept[-1].text += "\x04" + nid + "\x05"
    return kept


def _federalist(work):
    _federalist_variants(work)
    _federalist_notes(work)


quirk("the-federalist-papers", hook=_federalist,
      start=r"^FEDERALIST No\. 1\.",
      refs={"re": r"^FEDERALIST No\. (\d+)[.:]", "kind": "h"},
      # Where each paper first appeared: a dateline, not a division.
      demote=[r"(For|From) (the|McLEAN|MCLEAN).*"])

FRANKLIN_SCHEDULE = (
    "<p><i>The Morning.</i> <i>Question.</i> What good shall I do this day?<br>"
    "5\u20137. Rise, wash, and address <i>Powerfull Goodness!</i> Contrive day's business, and take the "
    "resolution of the day: prosecute the present study, and breakfast.<br>"
    "8\u201311. Work.<br>"
    "<i>Noon.</i> 12\u20131. Read, or overlook my accounts, and dine.<br>"
    "2\u20135. Work.<br>"
    "<i>Evening.</i> <i>Question.</i> What good have I done to-day?<br>"
    "6\u20139. Put things in their places. Supper. Music or diversion, or conversation. Examination of the day.<br>"
    "<i>Night.</i> 10\u20134. Sleep.</p>")

quirk("autobiography-of-franklin",
      # The extract from his will that the end papers print (the list of plates gives it) stands before the
      # introduction, as the book's motto.
      start=r'^"I was born in Boston', end=r"^BIBLIOGRAPHY$", front=[(r'"I was born in Boston.*', "epigraph")],
      # The inscription on his parents' stone, a line to an element.
      line_classes=["center_small2"],
      drop=[r"^(AUTOBIOGRAPHY|OF|BENJAMIN FRANKLIN)$"],
      drop_images=[r"img00[12]\.", r"illus-003"],
      # The drop cap I is a word of its own.
      html_subs=[(r'<img src="images/block-i\.jpg"[^>]*>BEGAN', "I BEGAN"),
                 # The scheme of the day is drawn as six tables of braces and hour cells: its hours and
                 # tasks read as one block, a line for each part of the day.
                 (r'<div class="center">(<span class="smcap2">Josiah\s+Franklin</span>,)</div>', r'<div class="center_small2">\1</div>'),
                 (r'<table class="inline" summary="schedule">(?:(?!<p\b).)*</table>', FRANKLIN_SCHEDULE),
                 (r'<p class="new3">("I was born in Boston.*?)</p>(.*?)(<h3><a name="INTRODUCTION")',
                  r"\2<p>\1<br />&mdash;From his will.</p>\3")])

quirk("adams-familiar-letters",
      start=r"^PREFACE\.$", end=r"^INDEX\.$",
      # A stray copy of the next paragraph's note marker, without a link.
      html_subs=[(r"better humor\.\[129\]", "better humor.")],
      refs={"re": r"^(\d+)\. ", "kind": "h"},
      drop=[r"^FAMILIAR LETTERS$", r"^OF$", r"^JOHN ADAMS AND HIS WIFE\.$"])  # the half-title

def _inaugurals(work):
    for b in work.blocks:
        if isinstance(b, Heading):
            m = re.match(r"^(.*?),? ((?:First |Second |Third |Fourth )?Inaugural Address),? (?:[A-Z][a-z]+day,? )?(.*)$", b.text)
            if m:
                b.text = "%s, %s, %s" % m.groups()


quirk("inaugural-addresses",
      start=r"^George Washington First Inaugural", drop=[r"^END$", r"^\d\d?:\d\d [AP]\.M\."],
      # The 2013 address keeps the White House press release's letterhead, which is no part of it.
      cut=[(r"^The White House$", r"^Vice President Biden, Mr\. Chief Justice")],
      # The press release's speaker label before the 2013 address is no part of it.
      html_subs=[(r"THE PRESIDENT:\s*", "")],
      # The salutations are set as subheadings in the source.
      demote=[r"(My )?([Ff]ellow[- ]?)?([Cc]itizens|[Cc]ountrymen).*"], hook=_inaugurals,
      # Hoover's (1929) and Johnson's (1965) addresses are printed with the sections' titles as paragraphs.
      subheadings=[r"(?i)OUR PROGRESS|The Failure of Our System of Criminal Justice|Enforcement of the Eighteenth Amendment|"
                   r"A National Investigation|The Relation of Government to Business|Cooperation by the Government|"
                   r"PUBLIC HEALTH|WORLD PEACE|Party Responsibilities|Special Session of the Congress|"
                   r"Other Mandates from the Election|The American Covenant|(?:JUSTICE|LIBERTY|UNION) AND CHANGE|THE AMERICAN BELIEF"])

quirk("jefferson-memoir-and-letters-1", capitalise_headings=True, letters=True,
      # The title over the Declaration's text as the memoir gives it.
      subheadings=[r"The Declaration of Independence\."],
      start=r"^PREFACE\.$", refs={"re": r"^LETTER,? ([IVXLC]+)\b", "kind": "h"},
      # The note's subject, bracketed by the transcriber, becomes part of its heading; a broken
      # bar stands before the blank left for the sum.
      html_subs=[(r"\bTm: Jefferson", "Th: Jefferson"),  # the e-text's slip for his usual "Th:"
                 (r"\[NOTE E\.\]&mdash;(Monticello, November 1, 1778\.)&mdash;\[Re: Crimes and\s+Punishment\]",
                  r"NOTE E.&mdash;Crimes and Punishment&mdash;\1"),
                 (r"\u00a6(?:&mdash;)+-guineas", "&mdash;&mdash; guineas")])

quirk("jefferson-memoir-and-letters-2", capitalise_headings=True, letters=True,
      # The one letter whose heading the e-text sets as a paragraph.
      headings=[r"LETTER CLXVII\.\W+TO JOHN JAY, November 14, 1788"],
      start=r"^LETTER I\.", cut=[(r"^LETTER I\. TO RICHARD HENRY LEE, April 22, 1786 LETTER II", None)],  # the list of letters
      refs={"re": r"^LETTER,? ([IVXLC]+)\b", "kind": "h"},
      # Printer's slips (a copyright sign for an o, a broken bar) and the Greek words of the
      # letter to Peter Carr, printed as a picture, set as text.
      html_subs=[(r"\u00a9f the Count", "of the Count"), (r"Vergennes&rsquo;death", "Vergennes&rsquo; death"),
                 (r"refused\u00a6;", "refused;"),
                 (r'<a name="linkimage-0004"[^>]*>\s*<!-- IMG --></a>\s*<img src="images/greek2\.jpg"[^>]*>',
                  "\u03c4\u1f78 \u03ba\u03b1\u03bb\u1f78\u03bd")])

def _lincoln(work):
    """The half-title above the first speech repeats the book's title; the appendix holds the
    anecdotes alone, and its title and theirs make one heading."""
    out = []
    for b in work.blocks:
        t = plain(b.text).strip() if isinstance(b, Heading) else ""
        if re.fullmatch(r"LINCOLN.S SPEECHES AND LETTERS", t):
            continue
        if t == "ANECDOTES" and out and isinstance(out[-1], Heading) and plain(out[-1].text).strip() == "Appendix":
            out[-1].text = "Appendix: Anecdotes"
            continue
        out.append(b)
    work.blocks = out


quirk("speeches-and-letters-of-lincoln", hook=_lincoln,
      # The contents (with its own "Appendix" heading) and the publishers' note.
      start=r"^INTRODUCTION$", cut=[(r"^CONTENTS$", r"^LINCOLN.S SPEECHES AND LETTERS$")],
      drop_images=[r"illus26", r"illus259", r"illus00[12]"])

# Grant's notes, and his publishers', are printed in the e-text where the page had them: a bracketed
# paragraph after the one that carries the reference (its mark lost), or a bracketed aside in the sentence.
GRANT_NOTE_PARAS = re.compile(
    r"\[?(?:NOTE[.:]\W*|(?=General Garland expressed|Mentioned in the reports|The Mexican war made three|"
    r"Colonel Ellet reported|In this order authority|During this winter the citizens|"
    r"One of Colonel Ellet.s vessels|General John A\. Logan, upon whom))")
# Where a note's place is a word of the paragraph before rather than its end.
GRANT_NOTE_ANCHORS = {"One of Colonel Ellet": "raised the Queen of the West"}
GRANT_NOTE_ASIDES = re.compile(
    r"\s*\[((?:Afterwards General|C\. B\. Lagow|Meant Edward|General John G\.|See (?:letter|instructions|Appendix|orders))[^\]]*)\]")


def _grant_notes(work):
    """Each note becomes a footnote, its reference at the end of the paragraph it follows (or at the
    word it explains), its brackets and its label ("NOTE.—") dropped; the aside in a sentence becomes a
    footnote at its place."""
    out = []
    for b in work.blocks:
        if isinstance(b, Para):
            b.text = GRANT_NOTE_ASIDES.sub(lambda m: _grant_note(work, m.group(1)), b.text)
            m = GRANT_NOTE_PARAS.match(b.text)
            if m:
                host = next(p for p in reversed(out) if isinstance(p, Para))
                mark = _grant_note(work, re.sub(r"\]\s*$", "", b.text[m.end():]))
                anchor = next((a for k, a in GRANT_NOTE_ANCHORS.items() if b.text.startswith(k)), None)
                if anchor:
                    host.text = host.text.replace(anchor, anchor + mark, 1)
                else:
                    host.text = host.text.rstrip() + mark
                continue
        out.append(b)
    work.blocks = out


def _grant_note(work, text):
    nid = "grant%d" % (len(work.notes) + 1)
    work.notes[nid] = text.strip()
    return "\x04" + nid + "\x05"


quirk("personal-memoirs-of-grant", hook=_grant_notes,
      start=r"^PREFACE\.$", drop_images=[r"titlepage", r"dedication", r"firstpage"],
      cut=[(r"^VOLUME I\.$", r"^CHAPTER I\.$")],  # both volumes' contents and the list of maps
      # A transcriber's gloss and a stray escaped break tag are not Grant's.
      html_subs=[(r",\s*\[The old\s+name for what we now call a Migraine Headache\. D\.W\.\]", ","),
                 (r"\s*&lt;&lt;br&gt;", "")])

quirk("roosevelt-autobiography",
      start=r"^FOREWORD$", drop=[r"^THEODORE ROOSEVELT$"])


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def _lewis_clark(work):
    """The journals have no divisions of their own: a header per month of
    the dated entries gives the reader a way through them."""
    out, month = [], None
    for b in work.blocks:
        if isinstance(b, Heading) and not re.match(r"(?i)the journals", plain(b.text)):
            b = Para(b.text)
        if isinstance(b, Heading):
            continue
        if isinstance(b, Para):
            m = re.match(r"\[(\w[^\],]*), ([A-Z][a-z]+)\.? (\d{1,2})(?:st|nd|rd|th)?,? (\d{4})\]\s*", b.text)
            if m:
                key = (m.group(2), m.group(4))
                order = (int(m.group(4)), MONTHS.index(m.group(2)) if m.group(2) in MONTHS else 0)
                # Lewis's and Clark's entries for the same days sometimes follow
                # each other out of order: a month gets its header once.
                if month is None or order > month:
                    month = order
                    out.append(Heading("%s %s" % key, 2))
                b.text = ITAL_ON + "%s, %s %s, %s" % m.groups() + ITAL_OFF + BR + b.text[m.end():]
        out.append(b)
    work.blocks = out


quirk("journals-of-lewis-and-clark",
      # The writers' own spelling and punctuation ("i,e", "over- Some"), which the keyboard-slip fixes would undo.
      own_punctuation=True,
      # The journals use a hyphen for a dash, and stars of their own.
      text_subs=[(r"(?<=\w)-(?=[ \t]|\n[ \t]*\n|\n\[)", "--"), (r"(?<=[\w.,;])\*+", ""),
                 (r",_(?=\w)", ", "), (r"_+", "____")],
      # Lists and tables (names, bearings, the contents of boxes) are paragraphs of short lines.
      list_rows=True,
      start=r"^\[Clark, May 14, 1804\]", hook=_lewis_clark, headings=[r"THE JOURNALS OF LEWIS AND CLARK"],
      drop=[r"^PG Editor"])

quirk("the-oregon-trail",
      start=r"^CHAPTER I$")

def _canyons(work):
    """The HTML keeps the printed page's running heads (the book's title, the
    chapter's title, page numbers) between the paragraphs, often splitting a
    paragraph in two: the heads go and the halves are joined again."""
    titles = {plain(b.text).strip().rstrip(".").upper() for b in work.blocks if isinstance(b, Heading)}
    out, open_caption = [], None
    for b in work.blocks:
        if isinstance(b, Para) and out and isinstance(out[-1], Image):
            t = plain(b.text).strip()
            letters = [c for c in t if c.isalpha()]
            head = re.sub(r"^([IVXLC]+|\d+)\s+|\s+([IVXLC]+|\d+)$", "", t).rstrip(".").upper()
            if (t and len(t) < 160 and sum(c.isupper() for c in letters) > 0.7 * len(letters)
                    and head not in titles and head not in ("CANYONS OF THE COLORADO", "CANTONS OF THE COLORADO", "PAGE")):
                if open_caption is out[-1] and t.endswith("."):
                    out[-1].alt += " " + title_case(t.rstrip("."))  # the end of a caption set on two lines
                    open_caption = None
                    continue
                if open_caption is None:
                    out[-1].alt = title_case(t.rstrip("."))  # the plate's caption, set below it
                    open_caption = out[-1] if not re.search(r"[.!?\"\u201d]$", t) else None
                    continue
        open_caption = None
        if isinstance(b, Para):
            t = plain(b.text).strip()
            bare = re.sub(r"^([IVXLC]+|\d+)\s+|\s+([IVXLC]+|\d+)$", "", t).rstrip(".").upper()
            shout = len(t) < 90 and not re.search(r"[a-z]", t)
            if bare in titles or bare in ("CANYONS OF THE COLORADO", "PAGE", "") or re.fullmatch(r"[IVXLC]+|\d+", t) or shout:
                if not out or not isinstance(out[-1], Heading):
                    continue
            k = len(out) - 1
            while k >= 0 and isinstance(out[k], Image):
                k -= 1  # a plate printed between the two halves
            if k >= 0 and isinstance(out[k], Para) and re.match(r"[a-z]", t) and not re.search(r"[.!?:\u201d]$", plain(out[k].text)):
                if re.search(r"[a-z]-$", out[k].text):
                    out[k].text = out[k].text[:-1] + b.text  # a word broken across the page
                else:
                    out[k].text += " " + b.text
                continue
        if isinstance(b, Para) and out and isinstance(out[-1], Heading) and re.search(r"\b(the|of|and|to|from)$", plain(out[-1].text), re.I) and len(plain(b.text)) < 80:
            out[-1].text += " " + b.text  # a chapter title set on two lines
            continue
        out.append(b)
    work.blocks = out


quirk("canyons-of-the-colorado",
      # Wood engravings of rock and water: a lower allowance shows no loss at reading size.
      image_bytes_per_pixel=0.06,
      start=r"^PREFACE\.$", end=BACK_MATTER, headings=[r"CHAPTER [IVXL]+\."], heading_follows=True,
      cut=[(r"^CONTENTS\.$", r"^CHAPTER I\.$")],
      hook=_canyons, html_subs=[(r"<i>\\</i>", "")])

quirk("life-on-the-mississippi",
      # Many small line drawings: they keep their detail at a lower allowance.
      image_bytes_per_pixel=0.06,
      start=r"^THE .BODY OF THE NATION.$", drop_images=[r"^front2", r"^titlepage", r"^624\."],
      # The e-text lost the apostrophe of a chapter title.
      html_subs=[(r"A DYING MAN S CONFESSION", "A DYING MAN'S CONFESSION")],
      # The two legends told in chapter LIX have their titles as paragraphs in capitals.
      subheadings=[r"PEBOAN AND SEEGWUN\.", r"A LEGEND OF WHITE-BEAR LAKE\."])

quirk("narrative-of-frederick-douglass",
      start=r"^PREFACE$", drop=[r"^THE END$"],
      # The e-text's own modern sketch of his life, under his name, is not his.
      cut=[(r"^FREDERICK DOUGLASS\.$", r"^CHAPTER I\.?$")],
      html_subs=[
          # The marriage certificate's two notes, set under it as its last lines, are footnotes at their marks.
          (r'<pre[^>]*>\s*"This may certify, that I joined together in holy matrimony Frederick\s+Johnson\*\* and Anna Murray,'
           r'(.*?)"JAMES W\. C\. PENNINGTON\s*"(<i>New York, Sept\. 15, 1838</i>)"\s*\*She was free\.\s*'
           r'\*\*(I had changed my name.*?)</pre>',
           r'<p>"This may certify, that I joined together in holy matrimony Frederick Johnson{footnote [\3]} and Anna '
           r'Murray,{footnote [She was free.]}\1</p><p>"JAMES W. C. PENNINGTON<br/>"\2"</p>'),
          # Garrison's signature and the preface's dateline are two lines.
          (r"WM\. LLOYD GARRISON BOSTON,<br />", "WM. LLOYD GARRISON.<br />BOSTON, ")])

quirk("my-bondage-and-my-freedom",
      start=r"^EDITOR.S PREFACE$", drop=[r"^\d+ \(return\)"])

quirk("incidents-of-a-slave-girl",
      start=r"^Preface By The Author$", cut=[(r"^Contents$", r"^Incidents$")],
      headings=[r"[IVXL]+\. .{3,90}", r"Preface By The Author", r"Introduction By The Editor", r"Appendix"],
      not_headings_re=[re.compile(r".*")])

quirk("twelve-years-a-slave", after=_front_lines,
      # The dedication to Mrs. Stowe and Cowper's lines stand before the contents, which go.
      start=r"^TO HARRIET BEECHER STOWE", end=r"^THE END$|^The transcriber made",
      cut=[(r"^CONTENTS\.$", r"^EDITOR.S PREFACE\.$")],
      front=[(r"TO HARRIET BEECHER STOWE.*", "dedication"), (r".Such dupes are men to custom.*", "epigraph")])

quirk("uncle-toms-cabin",
      start=r"^VOLUME I$",
      # Mrs. Stowe's note naming the "American divine" and the modern editor's note on him are printed as one:
      # hers stays at the word, the editor's follows the words of his that she quotes.
      html_subs=[(r"divine\*( tells us has <i>&ldquo;no evils but such as are inseparable from\s+any other relations in social "
                  r"and domestic life</i>\.&rdquo;)",
                  r"divine{footnote [Dr. Joel Parker of Philadelphia. [Mrs. Stowe&rsquo;s note.]]}\1"
                  r"{footnote [Presbyterian clergyman (1798&ndash;1873), a friend of the Beecher family. Mrs. Stowe attempted "
                  r"unsuccessfully to have this identifying note removed from the stereotype-plate of the first edition.]}"),
                 (r"<pre[^>]*>\s*\* Dr\. Joel Parker of Philadelphia\..*?</pre>", ""),
                 (r"\(1759-\s+1833\)", "(1759&ndash;1833)"),
                 # The question the low fellows put to Tom lost its opening quote.
                 (r"said to him&mdash;Tom,(\s+why don&rsquo;t you make tracks)", r"said to him&mdash;&lsquo;Tom,\1")])

quirk("up-from-slavery",
      # The dedication stands before the contents, which go.
      start=r"^This volume is dedicated", front=[(r"This volume is dedicated.*", "dedication")],
      drop=[r"^Preface Introduction UP FROM SLAVERY"], demote=[r"UP FROM SLAVERY"])

quirk("souls-of-black-folk",
      start=r"^To Burghardt and Yolande", front=[(r"To Burghardt and Yolande.*", "dedication")], drop=[r"^THE END$"],
      html_subs=[
          # The dedication's two lines, set as a heading.
          (r'<H3 ALIGN="center">\s*(To Burghardt and Yolande)\s*<BR><BR>\s*(The Lost and the Found)\s*</H3>', r"<P>\1<BR>\2</P>"),
          # The e-text lost the initial of the paragraph after the drop cap of the original.
          (r"<P>\s*uch was the dawn of Freedom", "<P>Such was the dawn of Freedom")],
      refs={"re": r"^([IVX]+)[.:] ", "kind": "h"})

quirk("walden-or-life-in-the-woods",
      start=r"^Economy$", end=r"^ON THE DUTY OF CIVIL DISOBEDIENCE$")

quirk("civil-disobedience",
      start=r"^I heartily accept", after=_number_paragraphs,
      # Words this e-text lost, which the essay's other printing in the corpus (after Walden) has.
      html_subs=[(r"such as a great many have\s+described them; seen from a higher still",
                  "such as a great many have described them; but seen from a point of view a little higher, they are "
                  "what I have described them; seen from a higher still"),
                 (r"emerged a gray-headed", "emerged a tottering and gray-headed"),
                 (r"I will still make use and get", "I will still make what use and get"),
                 (r"Do not they stand in same\s+relation", "Do not they stand in the same relation")])

def _emerson(work):
    """Each essay's motto (verses, a quotation and its source) stands before
    the essay's heading in the source: it moves under the heading, without
    the repeated essay title that opens it."""
    blocks = work.blocks
    out = []
    for b in blocks:
        if isinstance(b, Heading):
            motto = []
            while out and isinstance(out[-1], Para) and ("\x03" in out[-1].text or len(plain(out[-1].text)) < 150):
                motto.insert(0, out.pop())
            title = re.sub(r"^[IVX]+\.\s*", "", plain(b.text)).strip().rstrip(".").upper()
            if motto:
                first = motto[0].text.split("\x03")
                if plain(first[0]).strip().rstrip(".").upper() == title:
                    motto[0].text = "\x03".join(first[1:])
                motto = [m for m in motto if plain(m.text).strip()]
            out.append(b)
            out.extend(motto)
            continue
        out.append(b)
    work.blocks = out


quirk("emerson-essays-first-series",
      start=r"^HISTORY\. There is no great", hook=_emerson, drop=[r"^Next Volume$"],
      # Compensation's one note: a "{1}" mark and its text in a preformatted block below.
      html_subs=[(r"\{1\}\s*</p>\s*<pre[^>]*>\s*1 (St\. Augustine[^<]*?)\s*</pre>", r"{footnote [\1]}</p>")],
      refs={"re": r"^([IVX]+)\. ", "kind": "h"})

quirk("how-the-other-half-lives",
      # The two halves of a tall plate, printed beside each other, repeat the whole plate shown above them.
      drop_images=[r"^i018[tb]\."],
      start=r"^PREFACE\.$", drop=[r"^HOW THE OTHER HALF LIVES\.$", r"^PAGE (Introduction|\w+.{0,80}\d+ )"])

def _hull_house(work):
    """The e-text came from a web edition that framed every chapter with its own notices: from the
    first "[Editor: …]" line after a chapter's text to its next heading, the lines are the web
    edition's (who entered the chapter, a volunteer's own words, the chapter's title and pages),
    not Addams's."""
    out, notice = [], None
    for b in work.blocks:
        if isinstance(b, Para) and re.match(r"\[Editor:", plain(b.text).strip()):
            notice = len(out) if notice is None else notice
        if isinstance(b, Heading) and notice is not None:
            del out[notice:]
            notice = None
        out.append(b)
    if notice is not None:
        del out[notice:]
    work.blocks = out


quirk("twenty-years-at-hull-house", hook=_hull_house,
      # The dedication stands before the preface, the contents and the lists of plates, which go.
      start=r"^TO THE MEMORY OF MY FATHER$", front=[(r"TO THE MEMORY OF MY FATHER", "dedication")], cut=[(r"^PREFACE$", r'^"Preface\." by Jane Addams')],
      drop=[r'^"Preface\." by Jane Addams', r"^From: Twenty Years", r"^\[A Celebration of\s*Women Writers\]"])

quirk("symbolism-of-freemasonry",
      start=r"^Preface\.?$", end=r"^Synoptical Index\.?$",
      refs={"re": r"^([IVXL]+)\. ", "kind": "h"})

def _mysteries(work):
    """A degree's title stands right above the first ceremony of it, both set as headings of one
    size: one heading, as the first degree's is."""
    out = []
    for b in work.blocks:
        if (isinstance(b, Heading) and out and isinstance(out[-1], Heading)
                and plain(out[-1].text).endswith("Degree") and plain(b.text).startswith("Ceremonies")):
            out[-1].text += ": " + b.text
            continue
        out.append(b)
    work.blocks = out


quirk("mysteries-of-free-masonry", after=_mysteries,
      start=r"^MORGAN.S EXPOSE", drop=[r"^\[THE END\.\]$"],
      # The diploma and the third heaven's triangle are small enough to pass for ornaments.
      keep_images=[r"diploma\.", r"triangle2\."],
      # The first lecture's title is set below its first section's, where every later lecture has it above.
      html_subs=[(r'(<h4>FIRST SECTION\.</h4>)\s*(<h4 class="sc">Lecture on the First Degree of Masonry\.</h4>)', r"\2\n\1")])

def _builders(work):
    """A chapter's title stands above its mottoes, and again, with the
    chapter's number, below them: one header, above the mottoes."""
    out = []
    for b in work.blocks:
        m = re.fullmatch(r"Chapter [IVXL]+: (.*)", plain(b.text).strip()) if isinstance(b, Heading) else None
        if m:
            k = len(out) - 1
            while k >= 0 and len(out) - k <= 8 and isinstance(out[k], Para):
                k -= 1
            if k >= 0 and isinstance(out[k], Heading) and plain(out[k].text).strip() == m.group(1).strip():
                out[k].text = b.text
                continue
        out.append(b)
    work.blocks = out


quirk("the-builders",
      start=r"^THE ANTEROOM$", end=r"^INDEX$", after=_builders)
