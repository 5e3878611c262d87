#!/usr/bin/python3
"""Check the generated sample proceedings: structure, encodings, pictures.

    /usr/bin/python3 samples/check.py

Prints one line per problem and exits with status 1 when there is any.
"""

import os
import re
import struct
import sys
from html.parser import HTMLParser

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "proceedings")
VOID = {"meta", "link", "br", "hr", "img", "input"}
ONCE = ["h1", "address", "dl", "blockquote", "title", "body"]
problems = []


class Walker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.counts, self.body = [], {}, {}
        self.errors = []

    def handle_starttag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1
        if tag == "body":
            self.body = dict(attrs)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("unexpected </%s> (open: %s)"
                               % (tag, "/".join(self.stack)))
        else:
            self.stack.pop()


def walk(name, text):
    w = Walker()
    w.feed(text)
    w.close()
    for err in w.errors:
        problems.append("%s: %s" % (name, err))
    if w.stack:
        problems.append("%s: unclosed %s" % (name, "/".join(w.stack)))
    return w


def check_papers():
    folder = os.path.join(OUT, "papers")
    names = sorted(os.listdir(folder))
    last_page = 0
    charsets = {}
    for i, name in enumerate(names, 1):
        if name != "p%03d.html" % i:
            problems.append("%s: expected p%03d.html" % (name, i))
        data = open(os.path.join(folder, name), "rb").read()
        m = re.search(rb'<meta charset="([^"]+)">', data)
        charset = m.group(1).decode() if m else "?"
        charsets[charset] = charsets.get(charset, 0) + 1
        codec = {"utf-8": "utf-8", "iso-8859-1": "latin-1",
                 "windows-1252": "cp1252"}.get(charset)
        if codec is None:
            problems.append("%s: charset %s" % (name, charset))
            continue
        try:
            text = data.decode(codec, errors="strict")
        except UnicodeDecodeError as exc:
            problems.append("%s: not %s: %s" % (name, charset, exc))
            continue
        if codec != "utf-8":
            try:
                data.decode("utf-8")
                problems.append("%s: %s but also valid UTF-8" % (name,
                                                                 charset))
            except UnicodeDecodeError:
                pass
        if not text.startswith("<!DOCTYPE html>\n<html lang=\"en\"><head>"):
            problems.append("%s: bad start" % name)
        w = walk(name, text)
        for tag in ONCE:
            if w.counts.get(tag, 0) != 1:
                problems.append("%s: %d <%s>" % (name, w.counts.get(tag, 0),
                                                 tag))
        b = w.body
        if b.get("data-category") not in ("competitive", "working"):
            problems.append("%s: category %r" % (name,
                                                 b.get("data-category")))
        if not re.fullmatch(r"1998-06-1[5-8]", b.get("data-date", "")):
            problems.append("%s: date %r" % (name, b.get("data-date")))
        page = int(b.get("data-page", "0"))
        if page <= last_page:
            problems.append("%s: page %d not after %d" % (name, page,
                                                          last_page))
        last_page = page
        for part in ('<dl class="keywords"><dt>Keywords</dt><dd>',
                     '<blockquote class="abstract"><p>',
                     '<h2>References</h2>\n<ol class="references">'):
            if part not in text:
                problems.append("%s: missing %s" % (name, part))
    if charsets.get("iso-8859-1") != 2 or charsets.get("windows-1252") != 1:
        problems.append("papers: charsets %r" % charsets)
    if len(names) < 40:
        problems.append("papers: only %d" % len(names))


def check_pages():
    for name in ("help.htm", "preface.html", "reviewers.html", "TOC.html",
                 "Credits.html"):
        text = open(os.path.join(OUT, name), encoding="utf-8").read()
        walk(name, text)
    toc = open(os.path.join(OUT, "TOC.html"), encoding="utf-8").read()
    for link in re.findall(r'href="(papers/p\d+\.html)"', toc):
        if not os.path.exists(os.path.join(OUT, link)):
            problems.append("TOC.html: dead link %s" % link)


def check_bmp(name, width, height):
    data = open(os.path.join(OUT, name), "rb").read()
    if data[:2] != b"BM":
        problems.append("%s: not a BMP" % name)
        return
    hsize, w, h, planes, bits = struct.unpack("<IiiHH", data[14:30])
    if (hsize, w, abs(h), bits) != (40, width, height, 24):
        problems.append("%s: header %r" % (name, (hsize, w, h, bits)))


def check_pictures():
    check_bmp("Search.bmp", 640, 480)
    check_bmp("Open.bmp", 640, 480)
    check_bmp("toolbar.bmp", 560, 55)
    for key in ("search", "reset", "help"):
        for state in ("up", "down"):
            check_bmp("button_%s_%s.bmp" % (key, state), 96, 34)


if __name__ == "__main__":
    check_papers()
    check_pages()
    check_pictures()
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
