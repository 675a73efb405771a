# SPDX-License-Identifier: GPL-3.0-or-later
"""The block model shared by the HTML and text readers.

A work becomes a list of blocks: Heading, Para, Image. Inline text carries
a few control characters until the writer turns them into Markdown:
ITAL_ON/ITAL_OFF around italics, BR for a hard line break and
NOTE_ON<id>NOTE_OFF for a footnote reference (the id is the source's own,
renumbered later).
"""
import re
from dataclasses import dataclass, field

ITAL_ON, ITAL_OFF, BR, NOTE_ON, NOTE_OFF = "\x01", "\x02", "\x03", "\x04", "\x05"
CONTROL = re.compile("[\x01-\x05]")
NOTE_RE = re.compile("\x04([^\x05]*)\x05")


@dataclass
class Heading:
    text: str
    level: int = 2
    st: str = ""


@dataclass
class Para:
    text: str
    st: str = ""
    argument: bool = False  # the summary printed above a stanza: its number belongs to the stanza
    kind: str = ""  # "dedication" or "epigraph": front matter set apart, centred


@dataclass
class Image:
    src: str            # path of the source image file
    alt: str = ""
    name: str = ""      # file name in content/images/<key>/, set by the image step
    listed: bool = False  # captioned from the book's list of illustrations


@dataclass
class Work:
    key: str
    blocks: list = field(default_factory=list)
    notes: dict = field(default_factory=dict)   # source note id -> inline text


def plain(text):
    """Inline text without control characters or note references."""
    return CONTROL.sub("", NOTE_RE.sub("", text).replace(BR, " "))


def tidy_inline(text):
    """Collapses whitespace and keeps italics and breaks well-formed."""
    text = re.sub(r"[ \t\n\r\f\v\u00a0]+", lambda m: "\u00a0" if m.group(0) == "\u00a0" else " ", text)
    text = text.replace("\u00a0", " ")
    text = re.sub(r" *\x03 *", "\x03", text)
    # Whitespace belongs outside the italics, so that the Markdown emphasis closes where it should.
    for _ in range(3):
        text = re.sub(r"\x01([ \x03\u2003]+)", "\\1\x01", text)
        text = re.sub(r"([ \x03\u2003]+)\x02", "\x02\\1", text)
    text = re.sub(r"\x01\x02", "", text)
    # Italics around punctuation alone (an italic semicolon) are not emphasis.
    text = re.sub("\x01([^\\w\x01\x02\x04\x05]*)\x02", "\\1", text)
    text = re.sub(r"\x02\x01", "", text)
    text = re.sub(r" +", " ", text)
    text = re.sub(r"\s*(\x04[^\x05]*\x05)", r"\1", text)
    # A note reference just after italics goes inside them, so the emphasis
    # still closes where it should in Markdown.
    text = re.sub(r"\x02((?:\x04[^\x05]*\x05)+)", "\\1\x02", text)
    text = re.sub(r"^[ \x03]+|[ \x03]+$", "", text)
    text = re.sub(r"\x03{2,}", "\x03", text)
    return text
