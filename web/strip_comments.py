"""Writes a copy of one of the page's scripts without its whole-line
comments, for zelmor.js: the comments stay in the source, and the browser
gets no byte of them (about 4 KB of zelmor.js under gzip).

    python3 strip_comments.py IN.js OUT.js

Only lines that hold nothing but a // comment go; the scripts of the page
have no template literals or strings that run over lines, so such a line
is always a comment. OUT is replaced only once written whole.
"""
import os
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, out = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    if any("`" in line or line.rstrip("\r\n").endswith("\\") for line in lines):
        print(f"strip_comments.py: {source} has a template literal or a string over lines", file=sys.stderr)
        return 1
    kept = "".join(line for line in lines if not line.lstrip().startswith("//"))
    partial = out + ".partial"
    try:
        with open(partial, "w", encoding="utf-8") as f:
            f.write(kept)
        os.replace(partial, out)
    except OSError as error:
        print(f"strip_comments.py: cannot write {out}: {error}", file=sys.stderr)
        if os.path.exists(partial):
            os.unlink(partial)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
