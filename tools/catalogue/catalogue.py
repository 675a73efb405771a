#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Write the catalogue data: content/manifest.json and content/authors.json.

Keys, titles, authors, forms, kinds and the library's order come from the
corpus tables (collection.tsv, sections.tsv); each section's colours from
content/palette.json. What is ours to write about each work (its blurb, its
edition line and short edition label, and its reader options such as
noSpeakerLabels or reference) is kept in content/manifest.json itself, where
it is edited, and carried over as it stands; a work new to the corpus tables
needs its entry there first.

Edition lines are written for the reader's title page, which turns a leading
"<Language> text" into "The original <Language>", shows a line that says who
made the edition ("Recorded by …", "Retold by …", "Edited by …") as written,
and prefixes anything else with "Trans.": works written in English say so,
collections name what their maker did, and the one interpreted work (Black
Hawk's) names its interpreter.

Usage: tools/catalogue/catalogue.py <corpus dir> <content dir>
"""
import colorsys
import csv
import json
import sys
from pathlib import Path

def typographic(text):
    """Apostrophes as in the edited works (the corpus titles use the plain key)."""
    return text.replace("'", "\u2019")


def hex_colour(hue, sat, light):
    r, g, b = colorsys.hls_to_rgb((hue % 360) / 360, light, sat)
    return "#{:02x}{:02x}{:02x}".format(round(r * 255), round(g * 255), round(b * 255))


def section_colours(palette, count):
    """A family of colours around the section's base hue, each deep enough for white text."""
    hue, sat, light, step = (palette[k] for k in ("hue", "saturation", "lightness", "step"))
    colours = []
    for i in range(count):
        offset = i - (count - 1) / 2
        colours.append(hex_colour(hue + offset * step, sat / 100, light / 100 + (0.02 if i % 2 else 0)))
    return colours


def read_tsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main():
    corpus, content = Path(sys.argv[1]), Path(sys.argv[2])
    rows = read_tsv(corpus / "collection.tsv")
    sections = read_tsv(corpus / "sections.tsv")
    palette = read_json(content / "palette.json")
    editorial = {book["meta"]["key"]: book for book in read_json(content / "manifest.json")["books"]}
    missing = [row["key"] for row in rows if row["key"] not in editorial]
    if missing:
        sys.exit(f"no entry in content/manifest.json (blurb, edition line, short label) for {', '.join(missing)}")

    colours = {}
    for section in sections:
        keys = [row["key"] for row in rows if row["section"] == section["name"]]
        colours.update(zip(keys, section_colours(palette[section["name"]], len(keys))))

    books = []
    for row in rows:
        kept = editorial[row["key"]]
        title = typographic(row["title"])
        # The fields made here replace their old values in place; the rest,
        # and the order of all, stay as the manifest has them.
        meta = {**kept["meta"], "key": row["key"], "en": title, "color": colours[row["key"]],
                "author": row["author"], "form": row["form"], "kind": row["kind"]}
        text = {**kept["text"], "title": title, "lang": "eng"}
        books.append({"meta": meta, "text": text})
    manifest = {"type": "tolvar-manifest", "version": 1, "books": books}

    authors = {"sections": [{"name": s["name"], "authors": [a.strip() for a in s["authors"].split("|")]}
                            for s in sections] + [{"name": "Other", "authors": []}]}

    for name, data in (("manifest.json", manifest), ("authors.json", authors)):
        with open(content / name, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
