#!/usr/bin/env bash
# zelpic frompng of a PNG cut short inside its image data, under valgrind:
# libpng's error jumps back out of the reader after the row table is taken,
# and the reader must still give that memory back. Any definite leak or
# memory error fails the test.
#
# Without valgrind the test fails where Debian has valgrind for the
# machine's architecture (the package's Build-Depends name them, in
# debian/control) and skips, saying why, where it has none; built for
# another architecture and run under an emulator, it skips: valgrind runs
# no program of another architecture.
#   png_leak_test.sh ZELPIC PICTURE.bgi SOURCE_DIR [EMULATOR]
set -euo pipefail
zelpic=$1 picture=$2 source=$3 emulator=${4:-}
if [ -n "$emulator" ]; then
  echo "SKIP: valgrind cannot run zelpic built for another architecture (run under $emulator)"
  exit 77
fi
if ! command -v valgrind >/dev/null; then
  arch=$(dpkg --print-architecture 2>/dev/null || true)
  archs=$(sed -n 's/^ *valgrind \[\([^]]*\)\].*/\1/p' "$source/debian/control")
  [ -n "$archs" ] || { echo "FAIL: debian/control names no architectures for valgrind"; exit 1; }
  case " $archs " in
    *" ${arch:-none} "*) echo "FAIL: valgrind is not installed (apt-get install valgrind)"; exit 1 ;;
  esac
  echo "SKIP: valgrind is not installed, and Debian has none for ${arch:-this system}"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-png-leak-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$zelpic" topng "$picture" "$work/whole.png"
# The signature, IHDR and PLTE of a 16-colour PNG end before byte 93; the
# cut falls in the image data, after the rows are laid out.
head -c 101 "$work/whole.png" >"$work/cut.png"
status=0
valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
  "$zelpic" frompng "$work/cut.png" "$work/out.bgi" 2>"$work/valgrind.log" || status=$?
cat "$work/valgrind.log"
[ "$status" -ne 99 ] || { echo "FAIL: valgrind found memory lost or misused"; exit 1; }
[ "$status" -eq 1 ] || { echo "FAIL: status $status for a damaged PNG, not 1"; exit 1; }
grep -q "^zelpic: $work/cut.png: " "$work/valgrind.log" || { echo "FAIL: no message for the damaged PNG"; exit 1; }
echo "PASS: the damaged PNG is refused with nothing lost"
