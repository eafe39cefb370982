"""web/check_manifest.py over a small site of its own: the real manifest
with PNGs of the sizes it names passes; each way a manifest and its files
can disagree, or its id can make every copy of the site on a host one
app, fails with a line naming the entry and what is wrong.

    python3 check_manifest_test.py
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "web", "check_manifest.py")
MANIFEST = os.path.join(HERE, "..", "..", "web", "manifest.webmanifest")


def png(width, height):
    """A valid one-colour indexed PNG of width x height."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + bytes(width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", bytes(3)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def entry_size(entry):
    return tuple(int(n) for n in entry["sizes"].split("x"))


class CheckManifest(unittest.TestCase):
    def setUp(self):
        self.site = tempfile.mkdtemp(prefix="zelmor-manifest-")
        with open(MANIFEST, encoding="utf-8") as f:
            self.manifest = json.load(f)
        for entry in self.manifest["icons"] + self.manifest["screenshots"]:
            self.write(entry["src"], png(*entry_size(entry)))

    def tearDown(self):
        for name in os.listdir(self.site):
            os.remove(os.path.join(self.site, name))
        os.rmdir(self.site)

    def write(self, name, data):
        with open(os.path.join(self.site, name), "wb") as f:
            f.write(data)

    def run_check(self, manifest):
        path = os.path.join(self.site, "manifest.webmanifest")
        with open(path, "w", encoding="utf-8") as f:
            f.write(manifest if isinstance(manifest, str) else json.dumps(manifest))
        return subprocess.run([sys.executable, CHECK, path, self.site], capture_output=True, text=True)

    def test_the_real_manifest_with_files_of_its_sizes_passes(self):
        result = self.run_check(self.manifest)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_each_disagreement_is_named(self):
        def shot(form, **changes):
            return lambda m: next(s for s in m["screenshots"] if s["form_factor"] == form).update(changes)

        def icon(name, **changes):
            return lambda m: next(i for i in m["icons"] if i["src"] == name).update(changes)

        def drop(key, test):
            return lambda m: m.__setitem__(key, [e for e in m[key] if not test(e)])

        # (what is changed, what the file then holds or None, the fault named)
        cases = [
            ("a screenshot of another size than said", lambda m: None,
             ("screenshot-wide.png", png(1280, 720)), "screenshot-wide.png: the file is 1280x720, the manifest says 1280x800"),
            ("an icon missing", lambda m: None, ("icon-512.png", None), "icon-512.png: no such file in the site"),
            ("an icon that is no PNG", lambda m: None, ("icon-192.png", b"GIF89a" + bytes(40)),
             "icon-192.png: not a PNG file"),
            ("a type that is not PNG", icon("icon-48.png", type="image/webp"), None, "type 'image/webp', not 'image/png'"),
            ("a path for a name", icon("icon-48.png", src="../icon-48.png"), None, "is not a plain file name"),
            ("sizes not one WIDTHxHEIGHT", icon("icon-48.png", sizes="48x48 96x96"), None, "is not one WIDTHxHEIGHT"),
            ("a square screenshot", shot("wide", sizes="800x800"), ("screenshot-wide.png", png(800, 800)),
             "800x800 is not wide"),
            ("a wide one that is tall", shot("wide", sizes="780x1688"), ("screenshot-wide.png", png(780, 1688)),
             "780x1688 is not wide"),
            ("too long for its width", shot("narrow", sizes="400x1000"), ("screenshot-narrow.png", png(400, 1000)),
             "the longer side is over 2.3 times the shorter"),
            ("a side under 320", shot("narrow", sizes="300x600"), ("screenshot-narrow.png", png(300, 600)),
             "each side must be from 320 to 3840 pixels"),
            ("a side over 3840", shot("wide", sizes="3900x2000"), ("screenshot-wide.png", png(3900, 2000)),
             "each side must be from 320 to 3840 pixels"),
            ("no label", shot("narrow", label=" "), None, "screenshot-narrow.png: no label"),
            ("an unknown form", shot("narrow", form_factor="tall"), None, "form_factor 'tall', not 'wide' or 'narrow'"),
            ("no narrow screenshot", drop("screenshots", lambda s: s["form_factor"] == "narrow"), None,
             "screenshots: no good narrow one"),
            ("no maskable icon", drop("icons", lambda i: i.get("purpose") == "maskable"), None, "icons: no maskable one"),
            ("no large icon for any use", drop("icons", lambda i: i["src"] in ("icon-512.png", "icon-480.png")), None,
             "icons: none of 512 pixels or more for any use"),
            ("an icon not square", icon("icon-192.png", sizes="192x180"), ("icon-192.png", png(192, 180)), "not square"),
            # The id is resolved against the start URL's origin, not the
            # manifest's folder: "./" is the host's root.
            ("an id of ./", lambda m: m.update(id="./"), None,
             "id: a site at https://school.example/zelmor/ is the app https://school.example/, outside its folder"),
            ("an id of the folder's name", lambda m: m.update(id="zelmor/"), None,
             "a site at https://school.example/class-4b/maps/zelmor/ is the app https://school.example/zelmor/,"),
            ("a start_url at the host's root", lambda m: m.update(start_url="/"), None,
             "is the app https://school.example/, outside its folder"),
        ]
        for name, change, file, fault in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                manifest = json.loads(json.dumps(self.manifest))
                change(manifest)
                if file:
                    if file[1] is None:
                        os.remove(os.path.join(self.site, file[0]))
                    else:
                        self.write(file[0], file[1])
                result = self.run_check(manifest)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(fault, result.stderr)

    def test_a_manifest_that_is_no_json_object_and_wrong_usage(self):
        for text, said in (("{ \"icons\": [", "Expecting"), ("[]", "not a JSON object")):
            with self.subTest(text):
                result = self.run_check(text)
                self.assertEqual(result.returncode, 1)
                self.assertIn(said, result.stderr)
        result = subprocess.run([sys.executable, CHECK, MANIFEST], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("check_manifest.py MANIFEST SITE_DIR", result.stderr)


if __name__ == "__main__":
    unittest.main()
