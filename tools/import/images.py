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


def is_illustration(path, quirks):
    name = os.path.basename(path)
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


def convert(path, out_path):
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
        lossy = io.BytesIO()
        im.save(lossy, "WEBP", quality=QUALITY, method=6)
        best = lossy.getvalue()
        if path.lower().endswith((".png", ".gif")):
            lossless = io.BytesIO()
            im.save(lossless, "WEBP", lossless=True, quality=100, method=4)
            if len(lossless.getvalue()) < len(best):
                best = lossless.getvalue()
    with open(out_path, "wb") as f:
        f.write(best)
    return len(best)


def _is_gray(im):
    if im.mode == "L":
        return True
    small = im.resize((32, 32))
    return all(abs(r - g) < 8 and abs(g - b) < 8 for r, g, b in small.getdata())
