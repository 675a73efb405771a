"""Work-independent clean-up: Gutenberg residue, page-number tags, headings
that are too long to be headings, and the typography pass."""
import re

import typography
from blocks import BR, Heading, Image, Para, plain, tidy_inline

RESIDUE = re.compile(
    r"gutenberg|^\s*(e-?text |html version |ebook )?(produced|prepared|transcribed|scanned|proofread)\b.{0,40}\bby\b|"
    r"distributed proofread|^\s*transcriber'?s?\W? ?notes?\b|^\s*\[?transcriber|pgdp\.net|online distributed|"
    r"^\s*end of (the )?(project|e-?book|etext)|this e-?(book|text) (is|was)|www\.|http", re.I)
BRACKET_TAG = re.compile(r"\[\s*(Illustration|Ill\.|Pg\.?|Page|p\.|Footnote|Sidenote|Blank Page)[^\]]*\]", re.I)


def clean_text(text):
    text = BRACKET_TAG.sub("", text)
    return tidy_inline(text)


def is_residue(b):
    if isinstance(b, Image):
        return False
    return bool(RESIDUE.search(plain(b.text)))


def general(work, quirks):
    out = []
    for b in work.blocks:
        if isinstance(b, (Para, Heading)):
            b.text = clean_text(b.text)
            if not plain(b.text).strip() or is_residue(b):
                continue
            if re.fullmatch(r"\s*[\[(]?\s*(p\.|page|pg\.?)?\s*[0-9ivxlc]+\s*[\])]?\s*", plain(b.text), re.I) and isinstance(b, Para):
                continue  # a stray page number
            if isinstance(b, Heading) and len(plain(b.text)) > 200:
                b = Para(b.text, b.st)
        out.append(b)
    work.blocks = out
    work.notes = {k: clean_text(v) for k, v in work.notes.items()}


def typeset(work, quirks):
    for b in work.blocks:
        if isinstance(b, (Para, Heading)):
            b.text = typography.fix(b.text, quirks)
        elif isinstance(b, Image):
            b.alt = typography.fix(b.alt, quirks)
    work.notes = {k: typography.fix(v, quirks) for k, v in work.notes.items()}
