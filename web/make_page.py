"""Writes the page: index.html with the style sheet inlined, and the
style's SHA-256 in the page's Content-Security-Policy, so the policy allows
that one style and no other inline style or script.

    python3 make_page.py index.html style.css OUT.html
"""
import base64
import hashlib
import sys


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    page_path, style_path, out_path = sys.argv[1:]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with open(style_path, encoding="utf-8") as f:
        style = f.read()
    digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode("ascii")
    for marker in ("@STYLE@", "@STYLE_HASH@"):
        if page.count(marker) != 1:
            print(f"make_page.py: {page_path} must hold {marker} once", file=sys.stderr)
            return 1
    page = page.replace("@STYLE_HASH@", "sha256-" + digest).replace("@STYLE@", style)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
