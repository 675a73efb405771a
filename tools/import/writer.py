# SPDX-License-Identifier: GPL-3.0-or-later
"""Blocks -> the work source format of content/README.md."""
import re

from blocks import BR, ITAL_OFF, ITAL_ON, NOTE_RE, Heading, Image, Para, plain

SUPERSCRIPT = str.maketrans("0123456789", "\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079")


def escape(text):
    text = re.sub(r"([\\`*_\[\]<>&])", r"\\\1", text)
    return text


def escape_line_start(line):
    # Characters that would open a block construct at the start of a line.
    if re.match(r"[#>+=\-|~]|\d+[.)]|\{", line):
        m = re.match(r"(\d+)([.)])", line)
        if m:
            return m.group(1) + "\\" + m.group(2) + line[m.end():]
        return "\\" + line
    return line


def _flanking(text):
    """Markdown only closes emphasis after punctuation when a space or more
    punctuation follows: such punctuation moves outside the italics."""
    sup = "\u00b9\u00b2\u00b3\u2070-\u2079"
    text = re.sub(r"([^\w\s\x01\x02\x03" + sup + r"])\x02(?=[\w" + sup + r"])", "\x02\\1", text)
    text = re.sub(r"(?<=\w)\x01([^\w\s\x01\x02\x03])", "\\1\x01", text)
    return text


def inline(text, numbers):
    text = re.sub("\x02((?:\x04[^\x05]*\x05)+)", "\\1\x02", text)
    text = _flanking(text)
    text = NOTE_RE.sub(lambda m: "\x06" + numbers[m.group(1)] + "\x07" if m.group(1) in numbers else "", text)
    text = escape(text)
    text = text.replace(ITAL_ON, "*").replace(ITAL_OFF, "*")
    text = re.sub("\x06(\\d+)\x07", lambda m: m.group(1).translate(SUPERSCRIPT), text)
    lines = [escape_line_start(l.strip()) for l in text.split(BR)]
    return "\\\n".join(lines)


def number_notes(blocks, notes):
    """Numbers notes 1..N in the order of their first reference."""
    numbers, unresolved = {}, []
    for b in blocks:
        if isinstance(b, (Para, Heading)):
            for m in NOTE_RE.finditer(b.text):
                nid = m.group(1)
                if nid in numbers:
                    continue
                if nid in notes and plain(notes[nid]).strip():
                    numbers[nid] = str(len(numbers) + 1)
                else:
                    unresolved.append(nid)
    unused = [n for n in notes if n not in numbers]
    return numbers, unresolved, unused


def write(work, path):
    numbers, unresolved, unused = number_notes(work.blocks, work.notes)
    out = []
    for b in work.blocks:
        if isinstance(b, Heading):
            text = inline(b.text.replace(BR, " "), numbers).replace("\\\n", " ")
            out.append("#" * min(max(b.level, 1), 6) + " " + (("{#%s} " % b.st) if b.st else "") + text)
        elif isinstance(b, Para):
            mark = ("{#%s} " % b.st) if b.st else ("{.%s} " % b.kind) if b.kind else ""
            out.append(mark + inline(b.text, numbers))
        elif isinstance(b, Image):
            alt = re.sub(r"([\\\[\]])", r"\\\1", plain(b.alt))
            out.append("![%s](../images/%s/%s)" % (alt, work.key, b.name))
    by_number = sorted(numbers.items(), key=lambda kv: int(kv[1]))
    for nid, n in by_number:
        out.append("{^%s} %s" % (n, inline(work.notes[nid], numbers)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n\n".join(out) + "\n")
    return {"notes": len(numbers), "unresolved": unresolved, "unused": unused}
