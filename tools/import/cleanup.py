# SPDX-License-Identifier: GPL-3.0-or-later
"""Work-independent clean-up: Gutenberg residue, page-number tags, headings
that are too long to be headings, and the typography pass."""
import csv
import os
import re

import typography
from blocks import BR, NOTE_OFF, NOTE_ON, Heading, Image, Para, plain, tidy_inline

RESIDUE = re.compile(
    r"gutenberg|^\s*(e-?text |html version |ebook )?(produced|prepared|transcribed|scanned|proofread)\b.{0,40}\bby\b|"
    r"distributed proofread|^\s*transcriber'?s?\W? ?notes?\b|^\s*\[?transcriber|pgdp\.net|online distributed|"
    r"^\s*end of (the )?(project|e-?book|etext)|this e-?(book|text) (is|was)|www\.|http", re.I)
BRACKET_TAG = re.compile(r"\[\s*(Illustration|Ill\.|Pg\.?|Page|p\.|Footnote|Sidenote|Blank Page)[^\]]*\]", re.I)


# A cross-reference to a page of the printed book, whose number (a link to that page)
# is gone: the whole phrase goes with it. "(p. )", "(see pages and )", "See page .",
# "(figure 2, page )".
_PAGE_WORD = r"(?:pp?\.|pages?)(?:\s|,|;|and\b|to\b|\u2013|-)*"
PAGE_HUSKS = [
    # "see page , “Tribal Synonymy.”", "see page and under Astu′gatâ′ga": the pointer to the section stays.
    (re.compile(r"\b([Ss]ee|[Cc]f\.) (?:pp?\.|pages?)\s*(?:,\s*|and\s+)(?=[\u201c\"]|under\b|number\b)"), r"\1 "),
    (re.compile(r"[,;]\s*for explanation see (?:pp?\.|pages?)\s*(?=\.)"), ""),
    (re.compile(r"\s*\((?:see |cf\. )?(?:also )?" + _PAGE_WORD + r"\)"), ""),
    (re.compile(r"(?<=[.!?\u201d)]) (?:See|Cf\.) (?:also )?" + _PAGE_WORD + r"\.(?= |$)"), ""),
    (re.compile(r"^(?:See|Cf\.) (?:also )?" + _PAGE_WORD + r"\.\s*"), ""),
    (re.compile(r"[,;]\s*(?:see )?(?:also )?" + _PAGE_WORD + r"(?=[.;)])"), ""),
    (re.compile(r"\b(See|Cf\.) (?:also )?" + _PAGE_WORD + r"(?<=,)\s*also\b"), r"\1 also"),
]


def clean_text(text):
    text = BRACKET_TAG.sub("", text)
    # Em spaces that lined up the columns of a table or the words of a gloss on the printed page:
    # one space between words, and the cells of a row apart by their separator alone.
    text = re.sub(r"[ \u00a0\u2003]*\u2003[ \u00a0\u2003]*", " ", text)
    text = re.sub(r"\[\s*\]", "", text)  # an emptied footnote or page tag
    for rx, rep in PAGE_HUSKS:
        text = rx.sub(rep, text)
    return tidy_inline(text)


def rejoin_prose(text):
    """Prose that kept the line breaks of the printed page (a quoted letter
    set line for line) reads as a paragraph again; verse, whose lines open
    with capitals and run short, keeps its breaks."""
    lines = text.split(BR)
    if len(lines) < 4:
        return text
    low = sum(1 for l in lines[1:] if re.match(r"[\x01\x02]*[a-z]", plain(l)))
    if low < 0.6 * (len(lines) - 1) or sum(len(plain(l)) for l in lines) / len(lines) <= 45:
        return text
    out = lines[0]
    for l in lines[1:]:
        out += l if re.search(r"[a-z]-$", out) else " " + l
    return out


# A note set inline by the transcriber: "{footnote [1. Hannibal, Missouri]}"; a long one
# runs over several paragraphs before its "]}".
NOTE_OPEN = re.compile(r"\s*\{\s*footnote\s*\[\s*(?:\d+\.\s*)?")
NOTE_CLOSE = re.compile(r"\]\s*\}")
# Fractions the transcriber spelt out in braces.
FRACTIONS = {"{half}": "\u00bd", "{quarter}": "\u00bc", "{three-quarters}": "\u00be"}


def inline_notes(work):
    """Notes the transcriber set inline in braces become real footnotes at the
    place they stand."""
    out, note, host = [], None, None
    for b in work.blocks:
        if isinstance(b, (Para, Heading)):
            for word, sign in FRACTIONS.items():
                b.text = b.text.replace(word, sign)
        if note is not None:
            if isinstance(b, Image):
                out.append(b)
                continue
            end = NOTE_CLOSE.search(b.text)
            if not end:
                note.append(b.text)
                continue
            note.append(b.text[:end.start()])
            work.notes[host] = BR.join(note)
            rest = b.text[end.end():].strip()
            if rest:
                out[-1].text += " " + rest if isinstance(out[-1], (Para, Heading)) else ""
            note = None
            continue
        if isinstance(b, (Para, Heading)):
            b.text = _notes_within(work, b.text)
            m = NOTE_OPEN.search(b.text)
            if m:
                host = "inline-%d" % (len(work.notes) + 1)
                note = [b.text[m.end():]]
                b.text = b.text[:m.start()] + NOTE_ON + host + NOTE_OFF
                if not plain(b.text).strip() and out and isinstance(out[-1], Para):
                    out[-1].text += b.text  # the note opens a paragraph of its own
                    continue
        out.append(b)
    work.blocks = out


def _notes_within(work, text):
    while True:
        m = NOTE_OPEN.search(text)
        end = NOTE_CLOSE.search(text, m.end()) if m else None
        if not end:
            return text
        nid = "inline-%d" % (len(work.notes) + 1)
        work.notes[nid] = text[m.end():end.start()].strip()
        text = text[:m.start()] + NOTE_ON + nid + NOTE_OFF + text[end.end():]


def is_residue(b):
    if isinstance(b, Image):
        return False
    return bool(RESIDUE.search(plain(b.text)))


# A file name ("front2.jpg (30K)", "illus-008", "p123") is not a caption; a word ("Sailboat", "Basin") is.
def _captions():
    """The caption table: (work key, picture file without extension) -> caption."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "captions.tsv"), encoding="utf-8") as f:
        rows = csv.DictReader((l for l in f if not l.startswith("#")), delimiter="\t", quoting=csv.QUOTE_NONE)
        return {(r["key"], r["file"]): r["caption"] for r in rows}


CAPTIONS = _captions()
FILE_ALT = re.compile(r"(?i)^\s*[\w.-]*\d[\w.-]*(\.(jpe?g|png|gif))?\s*(\(\d+K\))?\s*$|^\s*[\w.-]+\.(jpe?g|png|gif)\s*(\(\d+K\))?\s*$|^(illustration|image|frontispiece|enlarge)$")


def general(work, quirks):
    out = []
    last_heading = ""
    for b in work.blocks:
        if isinstance(b, Heading):
            last_heading = plain(b.text).strip()
            last_heading = title_case(last_heading) if _shouting(last_heading) else last_heading
        if isinstance(b, Image):
            # A file name ("front2.jpg (30K)") is not a caption.
            alt = re.sub(r"\s*\(\d+K\)\s*$", "", b.alt.strip())
            if FILE_ALT.match(b.alt) or re.search(r"(?i)\.(jpe?g|png|gif)$", alt):
                alt = ""
            alt = alt or CAPTIONS.get((work.key, os.path.splitext(os.path.basename(b.src))[0]), "")
            if _shouting(alt):
                alt = title_case(alt)  # a caption set in capitals, as lists of illustrations print them
            alt = alt[:1].upper() + alt[1:]  # a one-word description ("feather") reads as a caption
            if not alt and quirks.get("uncaptioned_are_ornaments"):
                continue  # a head- or tailpiece, which the reader does not need
            b.alt = alt or (quirks.get("default_alt") or "Illustration") + (", " + last_heading if last_heading else "")
        if isinstance(b, (Para, Heading)):
            b.text = clean_text(b.text)
            if isinstance(b, Para) and BR in b.text:
                b.text = rejoin_prose(b.text)
            if not plain(b.text).strip() or is_residue(b):
                continue
            if isinstance(b, Para) and re.fullmatch(r"\s*\[?(enlarge|full size|larger image)\]?\.?\s*", plain(b.text), re.I):
                continue  # the link to a larger copy of the picture
            if isinstance(b, Para) and re.fullmatch(r"\s*1[5-9]\d\d\s*", plain(b.text)) and out and not isinstance(out[-1], Image) \
                    and re.search(r",\s*$", plain(out[-1].text)):
                out[-1].text = out[-1].text.rstrip() + " " + plain(b.text).strip()
                continue  # the year of a heading or dateline, set on a line of its own
            if re.fullmatch(r"\s*[\[(]?\s*(p\.|page|pg\.?)?\s*[0-9ivxlc]+\s*[\])]?\s*", plain(b.text), re.I) and isinstance(b, Para):
                continue  # a stray page number
            if isinstance(b, Heading) and len(plain(b.text)) > 200:
                b = Para(b.text, b.st)
        out.append(b)
    work.blocks = out
    # A note's link back to the text ("Back") is not part of the note.
    work.notes = {k: re.sub(r"\s*\[?\bBack\]?\s*$|\x03(?=[.,;:]$)", "", clean_text(v)) for k, v in work.notes.items()}


# Dot leaders running to a sum: "a port of France, amounts to……………9,600,000 livres."
LEADERS = re.compile(r"[ \t]*[.\u2026](?:[ .\u2026]*[.\u2026]){2,}[ \t]*(?=\$?\s?\d)")


# Leaders that run into a table's next cell or to the end of a line: the cell's end is enough.
CELL_LEADERS = re.compile(r"[ \t]*[.\u2026](?:[ .\u2026]*[.\u2026]){2,}[ \t]*(?= \u00b7)|[ \t]*[.\u2026]{6,}$")


def _leader_row(text):
    return bool(LEADERS.search(plain(text)))


def account_rows(work):
    """An account set as rows of dot leaders and sums: a row the page wrapped before its leaders
    is one row again, the rows of one account are one block a row to a line, and the leaders
    (layout of the printed column) become a spaced ellipsis."""
    out = []
    for b in work.blocks:
        if isinstance(b, Para) and BR not in b.text and _leader_row(b.text):
            prev = out[-1] if out else None
            head = plain(prev.text).strip() if isinstance(prev, Para) else ""
            if head and len(head) < 70 and BR not in prev.text and not _leader_row(prev.text) \
                    and not re.search(r"[.!?:\u201d]$", head):
                out.pop()
                b = Para(prev.text + " " + b.text, prev.st)  # the row's first line, wrapped by the page
            prev = out[-1] if out else None
            if isinstance(prev, Para) and _leader_row(prev.text.split(BR)[-1]):
                prev.text += BR + b.text
                continue
        out.append(b)
    for b in out:
        if isinstance(b, Para):
            b.text = BR.join(CELL_LEADERS.sub("", LEADERS.sub(" \u2026 ", line)) for line in b.text.split(BR))
    work.blocks = out


OPENING_CAPS = re.compile(r"^([\x01\"'\u201c\u2018]?)([A-Z][A-Z\u2019']*(?: [A-Z][A-Z\u2019'.,]*)*)(?= [\x01\"\u201c]?[A-Za-z]?[a-z])")
COMMON_OPENERS = {"it", "we", "the", "in", "to", "my", "let", "an", "as", "at", "there", "when", "this", "that",
                  "these", "those", "of", "on", "one", "our", "if", "i", "he", "she", "they", "you", "a", "all"}


def opening_caps(text):
    """The first words of a chapter, printed in capitals after the initial,
    read as shouting once the drop cap is gone: they go to lower case, names
    keeping their capitals."""
    m = OPENING_CAPS.match(text)
    if not m or " " not in m.group(2) and re.fullmatch(r"M{0,3}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})", m.group(2)):
        return text
    words = m.group(2).split(" ")
    if len(words) > 6:
        return text  # a passage set in capitals on purpose
    first = words[0]
    out = [first[0] + first[1:].lower()]
    for w in words[1:]:
        if (first.lower() in COMMON_OPENERS and "," not in m.group(2)) or w.lower().strip(".,") in SMALL_WORDS:
            out.append(w.lower() if w.strip(".,") != "I" else w)
        else:
            out.append(w[0] + w[1:].lower())
    return m.group(1) + " ".join(out) + text[m.end():]


def capital_paragraph(text):
    """A paragraph set wholly in capitals (a chapter's synopsis, an address, an inscription,
    a subhead) was a typographic style of the page; in the reader it shouts. It is set in
    title case, which keeps the capitals of its names."""
    bare = plain(text).strip()
    letters = [c for c in bare if c.isalpha()]
    if len(bare) <= 20 or len(letters) <= 10 or any(c.islower() for c in letters):
        return text
    lines = (title_case(line) for line in text.split(BR))
    return BR.join(re.sub(r"(?<=\d)(St|Nd|Rd|Th)\b", lambda m: m.group(1).lower(), line) for line in lines)


def typeset(work, quirks):
    for b in work.blocks:
        if isinstance(b, Para) and not quirks.get("keep_caps"):
            b.text = opening_caps(b.text)
        if isinstance(b, Para):
            b.text = capital_paragraph(b.text)
        if isinstance(b, (Para, Heading)):
            b.text = typography.fix(b.text, quirks)
        elif isinstance(b, Image):
            b.alt = typography.fix(b.alt, quirks)
    work.notes = {k: typography.fix(v, quirks) for k, v in work.notes.items()}


CHAPTER_LABEL = re.compile(r"(?i)(chapter|letter|book|part|section|remove|canto|essay|number|no\.)?\s*([ivxlcdm]+|\d+)\.?:?")
SMALL_WORDS = {"a", "an", "and", "as", "at", "but", "by", "for", "from", "in", "into", "nor", "of", "on",
               "or", "over", "the", "to", "upon", "with", "via", "vs", "o", "de", "du", "la", "le", "von"}
ROMAN = re.compile(r"(?i)^[ivxlcdm]+$")
KEEP_CAPS = {"MS", "MSS", "USA", "US", "NB", "OK"}
# Capitalised in a title-cased source, but a careful edition sets them in lower case.
LOWER_IN_TITLES = {"a", "an", "and", "as", "at", "but", "by", "for", "from", "in", "nor", "of", "on", "or",
                   "the", "to"}


def polish_heading(text, capitalise=False):
    """Capitals kept from the source (a word or two of a half-cased heading)
    become title case; articles, conjunctions and short prepositions that a
    title-cased source capitalised go to lower case, except where a title or
    subtitle begins or at the end."""
    text = title_case(text)
    words = re.split(r"( +|\u2014)", text)
    prev = ""
    for k, w in enumerate(words):
        if not w.strip() or w == "\u2014":
            if w == "\u2014":
                prev = w
            continue
        if capitalise and prev and re.fullmatch(r"[\x01\x02]*[a-z]{2,}[,;]?[\x01\x02]*", w) and w.strip("\x01\x02,;") not in SMALL_WORDS:
            words[k] = re.sub(r"[a-z]", lambda c: c.group(0).upper(), w, count=1)
        m = re.fullmatch(r"([\x01\x02]*)([A-Z][a-z]*)([\x01\x02]*)", w)
        is_last = not any(x.strip() and x != "\u2014" for x in words[k + 1:])
        if (m and prev and m.group(2).lower() in LOWER_IN_TITLES and not is_last
                and not re.search(r"[:.?!\u2014(\u201c\u2018\x01]$", prev.rstrip("\x02\u201d\u2019\"'"))):
            words[k] = m.group(1) + m.group(2).lower() + m.group(3)
        prev = w
    text = "".join(words)
    text = re.sub(r",(?=\d{4}\b)", ", ", text)  # "August 25,1775"
    text = re.sub(r"^Letter, ", "Letter ", text)
    text = re.sub(r"\b(No\. \d+)\. (?=[A-Z])", r"\1: ", text)  # "Federalist No. 1: General Introduction"
    text = re.sub(r"^((?:Letter|Chapter|Section|Book|Part|Volume|Article|§)\.? [IVXLCDM]+),(?=\u2014)", r"\1.", text)
    text = re.sub(r"^((?:Letter|Chapter|Section|Book|Part|Volume|Article|§)\.? [IVXLCDM]+|[IVXLCDM]+)\.$", r"\1", text)
    return text


def title_case(text):
    """ALL-CAPS headings read as shouting in a reader; books set them in
    capitals only as a typographic style."""
    words = [w for w in re.split(r"( |\u2014)", text) if w and w != " "]
    out = []
    for i, w in enumerate(words):
        if w == "\u2014":
            out.append(w)
            continue
        m = re.match(r"^([^A-Za-z\u00c0-\u024f]*)([A-Za-z\u00c0-\u024f\u2019'.\-\u00b4\u2032\u02bb\u02bc]+)(.*)$", w)
        if not m:
            out.append(w)
            continue
        pre, core, post = m.groups()
        if any(c.islower() for c in core):
            out.append(w)  # already set in upper and lower case
            continue
        bare = core.strip(".")
        if re.fullmatch(r"([A-Z]\.)+[A-Z]?", core) or bare in KEEP_CAPS:
            out.append(w)  # initials and abbreviations (U.S., MS.) stay in capitals
            continue
        if len(bare) == 1 and (i == len(words) - 1 or post or core.endswith(".")):
            out.append(w)  # a letter used as a label: Note A, Appendix B
            continue
        if ROMAN.match(bare) and (len(bare) > 1 or bare in ("I",)) and bare.upper() == bare and bare not in ("MIX", "DID", "MID", "CIVIL", "LIVID", "VIM", "DIM", "MILD", "CIVIC", "LID", "MILL", "ILL", "DILL", "MIXED"):
            out.append(w)
            continue
        low = core.lower()
        if i and low in SMALL_WORDS and not re.search(r"[:.\u2014]$", out[-1] if out else "") and not re.search("[\u201c\u2018(]", pre):
            out.append(pre + low + post)
            continue
        parts = re.split(r"([\-])", low)
        cased = "".join(p[:1].upper() + p[1:] if p and p != "-" else p for p in parts)
        cased = re.sub(r"(?<=[\u2019'])([a-z])(?=[a-z]{2})", lambda mm: mm.group(1).upper(), cased) if "\u2019" in cased and not re.search(r"\u2019s$", cased) else cased
        cased = re.sub(r"^Mc([a-z])", lambda mm: "Mc" + mm.group(1).upper(), cased)
        out.append(pre + cased + post)
    text = re.sub(r" ?\u2014 ?", "\u2014", " ".join(out))
    return re.sub(r"(?<=\d)(St|Nd|Rd|Th)\b", lambda m: m.group(1).lower(), text)  # "21st", not "21St"


def _is_reference(b, quirks):
    """A heading that opens a numbered division (Letter I, Amendment I) is
    not the subtitle of the part heading above it."""
    rx = quirks.get("refs")
    kinds = rx if isinstance(rx, list) else [rx] if rx else []
    return any(k.get("kind", "h") == "h" and re.match(k["re"], plain(b.text).strip(), re.I) for k in kinds)


def _squash(text):
    return re.sub(r"[^a-z0-9]", "", text.lower())


def _shouting(text):
    letters = [c for c in plain(text) if c.isalpha()]
    return len(letters) > 3 and sum(1 for c in letters if c.isupper()) >= 0.6 * len(letters)


def _contents_line(t):
    """An entry of a copied contents list: a page number or dot leaders at its end, a chapter
    label at its start, or a line in capitals."""
    return len(t) < 300 and bool(re.search(r"(\.{3,}|\d+|\b[ivxlc]+)\.?\s*$", t, re.I) or CHAPTER_LABEL.match(t.split(" ")[0] + " ")
                                   and re.match(r"(?i)(chapter|letter|part|book)\b", t) or _shouting(t))


def headings(work, quirks):
    out = []
    blocks = work.blocks
    i = 0
    while i < len(blocks):
        b = blocks[i]
        if isinstance(b, Heading):
            t = plain(b.text).strip()
            if re.fullmatch(r"(?i)(the )?contents\.?|table of contents\.?|(list of )?(maps and )?illustrations\.?", t):
                # A copied table of contents or list of plates: the heading and its list, up to the
                # next heading; the reader builds its own contents.
                i += 1
                while i < len(blocks) and isinstance(blocks[i], Para) and _contents_line(plain(blocks[i].text)):
                    i += 1  # its entries, up to a picture, verse or prose
                continue
            if re.fullmatch(r"(?i)(foot|end)?notes?:?|footnotes?\.?:?", t) and not quirks.get("keep_notes_heading"):
                i += 1
                continue
            nxt = blocks[i + 1] if i + 1 < len(blocks) else None
            if CHAPTER_LABEL.fullmatch(t) and isinstance(nxt, Heading) and not CHAPTER_LABEL.fullmatch(plain(nxt.text).strip()) and not quirks.get("no_merge"):
                label = b.text.rstrip(". :")
                sep = ": " if re.match(r"(?i)(chapter|letter|book|part|section|canto|essay)", t) else ". "
                b = Heading(label + sep + nxt.text, b.level, b.st or nxt.st)
                i += 1
            nxt = blocks[i + 1] if i + 1 < len(blocks) else None
            after = blocks[i + 2] if i + 2 < len(blocks) else None
            if (isinstance(nxt, Heading) and nxt.level > b.level and not isinstance(after, Heading)
                    and not CHAPTER_LABEL.fullmatch(plain(nxt.text).strip()) and not quirks.get("no_merge")
                    and _squash(plain(nxt.text)) and _squash(plain(nxt.text)) in _squash(plain(b.text))):
                i += 1  # a subtitle that only repeats the title
            elif (isinstance(nxt, Heading) and nxt.level > b.level and not isinstance(after, Heading)
                    and not CHAPTER_LABEL.fullmatch(plain(nxt.text).strip()) and not quirks.get("no_merge")
                    and not nxt.st and not _is_reference(nxt, quirks)
                    and not re.match(r"\d+\.\s", plain(nxt.text).strip())):  # a group's first numbered story
                # A title and its subtitle make one header: one per chapter.
                sub = nxt.text
                if _shouting(sub) and not quirks.get("keep_caps"):
                    sub = title_case(sub)
                if _shouting(b.text) and not quirks.get("keep_caps"):
                    b.text = title_case(b.text)
                b = Heading(re.sub(r"[.:,;]$", "", b.text.rstrip()) + ": " + sub, b.level, b.st or nxt.st)
                i += 1
            if _shouting(b.text) and not quirks.get("keep_caps"):
                b.text = title_case(b.text)
            if not re.search(r"(?i)\b(st|mr|mrs|dr|esq|jr|sr|co|no|etc|[A-Z])\.$", b.text.rstrip()):
                b.text = re.sub(r"[.:,;]$", "", b.text.rstrip())
            b.text = b.text.replace("\x03", " ")
            if not quirks.get("keep_caps"):
                b.text = polish_heading(b.text, quirks.get("capitalise_headings"))
        if isinstance(b, Heading) and len(plain(b.text)) > 200:
            # A chapter's synopsis too long for a heading is its first paragraph, under the chapter's label.
            m = re.match(r"((?:Chapter|Letter|Book|Part) [IVXLC]+): ", b.text)
            if m:
                out.append(Heading(m.group(1), b.level, b.st))
                b = Para(b.text[m.end():])
            else:
                b = Para(b.text, b.st)
        if (isinstance(b, Para) and out and isinstance(out[-1], Heading) and not b.st and _shouting(b.text)
                and len(plain(b.text)) < 100 and _squash(plain(b.text)) in _squash(plain(out[-1].text))):
            i += 1
            continue  # the heading again, as the source set it above the text
        out.append(b)
        i += 1
    work.blocks = out
    rx = quirks.get("refs")
    if rx:
        seen = set()
        for b in work.blocks:
            if isinstance(b, Image) or b.st:
                continue
            kinds = rx if isinstance(rx, list) else [rx]
            for k in kinds:
                if k.get("kind", "h") == ("h" if isinstance(b, Heading) else "p"):
                    m = re.match(k["re"], plain(b.text).strip(), re.I)
                    if m and m.group(1) not in seen:
                        b.st = m.group(1).rstrip(".")
                        seen.add(b.st)
                        if k.get("strip"):
                            b.text = re.sub(k["strip"], "", b.text, count=1)
                        break


NOTE_MARK = re.compile(r"^\s*\[?\s*(\*\(\d+\)|\*{1,4}|\u2020|\u2021|[\u00b9\u00b2\u00b3\u2070\u2074-\u2079]+)\s*")


def asterisk_notes(work, quirks):
    """Notes printed as paragraphs opening with "*" (or "†") after the
    paragraph that carries the same mark: they become real footnotes."""
    blocks = []
    for b in work.blocks:
        # Several notes printed in one block, a line each.
        if isinstance(b, Para) and NOTE_MARK.match(plain(b.text)) and re.search("\x03\\s*\\[?\\s*(\\*|\u2020|\u2021)", b.text):
            for part in re.split("\x03(?=\\s*\\[?\\s*(?:\\*|\u2020|\u2021))", b.text):
                blocks.append(Para(part, b.st))
        else:
            blocks.append(b)
    drop = set()
    counter = 0
    for i, b in enumerate(blocks):
        if not isinstance(b, Para):
            continue
        # Literal asterisks used for emphasis: *word* is italics.
        b.text = re.sub(r"(?<![\w*])\*(?=\w)([^*\x03]{1,80}?)(?<=[\w.!?,])\*(?![\w*])", "\x01\\1\x02", b.text)
        b.text = re.sub(r"(?<![\w_])_(?=\w)([^_\x03]{1,80}?)(?<=[\w.!?,])_(?![\w_])", "\x01\\1\x02", b.text)
        m = NOTE_MARK.match(plain(b.text))
        if not m or re.fullmatch(r"[\s*]+", plain(b.text)):
            continue
        mark = m.group(1)
        rx = re.compile(r"\[" + re.escape(mark) + r"\]|" +
                        (r"(?<=[\w.,;:!?\u2019\u201d)\x02])\s?" + re.escape(mark) + r"(?![*\w])" if mark.startswith("*")
                         else re.escape(mark)))
        for j in range(i - 1, max(-1, i - 60), -1):
            prev = blocks[j]
            if not isinstance(prev, (Para, Heading)) or j in drop:
                continue
            found = list(rx.finditer(prev.text))
            if found:
                counter += 1
                nid = "ast%d" % counter
                last = found[-1]
                prev.text = prev.text[:last.start()] + "\x04" + nid + "\x05" + prev.text[last.end():]
                note = tidy_inline(NOTE_MARK.sub("", b.text, count=1).replace("\x03", " "))
                note = re.sub(r"^\]\s*", "", note)  # the close of a bracketed mark, [*]
                if plain(b.text).lstrip().startswith("[") and note.endswith("]"):
                    note = note[:-1].rstrip()
                work.notes[nid] = note
                drop.add(i)
                break
            if isinstance(prev, Heading):
                break
    out = []
    for i, b in enumerate(blocks):
        if i in drop:
            continue
        if isinstance(b, Para) and re.fullmatch(r"[\s*.\u2022]+", plain(b.text)):
            continue  # a row of asterisks: a section break the reader does not need
        if isinstance(b, (Para, Heading)):
            # Inline rows of stars mark an omission.
            b.text = re.sub(r"\s*(?:\*\s*){3,}", " \u2026 ", b.text)
            # Marks left over are printers' signs with nothing to point to.
            b.text = re.sub(r"\s?\*+(\(\d+\))?", quirks.get("leftover_star", ""), b.text)
            b.text = tidy_inline(b.text)
        out.append(b)
    work.blocks = out
    for k, v in work.notes.items():
        v = re.sub(r"\s*(?:\*\s*){3,}", " \u2026 ", v)
        work.notes[k] = tidy_inline(re.sub(r"\s?\*+(\(\d+\))?", "", v))


BARE_NUMBER = re.compile(r"([IVXLC]+|\d+)\.?")


def numbered_sections(work):
    """A heading that is a number alone (I, II, III: the sections of a chapter, untitled in the source)
    tells a reader nothing in a list of contents. When the source set the section's title as a line of
    its own under the number, the two are one heading; otherwise the number opens the section's first
    paragraph, as the later sections of some books print theirs ("II. It was testified...")."""
    out, blocks = [], work.blocks
    i = 0
    while i < len(blocks):
        b = blocks[i]
        nxt = blocks[i + 1] if i + 1 < len(blocks) else None
        m = BARE_NUMBER.fullmatch(plain(b.text).strip()) if isinstance(b, Heading) else None
        if m and isinstance(nxt, Para):
            title = plain(nxt.text).strip()
            if len(title) < 70 and re.fullmatch(r"[A-Z][\w\u2019' ,\-]*[\w]", title) and not nxt.st:
                out.append(Heading("%s. %s" % (m.group(1), nxt.text), b.level, b.st))
            else:
                nxt.text = "%s. %s" % (m.group(1), nxt.text)
                nxt.st = nxt.st or b.st
                out.append(nxt)
            i += 2
            continue
        out.append(b)
        i += 1
    work.blocks = out
