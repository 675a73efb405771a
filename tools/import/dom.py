# SPDX-License-Identifier: GPL-3.0-or-later
"""A small, forgiving element tree for Gutenberg HTML (standard library only)."""
from html.parser import HTMLParser

VOID = {"br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr"}
# Elements that end an open <p> (HTML's implied end tags, the ones PG files rely on).
CLOSES_P = {"p", "div", "table", "ul", "ol", "dl", "h1", "h2", "h3", "h4", "h5", "h6",
            "blockquote", "pre", "hr", "center"}


class Node:
    __slots__ = ("tag", "attrs", "children", "parent")

    def __init__(self, tag, attrs=None, parent=None):
        self.tag = tag
        self.attrs = attrs or {}
        self.children = []
        self.parent = parent

    def classes(self):
        return set((self.attrs.get("class") or "").split())

    def ident(self):
        return self.attrs.get("id") or self.attrs.get("name")

    def iter(self):
        yield self
        for c in self.children:
            if isinstance(c, Node):
                yield from c.iter()

    def text(self):
        out = []
        for c in self.children:
            out.append(c if isinstance(c, str) else c.text())
        return "".join(out)


class _Builder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root")
        self.cur = self.root

    def _open(self, tag, attrs):
        node = Node(tag, {k: (v or "") for k, v in attrs}, self.cur)
        self.cur.children.append(node)
        return node

    def handle_starttag(self, tag, attrs):
        if tag in CLOSES_P:
            self._close_implied("p")
        if tag == "li":
            self._close_implied("li")
        if tag in ("td", "th"):
            self._close_implied("td", "th", stop=("tr", "table"))
        if tag == "tr":
            self._close_implied("tr", stop=("table",))
        node = self._open(tag, attrs)
        if tag not in VOID:
            self.cur = node

    def handle_startendtag(self, tag, attrs):
        self._open(tag, attrs)

    def _close_implied(self, *tags, stop=("div", "blockquote", "td", "li", "body", "table")):
        n = self.cur
        while n is not self.root:
            if n.tag in tags:
                self.cur = n.parent
                return
            if n.tag in stop:
                return
            n = n.parent

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        n = self.cur
        while n is not self.root and n.tag != tag:
            n = n.parent
        if n is not self.root:
            self.cur = n.parent

    def handle_data(self, data):
        if self.cur.tag in ("style", "script", "title", "head"):
            return
        self.cur.children.append(data)


def parse(html):
    b = _Builder()
    b.feed(html)
    b.close()
    return b.root
