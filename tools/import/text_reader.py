# SPDX-License-Identifier: GPL-3.0-or-later
"""Gutenberg plain text -> blocks.

Paragraphs are separated by blank lines. A paragraph becomes a heading when
it matches the work's heading patterns; it keeps its line breaks when it
looks like verse (indented or short lines); otherwise its lines are joined.
"[Footnote: ...]" and "[Footnote 1: ...]" become footnotes referenced where
they stand (inline) or where their "[1]" marker stands.
"""
import re

from blocks import BR, ITAL_OFF, ITAL_ON, NOTE_OFF, NOTE_ON, Heading, Para, Work, plain, tidy_inline

DEFAULT_HEADINGS = [
    r"(CHAPTER|Chapter|LETTER|Letter|PART|Part|BOOK|Book|SECTION|APPENDIX|Appendix)\b.{0,120}",
    r"[IVXLC]+\.?",
    r"[A-Z][A-Z0-9 ,.;:'&\u2019\-!?()]{2,120}",
]


def cut_gutenberg(text):
    start = re.search(r"^.*(\*\*\* ?START OF (THE|THIS) PROJECT GUTENBERG|\*END\*THE SMALL PRINT).*$", text, re.M)
    if start:
        text = text[start.end():]
    end = re.search(r"^.*(\*\*\* ?END OF (THE|THIS) PROJECT GUTENBERG|End of (the )?Project Gutenberg).*$", text, re.M | re.I)
    if end:
        text = text[:end.start()]
    return text


def _italics(s):
    return re.sub(r"(?<![\w_])_(?=\S)([^_]+?)(?<=\S)_(?![\w_])", ITAL_ON + r"\1" + ITAL_OFF, s, flags=re.S)


def _join(lines):
    out = ""
    for ln in lines:
        ln = ln.strip()
        if not out:
            out = ln
        elif re.search(r"[A-Za-z]-$", out) and not out.endswith("--") and re.match(r"[a-z]", ln):
            out += ln
        else:
            out += " " + ln
    return out


def _is_verse(lines, quirks):
    if len(lines) < 2:
        return False
    ind = [len(l.expandtabs(8)) - len(l.lstrip()) for l in lines]  # a tab indents as far as eight spaces
    if quirks.get("verse_indent") and all(i >= quirks["verse_indent"] for i in ind):
        return True
    if all(i >= 2 for i in ind) and max(len(l.strip()) for l in lines) < 60:
        return True
    return False


def _is_row(lines):
    """A paragraph of short lines, none of them wrapped prose: a row of a list or table (the
    hirelings in each boat, bearings from a mound, the articles of a box), its lines kept.
    A dated entry's opening line in brackets starts prose; a course of the journey on a line
    of its own is a row of the course table."""
    if lines[0].lstrip().startswith("["):
        return False
    sizes = [len(l.strip()) for l in lines]
    bearing = len(lines) == 1 and re.match(r"\s*[NS]\.? ?\d", lines[0])  # "S. 30° E 2 miles to a bend …"
    long_lines = sum(1 for n in sizes if n >= 60)
    return bool(bearing) or long_lines == 0 or (len(sizes) >= 4 and long_lines == 1)


def read(key, text, quirks):
    text = cut_gutenberg(text)
    for pat, rep in quirks.get("text_subs", ()):
        text = re.sub(pat, rep, text, flags=re.M)
    notes = {}
    counter = [0]

    def inline_note(m):
        counter[0] += 1
        nid = "t%d" % counter[0]
        notes[nid] = m.group(2)
        return NOTE_ON + nid + NOTE_OFF

    # Inline notes first: they may span several lines of a paragraph.
    text = re.sub(r"\[Footnote:\s*(\n?)(.*?)\]", lambda m: inline_note(m), text, flags=re.S)
    paras = re.split(r"\n[ \t]*\n", text)
    heads = [re.compile(p + r"$") for p in quirks.get("headings", DEFAULT_HEADINGS)]
    blocks = []
    after_row = False
    for p in paras:
        lines = [l.rstrip() for l in p.split("\n") if l.strip()]
        if not lines:
            continue
        m = re.match(r"\s*\[Footnote (\w+):\s*(.*)\]\s*$", "\n".join(lines), re.S)
        if m:
            notes["n" + m.group(1)] = tidy_inline(_italics(_join(m.group(2).split("\n"))))
            continue
        if re.match(r"\s*\[Illustration", lines[0]):
            continue
        one = _join(lines)
        if len(lines) <= 3 and any(h.match(one) for h in heads) and not any(x.match(one) for x in quirks.get("not_headings_re", [])):
            blocks.append(Heading(tidy_inline(_italics(one))))
            continue
        row = bool(quirks.get("list_rows")) and _is_row(lines)
        if _is_verse(lines, quirks) or row:
            body = BR.join(l.strip() for l in lines)
        else:
            body = one
        body = _italics(body)
        body = re.sub(r"\[(\w{1,3})\]", lambda m: NOTE_ON + "n" + m.group(1) + NOTE_OFF, body)
        para = Para(tidy_inline(body))
        if row and blocks and isinstance(blocks[-1], Para) and (after_row or re.match(r"ditto\b", one)):
            blocks[-1].text += BR + para.text  # the next rows of the same list or table
        else:
            blocks.append(para)
        after_row = row
    return Work(key, blocks, {k: tidy_inline(_italics(v.replace("\n", " "))) if "\x01" not in v else v for k, v in notes.items()})
