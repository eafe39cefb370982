"""web/minify_script.cjs over scripts of its own: a script made small with
Debian's terser does what it did, keeps the top-level names the page and
the module call each other by and the program's digest marker once (for
web/stamp_program.py), and keeps its mode; a script terser cannot read,
one that is not there and a wrong command line are each said in one line,
with status 1 or 2, and leave the script as it was. Skips, saying why,
where node or terser is missing (status 77).

    python3 minify_script_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MINIFY = os.path.join(HERE, "..", "..", "web", "minify_script.cjs")


def node_with_terser():
    """The node that runs minify_script.cjs, with the environment that finds
    terser, or the reason there is none."""
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        return None, None, "node is not installed (the browser version's build needs it)"
    env = dict(os.environ)
    env.setdefault("NODE_PATH", "/usr/share/nodejs")
    found = subprocess.run([node, "-e", "require('terser')"], env=env, capture_output=True)
    if found.returncode != 0:
        return None, None, "terser is not installed (Debian's node-terser, which the browser version's build needs)"
    return node, env, ""


# A script as the page's are: a top-level function that another script
# calls by name, locals, properties reached by name, and the marker the
# build writes the program's digest over.
SCRIPT = """\
// A comment that the browser never needs.
function zelmorTestEntry(options) {
  'use strict';
  const programDigest = '@PROGRAM_DIGEST@';
  const longLocalName = options.first + options['second'];
  function helperWithALongName(value) { return { total: value * 2, digest: programDigest }; }
  return helperWithALongName(longLocalName);
}
"""


class MinifyScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.node, cls.env, _ = node_with_terser()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zelmor-minify-")
        self.script = os.path.join(self.folder, "zelmor.js")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def minify(self, *args):
        return subprocess.run([self.node, MINIFY, *args], env=self.env, capture_output=True, text=True)

    def run_script(self, path):
        call = ("const vm = require('node:vm'); const c = {}; vm.runInNewContext(require('node:fs').readFileSync("
                "process.argv[1], 'utf8'), c); process.stdout.write(JSON.stringify(c.zelmorTestEntry("
                "{ first: 20, second: 1 })));")
        done = subprocess.run([self.node, "-e", call, path], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_the_script_is_smaller_and_does_what_it_did(self):
        with open(self.script, "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        os.chmod(self.script, 0o640)
        before = self.run_script(self.script)
        done = self.minify(self.script)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.script, encoding="utf-8") as f:
            small = f.read()
        self.assertLess(len(small), len(SCRIPT) // 2)
        for gone in ("never needs", "longLocalName", "helperWithALongName"):
            self.assertNotIn(gone, small)
        self.assertEqual(small.count("@PROGRAM_DIGEST@"), 1)
        self.assertEqual(self.run_script(self.script), before)
        self.assertEqual(before, '{"total":42,"digest":"@PROGRAM_DIGEST@"}')
        self.assertEqual(os.stat(self.script).st_mode & 0o777, 0o640)
        self.assertEqual(os.listdir(self.folder), ["zelmor.js"])

    def test_what_it_cannot_do_is_said_and_leaves_the_script(self):
        broken = "function zelmorTestEntry( {\n"
        with open(self.script, "w", encoding="utf-8") as f:
            f.write(broken)
        cases = [
            ("a script terser cannot read", [self.script], 1, f"minify_script.cjs: {self.script}: "),
            ("a script that is not there", [os.path.join(self.folder, "gone.js")], 1, "minify_script.cjs: cannot read "),
            ("no script named", [], 2, "usage: node minify_script.cjs SCRIPT"),
            ("two scripts named", [self.script, self.script], 2, "usage: node minify_script.cjs SCRIPT"),
        ]
        for what, args, status, said in cases:
            with self.subTest(what):
                done = self.minify(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertTrue(done.stderr.startswith(said), done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                with open(self.script, encoding="utf-8") as f:
                    self.assertEqual(f.read(), broken)
                self.assertEqual(sorted(os.listdir(self.folder)), ["zelmor.js"])


if __name__ == "__main__":
    if node_with_terser()[2]:
        print(f"SKIP: {node_with_terser()[2]}")
        sys.exit(77)
    unittest.main()
