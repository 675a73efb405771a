#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Copy the library's faces from the @fontsource packages into content/fonts/.

Each face ships its Latin file as published and a Latin Extended-A file cut
down from the package's much larger latin-ext file: the collection needs only
a handful of letters beyond Latin-1 (Zitkala-Ša, Sikwâyĭ, macrons) and the
daggers of footnote marks, and every
byte here is inlined into the client document. Characters outside both ranges
fall back to the next face of the font stack.

Needs fontTools with brotli (Debian: python3-fonttools python3-brotli).
Usage: tools/catalogue/fonts.py <node_modules/@fontsource dir> <content dir>
"""
import shutil
import sys
from pathlib import Path

from fontTools import subset

# (package, family, weight, style)
FACES = [
    ("eb-garamond", "EB Garamond", 400, "normal"),
    ("eb-garamond", "EB Garamond", 400, "italic"),
    ("eb-garamond", "EB Garamond", 500, "normal"),
    ("eb-garamond", "EB Garamond", 600, "normal"),
    ("cinzel", "Cinzel", 400, "normal"),
    ("cinzel", "Cinzel", 600, "normal"),
    ("literata", "Literata", 400, "normal"),
    ("literata", "Literata", 400, "italic"),
    ("literata", "Literata", 600, "normal"),
]

LATIN_RANGE = ("U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,"
               "U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,"
               "U+2212,U+2215,U+FEFF,U+FFFD")
# The daggers of footnote marks live in the packages' latin-ext files, not in latin.
EXT_CODEPOINTS = list(range(0x100, 0x180)) + [0x2020, 0x2021]
EXT_RANGE = "U+0100-017F,U+2020-2021"


def cut_extended(src, dst):
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(str(src), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=EXT_CODEPOINTS)
    subsetter.subset(font)
    subset.save_font(font, str(dst), options)


def face_rule(family, weight, style, file, unicode_range):
    return (f"@font-face {{\n  font-family: '{family}';\n  font-style: {style};\n"
            f"  font-display: swap;\n  font-weight: {weight};\n"
            f"  src: url(./{file}) format('woff2');\n  unicode-range: {unicode_range};\n}}\n")


def main():
    packages, content = Path(sys.argv[1]), Path(sys.argv[2])
    out = content / "fonts"
    out.mkdir(parents=True, exist_ok=True)
    rules = ["/* The library's faces (SIL Open Font License 1.1; see the LICENSE files). */\n"]
    for package in sorted({face[0] for face in FACES}):
        shutil.copyfile(packages / package / "LICENSE", out / f"{package}-LICENSE.txt")
    for package, family, weight, style in FACES:
        files = packages / package / "files"
        latin = f"{package}-latin-{weight}-{style}.woff2"
        ext = f"{package}-latin-ext-a-{weight}-{style}.woff2"
        shutil.copyfile(files / latin, out / latin)
        cut_extended(files / f"{package}-latin-ext-{weight}-{style}.woff2", out / ext)
        rules.append(face_rule(family, weight, style, ext, EXT_RANGE))
        rules.append(face_rule(family, weight, style, latin, LATIN_RANGE))
    (out / "fonts.css").write_text("\n".join(rules), encoding="utf-8")
    total = sum(p.stat().st_size for p in out.glob("*.woff2"))
    print(f"{len(list(out.glob('*.woff2')))} files, {total} bytes of woff2")


if __name__ == "__main__":
    main()
