"""Writes a copy of a script without its whole-line comments: the comments
stay in the source, and the browser gets no byte of them. make_worker.py
ships the service worker so, through these functions (zelmor.js is made
small by minify_script.cjs instead).

    python3 strip_comments.py IN.js OUT.js

Only lines that hold nothing but a // comment go, outside a template
literal; a string continued over lines is refused. OUT is replaced only
once written whole.
"""
import os
import sys


def without_comments(text: str, name: str) -> str:
    """The text without its lines of nothing but a // comment, outside a
    template literal (which may run over lines: the service worker's own
    page is one). Raises ValueError for what it cannot tell a comment in:
    a string continued over lines, or a template literal left open."""
    kept = []
    inside = False
    for line in text.splitlines(keepends=True):
        if line.rstrip("\r\n").endswith("\\"):
            raise ValueError(f"{name} has a string continued over lines")
        if inside or not line.lstrip().startswith("//"):
            kept.append(line)
        inside ^= line.count("`") % 2 == 1
    if inside:
        raise ValueError(f"{name} has a template literal that is not closed")
    return "".join(kept)


def write_whole(out: str, text: str) -> str:
    """Writes text to out through a file beside it, renamed over out only
    once whole. Returns what went wrong, or an empty text."""
    partial = out + ".partial"
    try:
        with open(partial, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(partial, out)
    except OSError as error:
        if os.path.exists(partial):
            os.unlink(partial)
        return f"cannot write {out}: {error}"
    return ""


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, out = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    try:
        kept = without_comments(text, source)
    except ValueError as error:
        print(f"strip_comments.py: {error}", file=sys.stderr)
        return 1
    if error := write_whole(out, kept):
        print(f"strip_comments.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
