#!/usr/bin/env bash
# The test programs that make scratch folders remove every one of them:
# each program is run whole with TMPDIR set to an empty folder of this
# test's own, which must be empty again when it ends.
#
# usage: leaves_no_scratch_test.sh PROGRAM...
set -u
[ $# -gt 0 ] || { echo "usage: leaves_no_scratch_test.sh PROGRAM..." >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-scratch-check-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
for program; do
  name=$(basename "$program")
  rm -rf "$work/tmp" && mkdir "$work/tmp" || exit 1
  if ! TMPDIR=$work/tmp "$program" --gtest_brief=1 >"$work/log" 2>&1; then
    echo "FAIL: $name failed:"
    cat "$work/log"
    failures=$((failures + 1))
  fi
  left=$(cd "$work/tmp" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  if [ -n "$left" ]; then
    echo "FAIL: $name left in TMPDIR:"
    printf '%s\n' "$left" | sed 's/^/  /'
    failures=$((failures + 1))
  else
    echo "ok: $name left nothing"
  fi
done
[ "$failures" -eq 0 ]
