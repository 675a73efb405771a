#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Re-encode the six hall backdrops compactly and write hall.json.

A backdrop sits behind a veil and the page content, so it tolerates a lower
JPEG quality and a slight softening, which removes the plates' halftone and
scan grain (most of the bytes); the width cap keeps each picture small enough
to inline in the client document.

Usage: tools/catalogue/hall.py <corpus dir> <content dir>
"""
import csv
import json
import sys
from pathlib import Path

from PIL import Image, ImageFilter

MAX_WIDTH = {"landscape": 1920, "portrait": 1080}
QUALITY = 70
BUDGET = 250 * 1024
SOFTEN = 0.8


def encode(src, dst, max_width):
    img = Image.open(src).convert("RGB")
    width = min(max_width, img.width)
    while True:
        height = round(img.height * width / img.width)
        out = img.resize((width, height), Image.LANCZOS) if width != img.width else img
        out = out.filter(ImageFilter.GaussianBlur(SOFTEN))
        out.save(dst, "JPEG", quality=QUALITY, optimize=True, progressive=True)
        if dst.stat().st_size <= BUDGET or width <= max_width // 2:
            return out.size
        width = int(width * 0.95)


def main():
    corpus, content = Path(sys.argv[1]), Path(sys.argv[2])
    out_dir = content / "hall"
    out_dir.mkdir(parents=True, exist_ok=True)
    mapping = {}
    with open(corpus / "hall" / "hall.tsv", newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            name = row["file"]
            role = Path(name).stem
            orientation = role.rsplit("-", 1)[1]
            size = encode(corpus / "hall" / name, out_dir / name, MAX_WIDTH[orientation])
            mapping[role] = name
            print(f"{name}: {size[0]}x{size[1]}, {(out_dir / name).stat().st_size} bytes")
    with open(out_dir / "hall.json", "w", encoding="utf-8") as f:
        json.dump(mapping, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
