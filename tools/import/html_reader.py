# SPDX-License-Identifier: GPL-3.0-or-later
"""Gutenberg HTML -> blocks: headings, paragraphs (with italics, breaks and
footnote references), images with captions, and the footnote texts."""
import os
import re

import dom
from cleanup import title_case
from blocks import BR, ITAL_OFF, ITAL_ON, NOTE_OFF, NOTE_ON, Heading, Image, Para, Work, plain, tidy_inline

HEADINGS = {"h1": 1, "h2": 2, "h3": 3, "h4": 4, "h5": 5, "h6": 6}
VERSE_CLASSES = {"poem", "poem2", "poetry", "poemcenter"}
BLOCK = {"p", "div", "blockquote", "li", "dd", "dt", "center", "section", "article", "header",
         "footer", "figure", "figcaption", "address", "ul", "ol", "dl", "body", "html", "caption",
         "tbody", "thead", "tfoot", "form", "main", "nav", "aside", "hr"}
ITALIC = {"i", "em", "cite", "var", "dfn"}
SKIP_TAGS = {"head", "style", "script", "title", "meta", "link", "map", "area", "object", "noscript"}
# Page numbers and other apparatus of the printed page.
SKIP_CLASSES = {"pagenum", "pageref", "pgnumber", "tocPageNum", "pag", "subpag", "toc", "toc2",
                "stoc", "TOCpage", "TOC", "totoc", "linenum", "hidden", "mynote", "transnote",
                "tnote", "tn", "pgheader", "pgfooter"}
MARK = re.compile(r"^\s*[\[(]?\s*([0-9]{1,3}|[A-Za-z]{1,2}|[*\u2020\u2021\u00a7\u2016\u00b6]{1,3})\s*[\])]?\s*\.?\s*$")
BRACE_CELL = re.compile(r"[\s{}\u23a7-\u23ad]*[{}\u23a7-\u23ad][\s{}\u23a7-\u23ad]*")
FIG_CLASS = re.compile(r"fig|illus|image|caption|center|plate|photo|picture", re.I)


def cut_gutenberg(html):
    """Drops the Gutenberg header and footer around the book."""
    start = re.search(r"\*\*\* ?START OF (THE|THIS) PROJECT GUTENBERG[^\n]*|\*END\*THE SMALL PRINT[^\n]*", html)
    if start:
        html = html[start.end():]
    end = re.search(r"[^\n]*(\*\*\* ?END OF (THE|THIS) PROJECT GUTENBERG|End of (the )?Project Gutenberg)", html, re.I)
    if end:
        html = html[:end.start()]
    return html


class Reader:
    def __init__(self, key, folder, quirks):
        self.key = key
        self.folder = folder
        self.q = quirks
        self.blocks = []
        self.notes = {}
        self.buf = []
        self.ital = 0
        self.skip_classes = SKIP_CLASSES | set(quirks.get("skip_classes", ()))
        self.keep_classes = set(quirks.get("keep_classes", ()))
        self.verse_lines = set(quirks.get("verse_line_classes", ()))
        self.line_classes = set(quirks.get("line_classes", ()))
        self.carry = ""
        self.in_stanza = False
        self.verse_block = False
        self.caption = ""
        self.listed_captions = {}

    # --- footnotes -------------------------------------------------------
    def find_notes(self, root):
        ids = {}
        for n in root.iter():
            i = n.ident()
            if i and i not in ids:
                ids[i] = n
        self.refs = {}       # id(anchor node) -> note id
        self.note_blocks = {}  # id(block node) -> note id
        for a in root.iter():
            if a.tag != "a":
                continue
            href = a.attrs.get("href", "")
            if not href.startswith("#"):
                continue
            target = ids.get(href[1:])
            label = a.text()
            m = MARK.match(label)
            if not target or not m or re.match(r"(?i)page|pg|pb?\d|fnanchor|anchor|ref", href[1:]) or "pageref" in a.classes() or "pagenum" in target.classes():
                continue
            if self._in_note_container(a):
                continue  # a note's link back to its reference
                continue
            block = self._note_block(target)
            if block is not None and not self._visible_text(block).strip():
                # An empty anchor paragraph; the note is the element after it.
                sibs = [c for c in block.parent.children if isinstance(c, dom.Node)]
                k = sibs.index(block)
                block = sibs[k + 1] if k + 1 < len(sibs) else None
            if block is None or block is self._note_block(a):
                continue
            text = self._visible_text(block).strip()
            if len(text) > 6000 or any(x.tag in HEADINGS for x in block.iter()):
                continue  # a section the contents link to, not a note
            lab = m.group(1)
            if not re.match(r"^[\[(]?\s*" + re.escape(lab) + r"\b|^[\[(]?\s*" + re.escape(lab), text):
                continue
            nid = href[1:]
            self.refs[id(a)] = nid
            if id(block) not in self.note_blocks:
                self.note_blocks[id(block)] = (nid, block, lab)

    def _in_heading(self, n):
        while n is not None:
            if n.tag in HEADINGS:
                return True
            n = n.parent
        return False

    def _visible_text(self, n):
        """Text as the reader sees it: without page numbers and other skipped parts."""
        out = []
        for c in n.children:
            if isinstance(c, str):
                out.append(c)
            elif not self.skipped(c):
                out.append(self._visible_text(c))
        return "".join(out)

    def _in_note_container(self, n):
        p = n.parent
        while p is not None and p.tag != "#root":
            if "footnote" in " ".join(p.classes()).lower():
                return True
            p = p.parent
        return False

    def _note_block(self, n):
        """The element holding a note: the nearest paragraph, or the whole
        footnote container when that container holds this one note only."""
        nearest = None
        p = n
        while p is not None and p.tag not in ("#root", "body"):
            if nearest is None and p.tag in ("p", "div", "li", "td", "dd"):
                nearest = p
            cls = " ".join(p.classes()).lower()
            if p.tag in ("div", "p", "li", "dd", "blockquote") and ("footnote" in cls or cls in ("foot", "note")):
                labels = sum(1 for a in p.iter() if a.tag == "a" and MARK.match(a.text() or "") and a.attrs.get("href", "").startswith("#"))
                return p if labels <= 1 else nearest
            p = p.parent
        return nearest

    # --- walking ---------------------------------------------------------
    def flush(self):
        text = tidy_inline("".join(self.buf))
        self.buf = []
        if self.carry and plain(text).strip():
            text = self.carry + text
            self.carry = ""
        if plain(text).strip():
            self.blocks.append(Para(text))

    def emit(self, block):
        self.flush()
        self.blocks.append(block)

    def skipped(self, n):
        cls = n.classes()
        if cls & self.keep_classes:
            return False
        if n.tag in SKIP_TAGS or cls & self.skip_classes:
            return True
        style = n.attrs.get("style", "").replace(" ", "").lower()
        # A hidden initial stands in the text for the picture of a drop cap: it is the word's first letter.
        return "display:none" in style and not re.fullmatch(r"['\u2018\u2019]?[A-Za-z]{1,2}", n.text().strip())

    def walk(self, n):
        for c in n.children:
            if isinstance(c, str):
                self.buf.append(re.sub(r"(?<=[a-z])-\n\s*(?=[a-z])", "-", c))
                continue
            self.node(c)

    def node(self, n):
        if self.skipped(n):
            return
        t = n.tag
        if id(n) in self.note_blocks:
            nid, block, lab = self.note_blocks[id(n)]
            self.notes[nid] = self.note_text(n, lab)
            return
        if t in HEADINGS:
            self.flush()
            saved, self.buf = self.buf, []
            self.walk(n)
            text = tidy_inline("".join(self.buf).replace(BR, " "))
            self.buf = saved
            if plain(text).strip():
                self.blocks.append(Heading(text, HEADINGS[t]))
            for img in (x for x in n.iter() if x.tag == "img"):
                self.image(img, "")
            return
        if t == "img":
            alt = (n.attrs.get("alt", "") or n.attrs.get("title", "")).strip()
            m = re.fullmatch(r"(?i)(?:block|initial|drop(?:cap)?|cap|letter)?[-_ ]?([A-Za-z])", alt)
            if m and (alt.isupper() or len(alt) > 1):
                # A decorated initial: its letter begins the next paragraph.
                self.carry += m.group(1).upper()
                return
            self.image(n, alt)
            return
        if t == "br":
            self.buf.append(BR)
            return
        if t == "a" and n.ident() in self.listed_captions:
            self.caption = self.listed_captions[n.ident()]  # for the picture that follows this anchor
        if t == "a" and id(n) in self.refs:
            self.buf.append(NOTE_ON + self.refs[id(n)] + NOTE_OFF)
            return
        if t == "table":
            self.table(n)
            return
        if t == "pre":
            self.flush()
            self.buf.append(n.text().strip("\n").replace("\n", BR))
            self.flush()
            return
        if n.classes() & self.verse_lines:
            # One element per verse line: the lines of a stanza gather into one paragraph.
            if self.buf and not self.in_stanza:
                self.flush()
            if "small" in n.classes():
                # The argument printed above a stanza, in small type.
                self.flush()
                self.buf.append(ITAL_ON)
                self.walk(n)
                self.buf.append(ITAL_OFF)
                self.flush()
                if self.blocks and isinstance(self.blocks[-1], Para):
                    self.blocks[-1].argument = True
                return
            self.in_stanza = True
            self.walk(n)
            self.buf.append(BR)
            return
        if self.verse_block and (t in BLOCK or t == "span" and any(re.fullmatch(r"i\d+", c) for c in n.classes())):
            self.walk(n)  # a line of the stanza (a span with an indent class is one too)
            self.buf.append(BR)
            return
        if self.is_stanza(n):
            self.flush()
            self.verse_block = True
            self.walk(n)
            self.verse_block = False
            self.flush()
            return
        if (self.in_stanza and t == "div" and n.classes() & {"italic", "ital", "i"}
                and any(x.classes() & self.verse_lines for x in n.iter() if x is not n)):
            # The rest of the stanza's lines, set in italics: still the same stanza.
            self.buf.append(ITAL_ON)
            self.walk(n)
            self.buf.append(ITAL_OFF)
            return
        if n.classes() & self.line_classes:
            # An inscription set line by line: its lines are one block.
            if self.buf and not self.in_stanza:
                self.flush()
            self.in_stanza = True
            self.walk(n)
            self.buf.append(BR)
            return
        if self.in_stanza and (t in BLOCK or t in HEADINGS or t in ("p", "table")) and n.tag != "span":
            self.in_stanza = False
            self.flush()
        if t in BLOCK or t in ("td", "th", "tr"):
            if self.figure(n):
                return
            if t != "body" and self.is_contents(n):
                return
            self.flush()
            self.walk(n)
            self.flush()
            return
        if t in ITALIC or (t == "span" and n.classes() & {"italic", "ital", "i"}):
            if self.ital == 0:
                self.buf.append(ITAL_ON)
            self.ital += 1
            self.walk(n)
            self.ital -= 1
            if self.ital == 0:
                self.buf.append(ITAL_OFF)
            return
        self.walk(n)

    def is_stanza(self, n):
        """A stanza, or a poem not divided into stanzas: one element per line, which
        read as one block with its lines kept. Works that mark their verse lines by
        class (verse_line_classes) gather them their own way."""
        if self.verse_lines or n.tag != "div":
            return False
        cls = n.classes()
        if "stanza" in cls or "lg" in cls:  # "lg", a line group, in texts marked up as TEI
            return True
        return bool(cls & VERSE_CLASSES) and not any("stanza" in x.classes() for x in n.iter() if x is not n)

    def find_listed_captions(self, root):
        """The book's list of illustrations links each caption to an anchor set just
        before its picture: the caption is the picture's, where the picture has none."""
        self.listed_captions = {}
        in_list = False
        for a in root.iter():
            if a.tag in HEADINGS:
                in_list = bool(re.search(r"(?i)illustrations|\bmaps\b|\bplates\b", a.text()))
                continue
            href = a.attrs.get("href", "")
            if not in_list or a.tag != "a" or not href.startswith("#") or id(a) in self.refs:
                continue
            text = re.sub(r"\s+", " ", a.text()).strip().rstrip(".,;")
            if len(text) >= 4:
                self.listed_captions.setdefault(href[1:], text)

    def is_contents(self, n):
        """A block that is mostly links to places in the book: a table of
        contents or an index line, which the reader builds itself."""
        total = len(n.text().strip())
        if not total or total > 20000 or any(x.tag in HEADINGS for x in n.iter()):
            return False
        linked = 0
        for a in n.iter():
            if a.tag == "a" and a.attrs.get("href", "").startswith("#") and id(a) not in self.refs:
                linked += len(a.text().strip())
        return linked >= 0.6 * total

    def note_text(self, n, lab):
        saved, self.buf, blocks = self.buf, [], self.blocks
        self.blocks = []
        self.walk(n)
        self.flush()
        paras = [b.text for b in self.blocks if isinstance(b, Para)]
        self.blocks, self.buf = blocks, saved
        text = BR.join(paras)
        # The note's own label ("[12]", "*", "12.") opens it; the number is ours now.
        text = re.sub(r"^(\x01|\x02)*[\[(]?\s*" + re.escape(lab) + r"\s*[\])]?\.?(\x02)?\s*", "", text, count=1)
        # Links back to the reference ("↑", "[Back]", "(return)") mean nothing in a popup.
        text = re.sub(r"\s*(\u2191|\[\s*(back|return)\s*\]|\(\s*return\s*\))\s*", " ", text, flags=re.I)
        text = tidy_inline(text)
        if text.startswith("[") and text.endswith("]") and "[" not in text[1:-1]:
            text = text[1:-1].strip()
        return text

    # --- figures ---------------------------------------------------------
    def figure(self, n):
        imgs = [x for x in n.iter() if x.tag == "img"]
        if not imgs or len(imgs) > 4:
            return False
        cls = " ".join(n.classes())
        if not (FIG_CLASS.search(cls) or n.tag == "figure"):
            return False
        caption_parts = []
        for x in n.iter():
            pass
        text = tidy_inline(self._text_without_imgs(n))
        if len(plain(text)) > 600:
            return False
        self.flush()
        noted = any(id(a) in self.refs for a in n.iter())
        cap = re.sub(r"\s*\[\d+\]", "", plain(text)).strip() if noted else plain(text).strip()
        for img in imgs:
            self.image(img, cap or img.attrs.get("alt", "") or img.attrs.get("title", ""))
        if noted:
            # A caption that carries a note is set under its picture too, where its reference can be read.
            self._walk_without_imgs(n)
            self.flush()
            last = self.blocks[-1]
            if isinstance(last, Para):
                last.text = BR.join(title_case(l) if plain(l).upper() == plain(l) else l for l in last.text.split(BR))
        return True

    def _walk_without_imgs(self, n):
        for c in n.children:
            if isinstance(c, str):
                self.buf.append(c)
            elif c.tag != "img" and not any(x.tag == "img" for x in c.iter()):
                self.node(c)
            elif c.tag != "img":
                self._walk_without_imgs(c)

    def _text_without_imgs(self, n):
        out = []
        for c in n.children:
            if isinstance(c, str):
                out.append(c)
            elif c.tag == "br":
                out.append(" ")
            elif c.tag != "img" and not self.skipped(c):
                out.append(self._text_without_imgs(c))
        return "".join(out)

    def image(self, n, alt):
        src = n.attrs.get("src", "")
        p = n.parent
        while p is not None and p.tag != "a" and p.tag not in BLOCK:
            p = p.parent
        if p is not None and p.tag == "a":
            big = p.attrs.get("href", "")
            if re.search(r"\.(jpe?g|png|gif)$", big, re.I) and os.path.exists(os.path.join(self.folder, big)):
                src = big
        path = os.path.join(self.folder, src)
        if not src or not os.path.exists(path):
            return
        self.flush()
        alt = re.sub(r"\s+", " ", alt).strip()
        if re.fullmatch(r"(?i)full size|enlarge|larger image", alt) and any(
                isinstance(b, Image) and b.src == path for b in self.blocks):
            return  # the link to the full-size copy of a picture already shown
        if self.blocks and isinstance(self.blocks[-1], Image) and self.blocks[-1].src == path:
            return
        untitled = not alt or re.search(r"(?i)\.(jpe?g|png|gif)\b", alt)
        if self.caption and untitled:
            alt = self.caption
        elif untitled and self.blocks and isinstance(self.blocks[-1], Image) and self.blocks[-1].listed:
            alt = self.blocks[-1].alt + " (continued)"  # the next page of a listed plate
        listed = bool(self.caption and untitled)
        self.caption = ""
        self.blocks.append(Image(path, alt, listed=listed or alt.endswith(" (continued)")))

    # --- tables ----------------------------------------------------------
    def table(self, n):
        rows = [r for r in n.iter() if r.tag == "tr"]
        if not rows:
            self.flush(); self.walk(n); self.flush()
            return
        self.flush()
        linked = sum(1 for r in rows if any(a.tag == "a" and a.attrs.get("href", "").startswith("#") and id(a) not in self.refs for a in r.iter()))
        if linked * 2 >= len(rows) and len(rows) > 2:
            return  # a table of contents, which the reader builds itself
        if any(x.tag == "img" for x in n.iter()) and len(rows) <= 3:
            for r in rows:
                for cell in r.children:
                    if isinstance(cell, dom.Node):
                        if not self.figure_cell(cell):
                            self.node(cell)
            self.flush()
            return
        lines = []
        for r in rows:
            cells = []
            for cell in r.children:
                if isinstance(cell, dom.Node) and cell.tag in ("td", "th"):
                    saved, self.buf = self.buf, []
                    self.walk(cell)
                    cells.append(tidy_inline("".join(self.buf)).replace(BR, " "))
                    self.buf = saved
            kept = []
            for c in cells:
                if BRACE_CELL.fullmatch(plain(c)):
                    # A cell holding only a brace drew the printed brace that groups rows; the rows say it.
                    if kept:
                        kept[-1] = re.sub(r",(?=[\x01\x02]*$)", "", kept[-1])
                elif plain(c).strip():
                    kept.append(c)
            cells = kept
            if cells:
                lines.append(" \u00b7 ".join(cells))  # one row a line, its cells apart
        if lines:
            self.buf.append(BR.join(lines))
        self.flush()

    def figure_cell(self, cell):
        imgs = [x for x in cell.iter() if x.tag == "img"]
        if not imgs:
            return False
        cap = plain(tidy_inline(self._text_without_imgs(cell))).strip()
        for img in imgs:
            self.image(img, cap or img.attrs.get("alt", ""))
        return True


def read(key, html, folder, quirks):
    html = cut_gutenberg(html)
    for pat, rep in quirks.get("html_subs", ()):
        html = re.sub(pat, rep, html, flags=re.S)
    root = dom.parse(html)
    r = Reader(key, folder, quirks)
    r.find_notes(root)
    r.find_listed_captions(root)
    r.walk(root)
    r.flush()
    return Work(key, r.blocks, r.notes)
