#!/usr/bin/env bash
# zelpic frompng of a PNG cut short inside its image data, under valgrind:
# libpng's error jumps back out of the reader after the row table is taken,
# and the reader must still give that memory back. Any definite leak or
# memory error fails the test.
#   png_leak_test.sh ZELPIC PICTURE.bgi
set -euo pipefail
zelpic=$1 picture=$2
command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed"; exit 1; }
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
