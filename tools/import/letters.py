# SPDX-License-Identifier: GPL-3.0-or-later
"""Letters: the parts a printed letter sets on lines of its own -- the inside address,
the dateline and the closing with its signature -- each become one block whose lines are
kept as breaks. Left as paragraphs they read as a run of scraps ("your most obedient",
"and most humble servant,", "Th: Jefferson.")."""
import re

from blocks import BR, Heading, Para, plain

MONTH = r"(?:January|February|March|April|May|June|July|August|September|October|November|December)"
# "June 23, 1779." or "March 2, 1788.—Sunday." on a line of its own, the place on the line above.
DATE_LINE = re.compile(MONTH + r" \d{1,2}(?:st|nd|rd|th)?, ?\d{4}\b.{0,20}$")
PLACE_LINE = re.compile(r"^[A-Z][\w .\-\u2019]{1,40},$")
OPENING_LINES = 4  # address, place, date, salutation
SIGNATURE = 40    # a signature is a name or initials
# What the lines above a signature say when they close a letter, and not a list or an account.
CLOSING_WORDS = re.compile(r"(?i)servant|obedient|humble|affectionate|\byours\b|respect|esteem|\bfriend|honou?r to be|\bI am\b|adieu")
CLOSING_LINE = 160  # "I have the honor to be, with … esteem, Sir, your most obedient … servant,"


def _closes_a_sentence(text):
    return bool(re.search(r"[.;:!?\u201d\u2019)\]]$", text))


def _closings(paras):
    """The closings among paras, as (first, last) index pairs: a short signature and the lines
    above it that trail off (ending in a comma or in no stop at all). A closing may stand
    anywhere in a section: a postscript, an editor's note or a picture may follow it, and a
    section may hold more than one letter."""
    found = []
    for j in range(1, len(paras)):
        last = j + 1 == len(paras) or not isinstance(paras[j + 1], Para)
        if not isinstance(paras[j], Para) or len(plain(paras[j].text).strip()) > SIGNATURE \
                or not (last or plain(paras[j].text).strip().endswith(".")):
            continue
        i = j
        while i > 0 and isinstance(paras[i - 1], Para):
            t = plain(paras[i - 1].text).strip()
            if len(t) > CLOSING_LINE or _closes_a_sentence(t) or BR in paras[i - 1].text:
                break
            i -= 1
        words = " ".join(plain(p.text) for p in paras[i:j])
        if i < j and CLOSING_WORDS.search(words) and (not found or found[-1][1] < i):
            found.append((i, j))
    return found


def _join(paras):
    return Para(BR.join(p.text for p in paras), paras[0].st)


def _opening(paras):
    """A dateline split after its place joined, and the inside address above it joined to it."""
    out = list(paras)
    address = bool(out) and plain(out[0].text).strip().startswith("To ")
    if address:
        out[0] = Para(re.sub(r"Esq\.[.,]$", "Esq.", out[0].text), out[0].st)
    for i in range(len(out) - 1):
        place, date = plain(out[i].text).strip(), plain(out[i + 1].text).strip()
        if PLACE_LINE.match(place) and DATE_LINE.match(date) and not re.match(r"(?:Dear |My |Honorable )?(?:Sir|Madam|Gentlemen)", place):
            out[i:i + 2] = [_join(out[i:i + 2])]
            break
    if address and len(out) > 1 and DATE_LINE.search(plain(out[1].text).strip()):
        out[0:2] = [_join(out[0:2])]
    return out


def _dateline_year(text):
    """"September 12,1780." -> "September 12, 1780."."""
    return re.sub("(" + MONTH + r" \d{1,2}),(\d{4})", r"\1, \2", text)


def join_parts(work):
    out, section = [], []

    def flush():
        if not section:
            return
        lead = 0
        while lead < min(len(section), OPENING_LINES) and isinstance(section[lead], Para) and len(plain(section[lead].text)) < 80:
            lead += 1
        paras = section[:lead]
        opening = _opening(paras) if lead else []
        rest = section[lead:]
        for first, last in reversed(_closings(rest)):
            rest[first:last + 1] = [_join(rest[first:last + 1])]
        for b in opening + rest:
            if isinstance(b, Para):
                b.text = _dateline_year(b.text)
            out.append(b)
        section.clear()

    for b in work.blocks:
        if isinstance(b, Heading):
            flush()
            out.append(b)
        else:
            section.append(b)
    flush()
    work.blocks = out
