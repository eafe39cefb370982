"""web/make_scorm.py over a small site of its own: both packages are written
with the site's files byte for byte and a manifest that checks out; the
check names each way a package and its manifest can disagree; a site that
lacks a file leaves the packages that were there as they were.

    python3 check_scorm_test.py
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE = os.path.join(HERE, "..", "..", "web", "make_scorm.py")
FILES = ["index.html", "zelmor.js", "zelmor.wasm", "zelpic.bgi", "icon-48.png"]
PAGE = ('<!DOCTYPE html>\n<title>Zelmor Map</title>\n'
        '<meta name="description" content="A quiz &amp; a map: 21 questions.">\n')


class MakeScorm(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zelmor-scorm-")
        self.site = os.path.join(self.folder, "site")
        os.mkdir(self.site)
        for name in FILES:
            with open(os.path.join(self.site, name), "wb") as f:
                f.write(PAGE.encode() if name == "index.html" else name.encode() * 3)
        # What a package must not hold: the site's offline files.
        for name in ["service-worker.js", "manifest.webmanifest"]:
            with open(os.path.join(self.site, name), "w") as f:
                f.write(name)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def make(self):
        return subprocess.run([sys.executable, MAKE, self.site, "1.2.3", self.folder], capture_output=True, text=True)

    def check(self, *paths):
        return subprocess.run([sys.executable, MAKE, "--check", *paths], capture_output=True, text=True)

    def package(self, version):
        return os.path.join(self.folder, f"zelmor-scorm{version}-1.2.3.zip")

    def test_both_packages_hold_the_sites_files_and_a_manifest_that_checks_out(self):
        result = self.make()
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for version, namespace in [("12", "http://www.imsproject.org/xsd/imscp_rootv1p1p2"),
                                   ("2004", "http://www.imsglobal.org/xsd/imscp_v1p1")]:
            with zipfile.ZipFile(self.package(version)) as package:
                self.assertEqual(sorted(package.namelist()), sorted(FILES + ["imsmanifest.xml"]))
                for name in FILES:
                    with open(os.path.join(self.site, name), "rb") as f:
                        self.assertEqual(package.read(name), f.read(), name)
                manifest = package.read("imsmanifest.xml").decode()
            self.assertIn(f'xmlns="{namespace}"', manifest)
            self.assertIn('version="1.2.3"', manifest)
            self.assertIn("A quiz &amp; a map: 21 questions.", manifest)
            self.assertIn("<title>Zelmor Map</title>", manifest)
            self.assertNotIn("sequencing", manifest)
        result = self.check(self.package("12"), self.package("2004"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_each_fault_of_a_package_is_named(self):
        self.assertEqual(self.make().returncode, 0)
        with zipfile.ZipFile(self.package("12")) as package:
            good = {name: package.read(name) for name in package.namelist()}
        manifest = good["imsmanifest.xml"].decode()

        def without(name):
            return lambda files: files.pop(name)

        def extra(name):
            return lambda files: files.__setitem__(name, b"more")

        def edit(old, new):
            def change(files):
                text = files["imsmanifest.xml"].decode()
                self.assertIn(old, text)
                files["imsmanifest.xml"] = text.replace(old, new, 1).encode()
            return change

        # (what is wrong, how the package is changed, the fault named)
        cases = [
            ("a listed file missing", without("zelpic.bgi"), "zelpic.bgi is listed but not in the zip"),
            ("a file not listed", extra("notes.txt"), "notes.txt is in the zip but not listed"),
            ("the launch file missing", without("index.html"), "the launch file index.html is not in the zip"),
            ("an identifier twice", edit('identifier="zelmor-map-game"', 'identifier="zelmor-map"'),
             "the identifier zelmor-map is used more than once"),
            ("XML that is not well formed", edit("</resources>", "</resource>"), "is not well-formed XML"),
            ("no manifest", without("imsmanifest.xml"), "no imsmanifest.xml at the zip's root"),
            ("a resource that is no SCO", edit('scormtype="sco"', 'scormtype="asset"'),
             "the resource is not of type sco"),
            ("an item that launches nothing", edit('identifierref="zelmor-map-files"', 'identifierref="other"'),
             "the item does not launch the resource"),
        ]
        self.assertIn("zelmor-map-files", manifest)
        for what, change, fault in cases:
            with self.subTest(what):
                files = dict(good)
                change(files)
                path = os.path.join(self.folder, "changed.zip")
                with zipfile.ZipFile(path, "w") as package:
                    for name, data in files.items():
                        package.writestr(name, data)
                result = self.check(path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(fault, result.stderr)
                self.assertTrue(result.stderr.startswith("make_scorm.py: " + path), result.stderr)

    def test_a_site_without_a_file_leaves_the_old_packages(self):
        self.assertEqual(self.make().returncode, 0)
        with open(self.package("12"), "rb") as f:
            before = f.read()
        os.remove(os.path.join(self.site, "zelpic.bgi"))
        result = self.make()
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"cannot write .*zelmor-scorm12-1\.2\.3\.zip: .*zelpic\.bgi")
        with open(self.package("12"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if not re.fullmatch(r"zelmor-scorm\d+-1\.2\.3\.zip", n)),
                         ["site"], "no file left beside the packages")


if __name__ == "__main__":
    unittest.main()
