"""Writes the site's service worker with the site's version: the game's
version and a digest of every file of the site that the worker keeps but
the map picture (which may change without a new build), so that a build
whose files differ is a new version to the browser.

    python3 make_worker.py TEMPLATE OUT VERSION FILE...
"""
import hashlib
import sys


def main() -> int:
    if len(sys.argv) < 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    template, out, version, *files = sys.argv[1:]
    digest = hashlib.sha256()
    for path in sorted(files):
        with open(path, "rb") as f:
            data = f.read()
        digest.update(len(data).to_bytes(8, "big"))
        digest.update(data)
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if text.count("@VERSION@") != 1:
        print(f"make_worker.py: {template} must hold @VERSION@ once", file=sys.stderr)
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write(text.replace("@VERSION@", f"{version}+{digest.hexdigest()[:12]}"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
