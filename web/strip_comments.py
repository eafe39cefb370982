"""What the web build's scripts share: a script without its whole-line
comments, which stay in the source so that the browser gets no byte of
them (make_worker.py ships the service worker so; zelmor.js is made small
by minify_script.cjs instead), and a text file written whole (make_worker.py,
make_page.py).

Only lines that hold nothing but a // comment go, outside a template
literal; a string continued over lines is refused.
"""
import os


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

