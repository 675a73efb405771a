#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Crop the corpus author portraits to 5:7 covers (300 x 420 JPEG) and write portraits.json.

Each crop is placed by hand around the sitter's face so that both the tall cover
and the round medal (which shows the middle square of the cover) keep the face.

Usage: tools/catalogue/portraits.py <corpus dir> <content dir>
"""
import csv
import json
import sys
from pathlib import Path

from PIL import Image

OUT_W, OUT_H = 300, 420
QUALITY = 82
# The face sits a little above the middle so the medal's centre square holds it.
FACE_Y = 0.45

# file -> (face centre x, face centre y, crop width), in source pixels.
CROPS = {
    "abraham-lincoln.jpg": (200, 175, 290),
    "benjamin-franklin.jpg": (545, 370, 600),
    "booker-t-washington.jpg": (285, 185, 380),
    "harriet-beecher-stowe.jpg": (200, 160, 270),
    "henry-david-thoreau.jpg": (180, 185, 290),
    "john-and-abigail-adams.jpg": (236, 165, 280),
    "john-wesley-powell.jpg": (380, 165, 290),
    "mark-twain.jpg": (268, 235, 360),
    "solomon-northup.jpg": (160, 80, 190),
    "the-cherokee.jpg": (232, 155, 280),
    "the-founding-documents.jpg": (505, 235, 336),
    "the-presidents.jpg": (250, 165, 300),
    "the-zuni.jpg": (252, 150, 270),
    "theodore-roosevelt.jpg": (212, 125, 230),
    "thomas-jefferson.jpg": (362, 330, 440),
    "ulysses-s-grant.jpg": (342, 195, 330),
    "cotton-mather.png": (215, 140, 270),
    # Already cut to 300 x 420 in the corpus, the face in the upper half: taken whole.
    "the-wabanaki.jpg": (145, 130, 300),
    "the-sioux.jpg": (150, 140, 300),
    "black-hawk.jpg": (140, 120, 300),
    "thomas-paine.jpg": (150, 140, 300),
    "lewis-and-clark.jpg": (165, 150, 300),
    "frederick-douglass.jpg": (130, 190, 300),
    "w-e-b-du-bois.jpg": (145, 170, 300),
    "ralph-waldo-emerson.jpg": (150, 190, 300),
    "jacob-a-riis.jpg": (150, 170, 300),
    "jane-addams.jpg": (160, 170, 300),
    "nathaniel-hawthorne.jpg": (150, 170, 300),
    "hamilton-madison-and-jay.jpg": (150, 170, 300),
    "charles-a-eastman-ohiyesa.jpg": (150, 170, 300),
    "the-iroquois.jpg": (150, 170, 300),
    "the-lenape.jpg": (150, 170, 300),
    "the-blackfeet.jpg": (150, 170, 300),
    "the-ojibwe.jpg": (150, 170, 300),
}


def crop_box(size, face_x, face_y, width):
    img_w, img_h = size
    width = min(width, img_w, int(img_h * OUT_W / OUT_H))
    height = round(width * OUT_H / OUT_W)
    left = min(max(0, round(face_x - width / 2)), img_w - width)
    top = min(max(0, round(face_y - height * FACE_Y)), img_h - height)
    return (left, top, left + width, top + height)


def flatten(img):
    if img.mode in ("RGBA", "LA", "P"):
        img = img.convert("RGBA")
        ground = Image.new("RGBA", img.size, (255, 255, 255, 255))
        img = Image.alpha_composite(ground, img)
    return img.convert("L" if img.mode in ("L", "LA") else "RGB")


def main():
    corpus, content = Path(sys.argv[1]), Path(sys.argv[2])
    out_dir = content / "portraits"
    out_dir.mkdir(parents=True, exist_ok=True)
    mapping = {}
    with open(corpus / "portraits" / "portraits.tsv", newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            src = corpus / "portraits" / row["file"]
            if row["file"] not in CROPS:
                sys.exit(f"no crop chosen for {row['file']}")
            img = flatten(Image.open(src))
            box = crop_box(img.size, *CROPS[row["file"]])
            img = img.crop(box).resize((OUT_W, OUT_H), Image.LANCZOS)
            name = Path(row["file"]).stem + ".jpg"
            img.save(out_dir / name, "JPEG", quality=QUALITY, optimize=True, progressive=True)
            mapping[row["author"]] = name
    with open(out_dir / "portraits.json", "w", encoding="utf-8") as f:
        json.dump(mapping, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
