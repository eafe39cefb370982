"""web/make_page.py over style sheets of its own and the page's: the
style is inlined without its comments (their marks inside a string kept,
two tokens a comment parted still parted) and without the lines they leave
empty, under the digest of what was inlined; a style sheet it cannot read
is refused with one line and status 1, and no page is written.

    python3 make_page_test.py
"""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(HERE, "..", "..", "web")
sys.path.insert(0, WEB)
import make_page  # noqa: E402


class StyleWithoutComments(unittest.TestCase):
    def test_cases(self):
        # (what, style, inlined)
        cases = [
            ("a comment on a line of its own goes with its line",
             "a { b: c; }\n/* why */\nd { e: f; }\n", "a { b: c; }\nd { e: f; }\n"),
            ("a comment over lines, and the empty lines, go",
             "/* one\n   two */\n\n\na { b: c; }\n", "a { b: c; }\n"),
            ("a comment at a line's end goes, and the spaces before it",
             "a { b: c; } /* why */\n", "a { b: c; }\n"),
            ("a comment between two tokens parts them as a space",
             "a/**/b { c: d; }\n", "a b { c: d; }\n"),
            ("a comment's marks inside a string stay",
             'a::before { content: "/* kept */"; }\n', 'a::before { content: "/* kept */"; }\n'),
            ("an escaped quote does not end the string",
             "a::before { content: '\\' /* kept'; }\n", "a::before { content: '\\' /* kept'; }\n"),
            ("an escape such as \\2014 is kept as written",
             'a::before { content: " \\2014  "; } /* dash */\n', 'a::before { content: " \\2014  "; }\n'),
        ]
        for what, style, inlined in cases:
            with self.subTest(what):
                self.assertEqual(make_page.without_comments(style), inlined)

    def test_refused(self):
        for what, style in [("a comment not closed", "a { b: c; }\n/* why\n"),
                            ("a string not closed on its line", 'a::before { content: "x;\n}\n'),
                            ("a string not closed at the end", "a::before { content: 'x")]:
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    make_page.without_comments(style)


class MakePage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zelmor-page-")
        self.out = os.path.join(self.folder, "index.html")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def make(self, style_path):
        return subprocess.run([sys.executable, os.path.join(WEB, "make_page.py"), os.path.join(WEB, "index.html"),
                               style_path, self.out], capture_output=True, text=True)

    def test_the_page_inlines_its_style_without_comments_under_its_digest(self):
        done = self.make(os.path.join(WEB, "style.css"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.out, encoding="utf-8") as f:
            page = f.read()
        style = re.search(r"<style>(.*)</style>", page, re.S).group(1)
        self.assertNotIn("/*", style)
        with open(os.path.join(WEB, "style.css"), encoding="utf-8") as f:
            self.assertEqual(style, make_page.without_comments(f.read()))
        # The policy allows the style as inlined, not the source's.
        digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode("ascii")
        self.assertIn(f"style-src 'sha256-{digest}'", page)

    def test_a_style_it_cannot_read_is_refused_and_no_page_written(self):
        broken = os.path.join(self.folder, "style.css")
        with open(broken, "w", encoding="utf-8") as f:
            f.write("a { b: c; }\n/* never closed\n")
        done = self.make(broken)
        self.assertEqual(done.returncode, 1)
        self.assertIn("style.css: a comment of the style sheet is not closed", done.stderr)
        self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
