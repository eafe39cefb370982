"""Checks the web app's manifest against the site it goes into, before it is
written there: every icon and screenshot it names is a PNG file of the
site, beside the manifest, of the size and type it says; the icons hold
one of at least 512 pixels for any use and a maskable one; the
screenshots hold a wide one and a narrow one, each side from 320 to 3840
pixels and the longer at most 2.3 times the shorter, as browsers ask of
the pictures they show in their install dialog (they leave out, without
a word, one that breaks a rule); and the app's identity, its id as a
browser resolves it (against the start URL's origin, or the start URL
itself when the manifest names none), lies in the site's folder wherever
the site is put, so that two copies of the site on one host are two apps.

    python3 check_manifest.py MANIFEST SITE_DIR

Ends with 0 when all holds, 1 with a line for each fault found, 2 for
wrong usage.
"""
import json
import os
import re
import struct
import sys
from urllib.parse import urljoin, urlsplit

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Only plain file names: the site is one folder.
PLAIN_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
SIZES = re.compile(r"([1-9][0-9]*)x([1-9][0-9]*)")
# Folders of one host a copy of the site may be put in, each with its page
# and manifest at the top.
FOLDERS = ("https://school.example/zelmor/", "https://school.example/class-4b/maps/zelmor/")


def png_size(path):
    """The width and height in a PNG's header, or None for no PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_image(entry, where, site, faults):
    """Checks one icon or screenshot entry; gives its width and height, or
    None when it is faulty."""
    src = entry.get("src") if isinstance(entry, dict) else None
    if not isinstance(src, str) or not PLAIN_NAME.fullmatch(src):
        faults.append(f"{where}: src {src!r} is not a plain file name of the site")
        return None
    sizes = SIZES.fullmatch(entry.get("sizes", "")) if isinstance(entry.get("sizes"), str) else None
    if not sizes:
        faults.append(f"{where} {src}: sizes {entry.get('sizes')!r} is not one WIDTHxHEIGHT")
        return None
    if entry.get("type") != "image/png":
        faults.append(f"{where} {src}: type {entry.get('type')!r}, not 'image/png'")
        return None
    path = os.path.join(site, src)
    if not os.path.isfile(path):
        faults.append(f"{where} {src}: no such file in the site")
        return None
    try:
        real = png_size(path)
    except OSError as error:
        faults.append(f"{where} {src}: {error.strerror}")
        return None
    if real is None:
        faults.append(f"{where} {src}: not a PNG file")
        return None
    said = (int(sizes.group(1)), int(sizes.group(2)))
    if real != said:
        faults.append(f"{where} {src}: the file is {real[0]}x{real[1]}, the manifest says {said[0]}x{said[1]}")
        return None
    return real


def origin(url):
    parts = urlsplit(url)
    return f"{parts.scheme}://{parts.netloc}"


def app_id(manifest, manifest_url, page_url):
    """The app's identity as a browser makes it from the manifest at
    manifest_url linked from the page at page_url: the start URL is
    start_url resolved against the manifest's address (the page's address
    when absent, of another origin or not a string); the identity is id
    resolved against the start URL's origin, or the start URL when id is
    absent, not a string or of another origin; without its fragment."""
    start = manifest.get("start_url")
    start_url = urljoin(manifest_url, start) if isinstance(start, str) and start else page_url
    if origin(start_url) != origin(page_url):
        start_url = page_url
    identity = start_url
    given = manifest.get("id")
    if isinstance(given, str):
        resolved = urljoin(origin(start_url) + "/", given)
        if origin(resolved) == origin(start_url):
            identity = resolved
    return identity.split("#", 1)[0]


def check(manifest, site):
    faults = []
    for folder in FOLDERS:
        identity = app_id(manifest, folder + "manifest.webmanifest", folder + "index.html")
        if not identity.startswith(folder):
            faults.append(f"id: a site at {folder} is the app {identity}, outside its folder: every copy "
                          "of the site on that host would be that one app")
            break
    icons = manifest.get("icons")
    if not isinstance(icons, list) or not icons:
        faults.append("icons: none")
        icons = []
    purposes = set()
    for i, icon in enumerate(icons):
        size = check_image(icon, f"icons[{i}]", site, faults)
        if size is None:
            continue
        if size[0] != size[1]:
            faults.append(f"icons[{i}] {icon['src']}: not square")
        for purpose in icon.get("purpose", "any").split():
            purposes.add((purpose, size[0] >= 512))
    if ("any", True) not in purposes:
        faults.append("icons: none of 512 pixels or more for any use")
    if not any(purpose == "maskable" for purpose, _ in purposes):
        faults.append("icons: no maskable one")

    screenshots = manifest.get("screenshots")
    if not isinstance(screenshots, list):
        faults.append("screenshots: none")
        screenshots = []
    forms = set()
    for i, shot in enumerate(screenshots):
        size = check_image(shot, f"screenshots[{i}]", site, faults)
        if size is None:
            continue
        where = f"screenshots[{i}] {shot['src']}"
        width, height = size
        if min(size) < 320 or max(size) > 3840:
            faults.append(f"{where}: {width}x{height}, each side must be from 320 to 3840 pixels")
        if max(size) > 2.3 * min(size):
            faults.append(f"{where}: {width}x{height}, the longer side is over 2.3 times the shorter")
        form = shot.get("form_factor")
        if form not in ("wide", "narrow"):
            faults.append(f"{where}: form_factor {form!r}, not 'wide' or 'narrow'")
        elif (form == "wide") != (width > height) or width == height:
            faults.append(f"{where}: {width}x{height} is not {form}")
        else:
            forms.add(form)
        if not isinstance(shot.get("label"), str) or not shot["label"].strip():
            faults.append(f"{where}: no label")
    for form in ("wide", "narrow"):
        if form not in forms:
            faults.append(f"screenshots: no good {form} one")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, site = sys.argv[1:]
    try:
        with open(path, encoding="utf-8") as f:
            manifest = json.load(f)
    except (OSError, ValueError) as error:
        print(f"check_manifest.py: {path}: {error}", file=sys.stderr)
        return 1
    if not isinstance(manifest, dict):
        print(f"check_manifest.py: {path}: not a JSON object", file=sys.stderr)
        return 1
    faults = check(manifest, site)
    for fault in faults:
        print(f"check_manifest.py: {path}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
