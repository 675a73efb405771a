#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Imports corpus works into content/works/<key>.md and content/images/<key>/.

Usage: tools/import/import_work.py [key ...]   (all works of collection.tsv by default)
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cleanup
import html_reader
import images
import letters
import quirks as quirk_table
import text_reader
import writer
from blocks import Heading, Image, Para, plain
import work_quirks  # noqa: F401  (fills the quirk table)
import source

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORKS = os.path.join(ROOT, "content", "works")
IMAGES = os.path.join(ROOT, "content", "images")


def _find(blocks, pattern, start=0):
    rx = re.compile(pattern)
    for i in range(start, len(blocks)):
        b = blocks[i]
        text = plain(b.text) if not isinstance(b, Image) else ""
        if rx.search(text):
            return i
    return None


def apply_quirks(work, q):
    blocks = work.blocks
    if q.get("start"):
        i = _find(blocks, q["start"])
        if i is None:
            raise SystemExit("%s: start pattern not found" % work.key)
        blocks = blocks[i:]
    if q.get("end"):
        i = _find(blocks, q["end"], 1)
        if i is None:
            raise SystemExit("%s: end pattern not found" % work.key)
        blocks = blocks[:i]
    for a, b in q.get("cut", ()):
        i = _find(blocks, a)
        if i is None:
            raise SystemExit("%s: cut pattern not found: %s" % (work.key, a))
        j = _find(blocks, b, i + 1) if b else i + 1
        if j is None:
            raise SystemExit("%s: cut end not found: %s" % (work.key, b))
        blocks = blocks[:i] + blocks[j:]
    drop = [re.compile(p) for p in q.get("drop", ())]
    heads = [re.compile(p) for p in q.get("headings", ())]
    subheads = [re.compile(p) for p in q.get("subheadings", ())]
    front = [(re.compile(p), kind) for p, kind in q.get("front", ())]
    demote = [re.compile(p) for p in q.get("demote", ())]
    out = []
    follows = False
    number_para = re.compile(q["number_paras"]) if q.get("number_paras") else None
    pending_st = ""
    for b in blocks:
        if number_para and isinstance(b, Para) and number_para.fullmatch(plain(b.text).strip()):
            pending_st = number_para.fullmatch(plain(b.text).strip()).group(1)
            continue
        if pending_st and not isinstance(b, Image) and not getattr(b, "argument", False):
            b.st, pending_st = pending_st, ""
        if follows and isinstance(b, Para) and len(plain(b.text)) < 160:
            b = Heading(b.text.replace("\x03", " "), 3, b.st)
            follows = False
            out.append(b)
            continue
        follows = False
        if not isinstance(b, Image):
            t = plain(b.text).strip()
            if any(d.search(t) for d in drop):
                continue
            kind = next((k for rx, k in front if rx.fullmatch(t)), "")
            if kind:
                b = Para(b.text, kind=kind)
            elif isinstance(b, Para) and any(h.fullmatch(t) for h in subheads):
                b = Heading(b.text.replace("\x03", " "), 3, b.st)
            elif isinstance(b, Para) and any(h.fullmatch(t) for h in heads):
                b = Heading(b.text.replace("\x03", " "), 2, b.st)
                follows = bool(q.get("heading_follows") and cleanup.CHAPTER_LABEL.fullmatch(t))
            elif isinstance(b, Heading) and any(d.fullmatch(t) for d in demote):
                b = Para(b.text, b.st)
        out.append(b)
    work.blocks = out
    if q.get("hook"):
        q["hook"](work)


def do_images(work, q):
    out_dir = os.path.join(IMAGES, work.key)
    # Converting is slow: an existing WebP is kept unless REIMAGE is set.
    reimage = bool(os.environ.get("REIMAGE"))
    kept, total, seen = [], 0, {}
    for b in work.blocks:
        if isinstance(b, Image):
            if not images.is_illustration(b.src, q, b.alt):
                continue
            if b.src in seen:
                b.name = seen[b.src]
            else:
                os.makedirs(out_dir, exist_ok=True)
                base = re.sub(r"[^a-z0-9-]+", "-", os.path.splitext(os.path.basename(b.src))[0].lower()).strip("-")
                name = base + ".webp"
                n = 2
                while name in seen.values():
                    name = "%s-%d.webp" % (base, n)
                    n += 1
                target = os.path.join(out_dir, name)
                if reimage or not os.path.exists(target):
                    images.convert(b.src, target, q.get("image_bytes_per_pixel"))
                total += os.path.getsize(target)
                b.name = seen[b.src] = name
        kept.append(b)
    work.blocks = kept
    if os.path.isdir(out_dir):
        for f in os.listdir(out_dir):
            if f not in seen.values():
                os.remove(os.path.join(out_dir, f))
        if not os.listdir(out_dir):
            os.rmdir(out_dir)
    return len(seen), total


def import_work(row):
    key = row["key"]
    q = quirk_table.get(key)
    is_html, text, folder = source.read_source(q.get("source", key))
    if q.get("prepare"):
        text = q["prepare"](text)
    work = html_reader.read(key, text, folder, q) if is_html else text_reader.read(key, text, q)
    apply_quirks(work, q)
    cleanup.inline_notes(work)
    cleanup.general(work, q)
    cleanup.account_rows(work)
    cleanup.asterisk_notes(work, q)
    cleanup.headings(work, q)
    cleanup.typeset(work, q)
    if q.get("letters"):
        letters.join_parts(work)
    if q.get("after"):
        q["after"](work)
    cleanup.numbered_sections(work)
    n_img, img_bytes = do_images(work, q)
    path = os.path.join(WORKS, key + ".md")
    stats = writer.write(work, path)
    stats.update(
        key=key,
        entries=sum(1 for b in work.blocks if not isinstance(b, Image) or True),
        headers=sum(1 for b in work.blocks if isinstance(b, Heading)),
        refs=sum(1 for b in work.blocks if not isinstance(b, Image) and b.st),
        images=n_img, image_bytes=img_bytes, bytes=os.path.getsize(path))
    return stats


def main(keys):
    rows = source.collection()
    if keys:
        rows = [r for r in rows if r["key"] in keys]
    os.makedirs(WORKS, exist_ok=True)
    for row in rows:
        try:
            s = import_work(row)
        except SystemExit as e:
            print("FAILED", e, flush=True)
            continue
        print("%-36s entries %5d headers %4d refs %4d notes %4d images %3d (%7d B) md %8d B%s" % (
            s["key"], s["entries"], s["headers"], s["refs"], s["notes"], s["images"], s["image_bytes"], s["bytes"],
            ("  unresolved %s" % s["unresolved"][:5] if s["unresolved"] else "") +
            ("  unused %d" % len(s["unused"]) if s["unused"] else "")), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
