#!/usr/bin/env python3
"""The papers' paths checked: every file and folder of the tree that a
document names must be there, and every link must lead somewhere.

usage: doc_paths.py SOURCE_DIR DOC...

Each DOC is a Markdown file, named relative to SOURCE_DIR. Fails, with one
line for each fault, when a DOC
  - names a path of the tree that is not there: a word that starts with one
    of the tree's top-level names followed by a slash (src/..., tests/...,
    web/...), wherever it stands (in code, a link or the prose); a pattern
    with * must match something. Build folders (build*/) and paths inside
    other paths (/usr/share/doc/...) are not the tree's;
  - links (](target)) to a file that is not there, relative to the DOC's
    own folder, or to a heading (#anchor) that its target does not have.
Prints "every path the papers name is there" and ends with 0 otherwise; 1
on a fault, 2 for wrong usage or a DOC that cannot be read.
"""

import glob
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
# A path goes on through these characters; a sentence's full stop or comma
# after it is dropped.
PATH_CHARS = r"[\w.*+@/-]"


def top_names(source):
    """The tree's top-level names, without build folders and what git
    keeps apart."""
    return sorted(
        n for n in os.listdir(source)
        if not n.startswith("build") and n not in (".git", "node_modules"))


def slug(heading):
    """A heading's anchor, as GitHub makes it: lower case, punctuation
    other than - and _ dropped, each space a -."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    """The anchors of a Markdown file's headings, outside code blocks."""
    found, fenced = set(), False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced and re.match(r"#{1,6} ", line):
                found.add(slug(line.lstrip("#")))
    return found


def faults_of(source, doc, tops):
    path = os.path.join(source, doc)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    names = "|".join(re.escape(t) for t in tops if os.path.isdir(os.path.join(source, t)))
    # A link's target is checked as a link, below.
    named = re.compile(r"(?<![\w./~$-])(?<!\]\()((?:%s)/%s*)" % (names, PATH_CHARS))
    seen = set()
    for m in named.finditer(text):
        name = m.group(1).rstrip(".,")
        if name in seen:
            continue
        seen.add(name)
        if "*" in name:
            if not glob.glob(os.path.join(source, name)):
                faults.append("%s: names %s, which matches nothing in the tree" % (doc, name))
        elif not os.path.exists(os.path.join(source, name)):
            faults.append("%s: names %s, which is not in the tree" % (doc, name))
    here = os.path.dirname(path)
    for m in LINK.finditer(text):
        target = m.group(1)
        if re.match(r"[a-z]+:", target):
            continue
        file, _, anchor = target.partition("#")
        led = os.path.normpath(os.path.join(here, file)) if file else path
        if not os.path.exists(led):
            faults.append("%s: links to %s, which is not there" % (doc, target))
        elif anchor and led.endswith(".md") and anchor not in anchors(led):
            faults.append("%s: links to %s, a heading its file does not have" % (doc, target))
    return faults


def main(argv):
    if len(argv) < 3:
        print("usage: doc_paths.py SOURCE_DIR DOC...", file=sys.stderr)
        return 2
    source, docs = argv[1], argv[2:]
    try:
        tops = top_names(source)
        faults = [fault for doc in docs for fault in faults_of(source, doc, tops)]
    except OSError as e:
        print("doc_paths.py: %s" % e, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("every path the papers name is there")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
