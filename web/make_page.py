"""Writes the page: index.html with the style sheet inlined, without its
comments and the lines they leave empty (the browser gets no byte of them
before its first frame), and the style's SHA-256 in the page's
Content-Security-Policy, so the policy allows that one style and no other
inline style or script.

    python3 make_page.py index.html style.css OUT.html
"""
import base64
import hashlib
import sys

from strip_comments import write_whole


def without_comments(style: str) -> str:
    """The style sheet without its /* */ comments (outside its quoted
    strings) and without the lines left empty. Raises ValueError for a
    comment or a string that is not closed."""
    kept = []
    at = 0
    quote = ""
    while at < len(style):
        c = style[at]
        if quote:
            kept.append(c)
            if c == "\\" and at + 1 < len(style):
                kept.append(style[at + 1])
                at += 1
            elif c == quote:
                quote = ""
            elif c == "\n":
                raise ValueError("a string of the style sheet is not closed on its line")
        elif style.startswith("/*", at):
            end = style.find("*/", at + 2)
            if end < 0:
                raise ValueError("a comment of the style sheet is not closed")
            # A comment between two tokens parts them as a space would.
            after = style[end + 2:end + 3]
            if kept and not kept[-1].isspace() and after and not after.isspace():
                kept.append(" ")
            at = end + 1
        else:
            if c in "\"'":
                quote = c
            kept.append(c)
        at += 1
    if quote:
        raise ValueError("a string of the style sheet is not closed")
    lines = "".join(kept).splitlines()
    return "".join(line.rstrip() + "\n" for line in lines if line.strip())


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    page_path, style_path, out_path = sys.argv[1:]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with open(style_path, encoding="utf-8") as f:
        style = f.read()
    try:
        style = without_comments(style)
    except ValueError as error:
        print(f"make_page.py: {style_path}: {error}", file=sys.stderr)
        return 1
    digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode("ascii")
    for marker in ("@STYLE@", "@STYLE_HASH@"):
        if page.count(marker) != 1:
            print(f"make_page.py: {page_path} must hold {marker} once", file=sys.stderr)
            return 1
    page = page.replace("@STYLE_HASH@", "sha256-" + digest).replace("@STYLE@", style)
    if error := write_whole(out_path, page):
        print(f"make_page.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
