"""Writes the site's service worker with the site's version and the digest
of each file it keeps: the version is the game's version and a digest of
every file of the site that the worker keeps but the map picture (which
may change without a new build), so that a build whose files differ is a
new version to the browser; each file's own SHA-256 lets the worker tell
a file of its version from a damaged one or one of another version.
The worker is written without the template's whole-line comments, which
stay in the source (the browser gets no byte of them), and OUT is replaced
only once written whole.

    python3 make_worker.py TEMPLATE OUT VERSION FILE...
"""
import hashlib
import json
import os
import re
import sys

from strip_comments import without_comments, write_whole

# The worker's names for the files are written into its code: only plain
# file names, so that no name can change what the code says.
PLAIN_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")


def main() -> int:
    if len(sys.argv) < 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    template, out, version, *files = sys.argv[1:]
    digest = hashlib.sha256()
    digests = {}
    for path in sorted(files):
        name = os.path.basename(path)
        if not PLAIN_NAME.fullmatch(name) or name in digests:
            print(f"make_worker.py: {path}: not a plain file name, or named twice", file=sys.stderr)
            return 1
        with open(path, "rb") as f:
            data = f.read()
        digest.update(len(data).to_bytes(8, "big"))
        digest.update(data)
        digests[name] = hashlib.sha256(data).hexdigest()
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for marker in ("@VERSION@", "@DIGESTS@"):
        if text.count(marker) != 1:
            print(f"make_worker.py: {template} must hold {marker} once", file=sys.stderr)
            return 1
    if not PLAIN_NAME.fullmatch(version):
        print(f"make_worker.py: {version!r} is not a plain version", file=sys.stderr)
        return 1
    text = text.replace("@VERSION@", f"{version}+{digest.hexdigest()[:12]}")
    text = text.replace("@DIGESTS@", json.dumps(digests, sort_keys=True, separators=(",", ":")))
    try:
        text = without_comments(text, template)
    except ValueError as error:
        print(f"make_worker.py: {error}", file=sys.stderr)
        return 1
    if error := write_whole(out, text):
        print(f"make_worker.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
