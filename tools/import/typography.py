# SPDX-License-Identifier: GPL-3.0-or-later
"""Typographic punctuation: curly quotes and apostrophes, dashes, ellipses.

Works on inline text that still holds the block model's control characters;
those are invisible to the context rules (a quote before an italic opening
is still an opening quote).
"""
import re

from blocks import CONTROL

# Words that begin with an elided letter: the apostrophe is not an opening quote.
ELISIONS = {
    "tis", "twas", "twere", "twill", "twould", "twixt", "em", "bout", "cause", "round", "neath",
    "gainst", "mongst", "midst", "mid", "prentice", "possum", "coon", "fore", "un", "n", "cept",
    "spect", "pears", "nough", "fraid", "member", "tain", "taint", "low", "lowed", "spose", "sposin",
    "most", "long", "bacco", "ceptin", "deed", "cos", "cross", "gin", "twill", "till", "nuff",
    "scuse", "clar", "spec", "sides", "less", "way", "ud", "im", "ee", "ye", "twas", "ooman",
    "ere", "o", "pon", "bove", "neath", "venture", "ome", "ave", "er", "is", "ow", "e", "ad",
    "at", "t", "d", "ll", "s", "re", "ve", "m",
    # 'tan't (it ain't), and names and words said without their first letter: 'Tildy, 'Thenie, 'Riting.
    "tan", "tildy", "thenie", "riting", "rithmetic",
}
# Short forms that are also ordinary words at the start of a quotation: only elided
# when the quoted clause never closes with a matching single quote.
AMBIGUOUS = {"round", "cause", "most", "long", "low", "member", "deed", "cross", "gin", "till",
             "sides", "less", "way", "ere", "is", "at", "e", "o", "er", "ave", "ad", "ow", "im", "ye"}

BLANK = "\ue000"
OPENERS = set(" \t\n\x03([{\u2014\u2013\u201c\u2018-/\u2003")  # an em space is white space


def _visible(s, i, step):
    j = i + step
    while 0 <= j < len(s):
        c = s[j]
        if c == "\x03":
            return " "
        if c == "\x04":  # a note reference: skip to its end or start
            if step > 0:
                j = s.index("\x05", j) + 1
                continue
        if c == "\x05" and step < 0:
            j = s.rindex("\x04", 0, j) - 1
            continue
        if CONTROL.match(c):
            j += step
            continue
        return c
    return " "


def _word_after(s, i):
    m = re.match(r"[\x01\x02]*([A-Za-z]+)", s[i + 1:])
    return m.group(1).lower() if m else ""


def quotes(s):
    out = list(s)
    for i, c in enumerate(s):
        if c not in "\"'":
            continue
        prev, nxt = _visible(s, i, -1), _visible(s, i, 1)
        if c == '"':
            if prev in OPENERS or prev in "\u2026":
                if prev in "\u2014\u2013-" and not (nxt.isalnum() or nxt in "\u2018'\u2026\x01"):
                    out[i] = "\u201d"
                else:
                    out[i] = "\u201d" if nxt.isspace() and prev not in "\u2026" else "\u201c"
            else:
                out[i] = "\u201d"
            continue
        # single quote
        if prev.isalnum() and (nxt.isalpha()):
            out[i] = "\u2019"
        elif prev in OPENERS:
            w = _word_after(s, i)
            if nxt.isdigit() and re.match(r"'\d\d(?!\d)", s[i:]):
                out[i] = "\u2019"  # '76
            elif len(w) == 1 and s[i + 2:i + 3] == "-":
                out[i] = "\u2018"  # a word spelt out: 'M-a-r-k three!'
            elif w in ELISIONS and w not in AMBIGUOUS:
                out[i] = "\u2019"
            elif w in AMBIGUOUS and not re.match(r"'" + w + r"\b(?:[^']|(?<=\w)'(?=\w))*?[^\s]'(?!\w)", s[i:], re.I):
                out[i] = "\u2019"
            elif prev in "\u2014\u2013-" and not (nxt.isalnum() or nxt in '"\u201c\x01'):
                out[i] = "\u2019"
            elif nxt.isspace():
                out[i] = "\u2019"
            else:
                out[i] = "\u2018"
        else:
            out[i] = "\u2019"
    return "".join(out)


def dashes(s):
    s = s.replace("``", "\u201c").replace("''", "\u201d")
    # A blank left for a word the writer did not know.
    # It keeps the spaces around it when it stands for a whole word ("Mr. —— of
    # Georgia"), which a dash would lose.
    s = re.sub(r"_{2,}|-{4,}|\u2014{2,}", BLANK, s)
    s = re.sub(r" ?---? ?", "\u2014", s)
    s = re.sub(r" ?\u2014 ?", "\u2014", s)
    s = s.replace(BLANK, "\u2014\u2014")
    s = re.sub(r"(?<![\w.,/-])(\d{1,4})-(\d{1,4})(?![\w/-]|\.\d)", "\\1\u2013\\2", s)
    return s


def ellipses(s):
    s = re.sub(r"(?<=\w)\.(?: \.){3}|(?<=\w)\.\.\.\.(?!\.)", ".\u2026", s)
    s = re.sub(r"\.(?: ?\.){2}", "\u2026", s)
    s = re.sub(r"\s+\u2026", " \u2026", s)
    return s


# The source's own curly quotes, set the wrong way round by its typesetter or converter.
WRONG_WAY = [
    (re.compile("\u2018(?=\\d\\d(?!\\d))"), "\u2019"),  # a year: ’55
    (re.compile("\u2018(?=(?:tis|twas|twere|twill|twould|pears|em|bout|gainst|neath|cause|tan(?=\u2019t)|tildy|thenie|riting|rithmetic)\\b)", re.I), "\u2019"),
    # a quotation opening right after another closed: “…for Canada?’ ‘Ah, master trusted me”
    (re.compile("(?<=[.,;:!?]\u2019 )\u2019(?=[A-Z])(?!(?:Tis|Twas|Twere|Twill|Twould|Pears|Cause|Em|Bout)\\b)"), "\u2018"),
    (re.compile("(?<=[a-z])\u2018(?=[\\s.,;:!?]|$)"), "\u2019"),  # closing a word: boys’
    (re.compile("(?:(?<=^)|(?<=[\\s(\u2014\x01]))\u201d(?=[A-Za-z])"), "\u201c"),  # opening a quotation: “Come
    (re.compile("(?<=[.,;:!?])\u2018(?=[\\s\x02]|$)"), "\u2019"),  # closing a quotation: Majesty.’
    (re.compile("(?<=[.,;:!?])\u201c(?=[\\s\x02]|$)"), "\u201d"),  # 7 feet.”
    (re.compile(" \u201c(?=[;,.:!?])"), "\u201d"),  # his “Crisis”;
    # a quotation within a quotation: “‘He, but “’Tis
    (re.compile("\u201c(\x01?)\u2019(?=\x01?[A-Z])(?!\x01?(?:Tis|Twas|Twere|Twill|Twould|Pears|Cause|Em|Bout)\\b)"), "\u201c\\1\u2018"),
    (re.compile("(?<=[A-Za-z.])\u2018(?=s\\b)"), "\u2019"),  # Mr. B.’s
    (re.compile("(?<=\\s)\u2018(?=\\d\\b)"), "\u2019"),  # 1862 and ’3
    (re.compile("(?<=[a-z])(\x01?)\u201c(?=\x01?[A-Za-z])"), " \\1\u201c"),  # a quotation glued to the word before it
]
# Slips of the keyboard: a hyphen typed against a dash, a word split by a space after its hyphen, a full stop
# doubled, a comma with no space after it, a fraction typed out.
SLIPS = [
    (re.compile("(?<=\\b[A-Za-z])\u2014-(?=[a-z])"), "\u2014\u2014"),  # a name left blank: b——h
    (re.compile("\u2014{2,}-|-\u2014{2,}"), "\u2014\u2014"),
    (re.compile("\u2014-+|-+\u2014"), "\u2014"),
    (re.compile("-+(\x02)\u2014"), "\\1\u2014"),  # June 4—, the dash after the italics
    (re.compile("(?<=[,;])-(?=[a-z])"), "\u2014"),  # gala dress;—and
    (re.compile("(?<=\\w)\u2014 (?=\\w)"), "\u2014"),
    (re.compile("(?<=[a-z])- (?!and\\b|or\\b|nor\\b|to\\b)(?=[A-Za-z])"), "-"),  # Hull-House
    (re.compile("(?<=[A-Za-z])\\.\\.(?![.\u2026])"), "."),
    (re.compile("(?<=[a-z]{2}),(?=[a-z]{2})"), ", "),
    (re.compile("(?<=\\d)-1/2\\b"), "\u00bd"), (re.compile("(?<=\\d)-1/4\\b"), "\u00bc"), (re.compile("(?<=\\d)-3/4\\b"), "\u00be"),
]
# Old contractions printed with a space, closed up as modern editions set them.
SPACED = [
    (re.compile("(\u2019[Tt]) (is|was|were|will|would)\\b"), "\\1\\2"),
    (re.compile("(?<=[A-Za-z]) \u2019s\\b"), "\u2019s"),
]


# Minutes and seconds of an angle are primes, not quotes: 38° 44′ 00″, 68°37′30″, 46° 15′ 13 9/10″.
ANGLE = re.compile(r"(\d°\s?\d{1,2}(?:\.\d+)?)[\u2019'](?:(\s?\d{1,2}(?:\.\d+| \d+/\d+)?)[\u201d\"])?")

MINUTES_SECONDS = re.compile(r"\b(\d{1,2})[\u2019'](\s?\d{1,2}(?:\.\d+)?)[\u201d\"]")


def _primes(m):
    return m.group(1) + "\u2032" + (m.group(2) + "\u2033" if m.group(2) else "")


def fix(s, quirks=None):
    s = dashes(s)
    s = ellipses(s)
    s = quotes(s)
    for rx, rep in WRONG_WAY + SPACED + ([] if quirks and quirks.get("own_punctuation") else SLIPS):
        s = rx.sub(rep, s)
    s = ANGLE.sub(_primes, s)
    s = MINUTES_SECONDS.sub("\\1\u2032\\2\u2033", s)
    # Quote marks typed as accents or primes in a few sources.
    s = s.replace("\u00b4", "\u2019") if quirks and quirks.get("acute_is_apostrophe") else s
    return s
