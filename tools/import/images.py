# SPDX-License-Identifier: GPL-3.0-or-later
"""Illustrations: which to keep, and their WebP copies (at most 1000 px wide)."""
import io
import os
import re

from PIL import Image as PILImage

MAX_WIDTH = 1000
QUALITY = 82
# Printers' ornaments, initials, covers and spines of the Gutenberg edition are not illustrations.
DECORATIVE = re.compile(r"cover|spine|initial|drop|deco|orn|logo|colophon|tailpiece|headpiece|"
                        r"flourish|border|dingbat|rule|separator|endpiece|vignette-end|backcover", re.I)
MIN_SIDE = 90


DECORATIVE_ALT = re.compile(r"(?i)decoration|ornament|initial|\bcover\b|spine|tailpiece|headpiece|vignette|dingbat|divider")


def is_illustration(path, quirks, alt=""):
    name = os.path.basename(path)
    if DECORATIVE_ALT.search(alt) and not any(re.search(p, name) for p in quirks.get("keep_images", ())):
        return False
    for pat in quirks.get("keep_images", ()):
        if re.search(pat, name):
            return True
    for pat in quirks.get("drop_images", ()):
        if re.search(pat, name):
            return False
    if DECORATIVE.search(name):
        return False
    try:
        with PILImage.open(path) as im:
            w, h = im.size
    except OSError:
        return False
    return w >= MIN_SIDE and h >= MIN_SIDE and not (h < 60 or w / max(h, 1) > 8)


def convert(path, out_path, bytes_per_pixel=None):
    with PILImage.open(path) as im:
        im.load()
        if im.mode in ("P", "LA", "RGBA", "PA") or (im.mode == "P" and "transparency" in im.info):
            # Transparent parts are shown on a white ground anyway.
            im = im.convert("RGBA")
            ground = PILImage.new("RGBA", im.size, (255, 255, 255, 255))
            ground.alpha_composite(im)
            im = ground.convert("RGB")
        elif im.mode not in ("RGB", "L"):
            im = im.convert("RGB")
        if _is_gray(im):
            im = im.convert("L")
        if im.width > MAX_WIDTH:
            im = im.resize((MAX_WIDTH, round(im.height * MAX_WIDTH / im.width)), PILImage.LANCZOS)
        best = _lossy(im, _budget(path, im, bytes_per_pixel), tight=bool(bytes_per_pixel))
        if path.lower().endswith((".png", ".gif")):
            lossless = io.BytesIO()
            im.save(lossless, "WEBP", lossless=True, quality=100, method=4)
            if len(lossless.getvalue()) < len(best):
                best = lossless.getvalue()
    with open(out_path, "wb") as f:
        f.write(best)
    return len(best)


# The collection's pictures share one download: about 0.09 bytes per pixel
# keeps engravings and photographs sharp at reading size.
BYTES_PER_PIXEL = 0.09


def _budget(path, im, bytes_per_pixel=None):
    """Never larger than the source file scaled to the output's area (its
    detail is all a copy can keep), nor than the per-pixel allowance."""
    with PILImage.open(path) as src:
        area = src.width * src.height
    scaled = 0.8 * os.path.getsize(path) * (im.width * im.height) / max(area, 1)
    return min(scaled, (bytes_per_pixel or BYTES_PER_PIXEL) * im.width * im.height + 4000)


def _lossy(im, budget, tight=False):
    while True:
        for q in (QUALITY, 66, 52, 42) + ((34,) if tight else ()):
            out = io.BytesIO()
            # The slowest method packs tighter: a picture is converted once.
            im.save(out, "WEBP", quality=q, method=6 if tight else 4)
            if out.tell() <= budget:
                return out.getvalue()
        if im.width <= 480:
            return out.getvalue()
        # Still too heavy: a smaller picture at a good quality beats a blurred large one.
        im = im.resize((round(im.width * 0.8), round(im.height * 0.8)), PILImage.LANCZOS)
        budget *= 0.8


def _is_gray(im):
    if im.mode == "L":
        return True
    small = im.resize((32, 32))
    return all(abs(r - g) < 8 and abs(g - b) < 8 for r, g, b in small.getdata())
