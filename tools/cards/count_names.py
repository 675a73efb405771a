#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Counts the names the works print, so that the Explain cards cover what readers meet rather than a guess.

    tools/cards/count_names.py [--top N] [--min-works K] [--terms]

Prints, most frequent first, each run of capitalised words (joined by "of", "the", "de", "la", "du", "van" inside a
run) with its number of occurrences, the number of works it occurs in, the share of a single word's occurrences in
lower case (a high share marks an ordinary word, unfit as a card's form) and the works where it occurs most. Runs
that only open sentences are left out. With --terms, counts instead the lower-case words and pairs of words listed
in tools/cards/terms.txt (the period terms a reader may stumble on) and says which no card covers yet."""
import argparse
import collections
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
WORKS = ROOT / "content" / "works"
CARDS = ROOT / "content" / "cards"
JOINERS = {"of", "the", "de", "la", "du", "van", "von", "le"}
WORD = re.compile(r"[A-Za-zÀ-ɏ’'\-]+")
SENTENCE_END = re.compile(r"[.!?:;“”\"(\[—]\s*$")


def plain(markdown):
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", " ", markdown)
    text = re.sub(r"\{[#^.][^}]*\}", " ", text)
    return re.sub(r"[*_\\#>]", "", text)


def runs(text):
    """Each run of capitalised words, and whether it opens a sentence."""
    words = list(WORD.finditer(text))
    i = 0
    while i < len(words):
        w = words[i].group().strip("’'-")
        if not w or not w[0].isupper() or w.isupper() and len(w) > 1 and len(w) > 3:
            i += 1
            continue
        j, parts = i + 1, [w]
        while j < len(words):
            nxt = words[j].group().strip("’'-")
            gap = text[words[j - 1].end():words[j].start()]
            if gap.strip() not in ("", ".") or "\n\n" in gap:
                break
            if nxt[:1].isupper():
                parts.append(nxt)
            elif nxt in JOINERS and j + 1 < len(words) and words[j + 1].group()[:1].isupper():
                parts.append(nxt)
            else:
                break
            j += 1
        while parts and parts[-1] in JOINERS:
            parts.pop()
        opens = not text[:words[i].start()].strip() or bool(SENTENCE_END.search(text[max(0, words[i].start() - 3):words[i].start()]))
        yield " ".join(parts), opens
        i = j


def carded():
    names = set()
    for path in CARDS.glob("*.txt"):
        for block in path.read_text(encoding="utf-8").split("\n\n"):
            lines = [l for l in block.strip().splitlines() if l and not l.startswith("#")]
            if not lines:
                continue
            names.add(lines[0].lower())
            for line in lines[1:]:
                if line.startswith("forms: "):
                    names.update(n.strip().lower() for n in line[7:].split("|"))
    return names


def count_names(top, min_works):
    total, inside, works, lower = collections.Counter(), collections.Counter(), collections.defaultdict(collections.Counter), collections.Counter()
    for path in sorted(WORKS.glob("*.md")):
        text = plain(path.read_text(encoding="utf-8"))
        for name, opens in runs(text):
            total[name] += 1
            works[name][path.stem] += 1
            if not opens:
                inside[name] += 1
        for w in WORD.findall(text):
            if w.islower():
                lower[w] += 1
    known = carded()
    rows = [n for n in total if inside[n] and len(works[n]) >= min_works]
    rows.sort(key=lambda n: -total[n])
    for name in rows[:top]:
        single = lower[name.lower()] / (lower[name.lower()] + total[name]) if " " not in name else 0.0
        where = ", ".join(f"{k} {c}" for k, c in works[name].most_common(3))
        mark = "*" if name.lower() in known else " "
        print(f"{total[name]:6d} {len(works[name]):3d} {single:4.2f} {mark} {name}\t{where}")


def count_terms():
    terms = [l.strip() for l in (ROOT / "tools/cards/terms.txt").read_text(encoding="utf-8").splitlines()
             if l.strip() and not l.startswith("#")]
    known = carded()
    texts = {p.stem: plain(p.read_text(encoding="utf-8")).lower() for p in sorted(WORKS.glob("*.md"))}
    for term in terms:
        pattern = re.compile(r"(?<![\w])" + re.escape(term.lower()) + r"(?![\w])")
        per = {k: len(pattern.findall(t)) for k, t in texts.items()}
        hits = {k: c for k, c in per.items() if c}
        mark = "*" if term.lower() in known else " "
        print(f"{sum(hits.values()):6d} {len(hits):3d} {mark} {term}\t" + ", ".join(sorted(hits, key=lambda k: -hits[k])[:3]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--top", type=int, default=1500)
    parser.add_argument("--min-works", type=int, default=1)
    parser.add_argument("--terms", action="store_true")
    args = parser.parse_args()
    if args.terms:
        count_terms()
    else:
        count_names(args.top, args.min_works)


if __name__ == "__main__":
    main()
