# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a corpus folder: its collection row and its source, decoded to text.

Gutenberg files lie about their encoding often enough that the declared
charset is ignored: the bytes are tried as UTF-8 first and read as
Windows-1252 (a superset of ISO-8859-1 in the printable range) otherwise.
Double-encoded UTF-8 (UTF-8 bytes once read as Latin-1 and saved again as
UTF-8) is repaired run by run.
"""
import csv
import os
import re

CORPUS = os.environ.get("CORPUS", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "corpus"))


def collection():
    with open(os.path.join(CORPUS, "collection.tsv"), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def decode(raw):
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("cp1252", errors="replace")
    return repair_double_encoding(text.replace("\r\n", "\n").replace("\r", "\n"))


# A lead byte of a two- or three-byte sequence followed by continuation bytes,
# all seen through Latin-1/Windows-1252: "Ã©" for "é", "â€”" for "—".
_MOJIBAKE = re.compile("[\u00c2-\u00ef][\u0080-\u00bf\u0152\u0153\u0160\u0161\u0178\u017d\u017e\u0192\u02c6\u02dc\u2013\u2014\u2018-\u201e\u2020-\u2022\u2026\u2030\u2039\u203a\u20ac\u2122]{1,2}")


def _undo(m):
    s = m.group(0)
    for enc in ("cp1252", "latin-1"):
        try:
            return s.encode(enc).decode("utf-8")
        except (UnicodeEncodeError, UnicodeDecodeError):
            continue
    return s


def repair_double_encoding(text):
    return _MOJIBAKE.sub(_undo, text)


def read_source(key):
    folder = os.path.join(CORPUS, key)
    for name in ("source.html", "source.txt"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return name.endswith(".html"), decode(f.read()), folder
    raise FileNotFoundError(key)
