"""Writes the game's SCORM packages from the built site, and checks them.

    python3 make_scorm.py SITE_DIR VERSION OUT_DIR
        writes OUT_DIR/zelmor-scorm12-VERSION.zip (SCORM 1.2) and
        OUT_DIR/zelmor-scorm2004-VERSION.zip (SCORM 2004, 4th edition)
    python3 make_scorm.py --check ZIP...
        checks packages: ends with 1 and a line for each fault

A package is the site's page, script, program, map picture and favicon,
byte for byte, with an imsmanifest.xml at the zip's root: one organization,
one item, one resource of type sco that launches index.html and lists every
file of the package. No service worker and no web app manifest: the
learning platform serves the files, and offline play makes no sense there.
Each zip is written beside its place and renamed into it only once it is
whole and its manifest checks out.
"""
import html
import os
import re
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr, escape

# The files the game needs, launched from the first.
PACKAGE_FILES = ["index.html", "zelmor.js", "zelmor.wasm", "zelpic.bgi", "icon-48.png"]
LAUNCH = PACKAGE_FILES[0]
TITLE = "Zelmor Map"
# Only plain file names go into the manifest and the zip.
PLAIN_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
MANIFEST = "imsmanifest.xml"

# Each version's namespaces, schema locations and the spelling of its
# attribute that marks a resource as a SCO.
VERSIONS = {
    "12": {
        "cp": "http://www.imsproject.org/xsd/imscp_rootv1p1p2",
        "adlcp": "http://www.adlnet.org/xsd/adlcp_rootv1p2",
        "scormtype": "scormtype",
        "schemaversion": "1.2",
        "schemas": [("http://www.imsproject.org/xsd/imscp_rootv1p1p2", "imscp_rootv1p1p2.xsd"),
                    ("http://www.imsglobal.org/xsd/imsmd_rootv1p2p1", "imsmd_rootv1p2p1.xsd"),
                    ("http://www.adlnet.org/xsd/adlcp_rootv1p2", "adlcp_rootv1p2.xsd")],
    },
    "2004": {
        "cp": "http://www.imsglobal.org/xsd/imscp_v1p1",
        "adlcp": "http://www.adlnet.org/xsd/adlcp_v1p3",
        "scormtype": "scormType",
        "schemaversion": "2004 4th Edition",
        "schemas": [("http://www.imsglobal.org/xsd/imscp_v1p1", "imscp_v1p1.xsd"),
                    ("http://www.adlnet.org/xsd/adlcp_v1p3", "adlcp_v1p3.xsd")],
    },
}


def description_of(page: str) -> str:
    """The page's own one-line description, from its meta element."""
    found = re.search(r'<meta name="description" content="([^"]*)">', page)
    if not found:
        raise ValueError(f"{LAUNCH} has no description")
    return html.unescape(found.group(1))


def manifest(version: str, game_version: str, description: str, files: list) -> str:
    """The imsmanifest.xml of one version's package."""
    v = VERSIONS[version]
    locations = " ".join(f"{ns} {xsd}" for ns, xsd in v["schemas"])
    if version == "12":
        # 1.2's metadata is IMS's LOM binding, in its own namespace.
        lom = (
            '    <imsmd:lom xmlns:imsmd="http://www.imsglobal.org/xsd/imsmd_rootv1p2p1">\n'
            '      <imsmd:general>\n'
            f'        <imsmd:title><imsmd:langstring xml:lang="en">{escape(TITLE)}</imsmd:langstring></imsmd:title>\n'
            '        <imsmd:description><imsmd:langstring xml:lang="en">'
            f'{escape(description)}</imsmd:langstring></imsmd:description>\n'
            '      </imsmd:general>\n'
            '    </imsmd:lom>\n')
    else:
        lom = (
            '    <lom xmlns="http://ltsc.ieee.org/xsd/LOM">\n'
            '      <general>\n'
            f'        <title><string language="en">{escape(TITLE)}</string></title>\n'
            f'        <description><string language="en">{escape(description)}</string></description>\n'
            '      </general>\n'
            '    </lom>\n')
    listed = "".join(f"      <file href={quoteattr(name)}/>\n" for name in files)
    # The 2004 package leaves sequencing at its defaults: no sequencing
    # element at all.
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<manifest identifier="org.zelmormap.Zelmor.scorm{version}" version={quoteattr(game_version)}\n'
        f'          xmlns="{v["cp"]}"\n'
        f'          xmlns:adlcp="{v["adlcp"]}"\n'
        '          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"\n'
        f'          xsi:schemaLocation="{locations}">\n'
        '  <metadata>\n'
        '    <schema>ADL SCORM</schema>\n'
        f'    <schemaversion>{v["schemaversion"]}</schemaversion>\n'
        f'{lom}'
        '  </metadata>\n'
        '  <organizations default="zelmor-map">\n'
        '    <organization identifier="zelmor-map">\n'
        f'      <title>{escape(TITLE)}</title>\n'
        '      <item identifier="zelmor-map-game" identifierref="zelmor-map-files">\n'
        f'        <title>{escape(TITLE)}</title>\n'
        '      </item>\n'
        '    </organization>\n'
        '  </organizations>\n'
        '  <resources>\n'
        f'    <resource identifier="zelmor-map-files" type="webcontent" adlcp:{v["scormtype"]}="sco"'
        f' href="{LAUNCH}">\n'
        f'{listed}'
        '    </resource>\n'
        '  </resources>\n'
        '</manifest>\n')


def check_package(path: str) -> list:
    """The faults of the package at path, each a line; none when it is sound."""
    try:
        with zipfile.ZipFile(path) as package:
            entries = [info.filename for info in package.infolist()]
            text = package.read(MANIFEST) if MANIFEST in entries else None
    except (OSError, zipfile.BadZipFile) as error:
        return [f"{path}: not a zip that can be read ({error})"]
    if text is None:
        return [f"{path}: no {MANIFEST} at the zip's root"]
    faults = []
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        return [f"{path}: {MANIFEST} is not well-formed XML ({error})"]
    cp = root.tag[1:].split("}")[0] if root.tag.startswith("{") else ""
    version = next((name for name, v in VERSIONS.items() if v["cp"] == cp), None)
    if root.tag != "{%s}manifest" % cp or version is None:
        return [f"{path}: {MANIFEST}'s root is {root.tag}, not the manifest of SCORM 1.2 or 2004"]
    v = VERSIONS[version]
    q = lambda name: "{%s}%s" % (cp, name)

    identifiers = [e.get("identifier") for e in root.iter() if e.get("identifier") is not None]
    for twice in sorted({i for i in identifiers if identifiers.count(i) > 1}):
        faults.append(f"{path}: the identifier {twice} is used more than once")

    organizations = root.findall(q("organizations") + "/" + q("organization"))
    resources = root.findall(q("resources") + "/" + q("resource"))
    if len(organizations) != 1:
        faults.append(f"{path}: {len(organizations)} organizations, not one")
    default = root.find(q("organizations"))
    if default is None or organizations and default.get("default") != organizations[0].get("identifier"):
        faults.append(f"{path}: the default organization is not the package's organization")
    items = [item for organization in organizations for item in organization.iter(q("item"))]
    if len(items) != 1:
        faults.append(f"{path}: {len(items)} items, not one")
    if len(resources) != 1:
        faults.append(f"{path}: {len(resources)} resources, not one")
        return faults
    resource = resources[0]
    if items and items[0].get("identifierref") != resource.get("identifier"):
        faults.append(f"{path}: the item does not launch the resource")
    if resource.get("{%s}%s" % (v["adlcp"], v["scormtype"])) != "sco":
        faults.append(f"{path}: the resource is not of type sco")
    listed = [f.get("href") for f in resource.findall(q("file"))]
    launch = resource.get("href")
    if launch not in entries:
        faults.append(f"{path}: the launch file {launch} is not in the zip")
    elif launch not in listed:
        faults.append(f"{path}: the launch file {launch} is not listed")
    for name in listed:
        if name not in entries:
            faults.append(f"{path}: {name} is listed but not in the zip")
    for name in entries:
        if name != MANIFEST and name not in listed:
            faults.append(f"{path}: {name} is in the zip but not listed")
    return faults


def write_package(site: str, version: str, game_version: str, out: str) -> None:
    """Writes one version's package to out, replacing it only once whole and checked."""
    with open(os.path.join(site, LAUNCH), encoding="utf-8") as f:
        description = description_of(f.read())
    folder = os.path.dirname(os.path.abspath(out))
    handle, temporary = tempfile.mkstemp(prefix=".zelmor-scorm-", suffix=".zip", dir=folder)
    os.close(handle)
    try:
        # A new file's mode, as the umask leaves it (mkstemp makes it 0600).
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as package:
            # A fixed date, so that the same site makes the same zip.
            when = (2000, 1, 1, 0, 0, 0)
            entry = zipfile.ZipInfo(MANIFEST, when)
            entry.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(entry, manifest(version, game_version, description, PACKAGE_FILES))
            for name in PACKAGE_FILES:
                with open(os.path.join(site, name), "rb") as f:
                    data = f.read()
                entry = zipfile.ZipInfo(name, when)
                entry.compress_type = zipfile.ZIP_DEFLATED
                entry.external_attr = 0o644 << 16
                package.writestr(entry, data)
        faults = check_package(temporary)
        if faults:
            raise ValueError("\n".join(faults))
        with open(temporary, "rb") as f:
            os.fsync(f.fileno())
        os.replace(temporary, out)
    except BaseException:
        os.unlink(temporary)
        raise


def main() -> int:
    args = sys.argv[1:]
    if args[:1] == ["--check"] and len(args) > 1:
        faults = [fault for path in args[1:] for fault in check_package(path)]
        for fault in faults:
            print(f"make_scorm.py: {fault}", file=sys.stderr)
        return 1 if faults else 0
    if len(args) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    site, game_version, out_dir = args
    if not PLAIN_NAME.fullmatch(game_version):
        print(f"make_scorm.py: {game_version!r} is not a plain version", file=sys.stderr)
        return 2
    for version in VERSIONS:
        out = os.path.join(out_dir, f"zelmor-scorm{version}-{game_version}.zip")
        try:
            write_package(site, version, game_version, out)
        except (OSError, ValueError) as error:
            print(f"make_scorm.py: cannot write {out}: {error}", file=sys.stderr)
            return 1
        print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
