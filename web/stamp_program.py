"""Writes into the module's script the digest of the program it was linked
with, in place of its one @PROGRAM_DIGEST@, so that the page can tell a
zelmor.wasm of another build (a site caught in the middle of its upload)
from its own before it runs it. The digest is FNV-1a over the program's
bytes, 32 bits, in hex, as page.js computes it: it tells builds apart, it
guards against nobody. The script is replaced only once written whole,
with its mode.

    python3 stamp_program.py SCRIPT PROGRAM
"""
import os
import sys
import tempfile

MARKER = "@PROGRAM_DIGEST@"


def digest_of(data: bytes) -> str:
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return f"{value:08x}"


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    script_path, program_path = sys.argv[1:]
    with open(program_path, "rb") as f:
        program = f.read()
    with open(script_path, encoding="utf-8") as f:
        script = f.read()
    if script.count(MARKER) != 1:
        print(f"stamp_program.py: {script_path} must hold {MARKER} once", file=sys.stderr)
        return 1
    script = script.replace(MARKER, digest_of(program))
    folder = os.path.dirname(os.path.abspath(script_path))
    mode = os.stat(script_path).st_mode & 0o7777
    fd, new_path = tempfile.mkstemp(dir=folder, prefix=".stamp-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(script)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(new_path, mode)
        os.replace(new_path, script_path)
    except BaseException:
        os.unlink(new_path)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
