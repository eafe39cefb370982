#!/usr/bin/env bash
# version_check.sh passes the project's own files, and fails, naming the
# file, for each way a copy of them can disagree.
#
# usage: version_test.sh SOURCE_DIR
set -u
source=$1 check=$(dirname "$0")/version_check.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-version-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if out=$(bash "$check" "$source"); then
  echo "ok: $out"
else
  fail "the project's own files disagree: $out"
fi

# Each case: a file, a sed edit of it, and what the check's message names.
metainfo=packaging/org.zelmormap.Zelmor.metainfo.xml.in
while IFS='|' read -r name file edit named; do
  copy=$work/$name
  mkdir -p "$copy/debian" "$copy/packaging"
  for f in CMakeLists.txt CHANGELOG.md debian/changelog "$metainfo"; do cp "$source/$f" "$copy/$f"; done
  sed -i "$edit" "$copy/$file"
  cmp -s "$copy/$file" "$source/$file" && { fail "$name: the edit changed nothing in $file"; continue; }
  if out=$(bash "$check" "$copy"); then
    fail "$name: the check passed: $out"
  elif printf '%s\n' "$out" | grep -qF "$named"; then
    echo "ok: $name: fails, naming $named"
  else
    fail "$name: the message does not name $named: $out"
  fi
done <<CASES
cmake version raised|CMakeLists.txt|s/^project(zelmor_map VERSION [^ ]*/project(zelmor_map VERSION 9.9.9/|CMake's is '9.9.9'
debian version other|debian/changelog|1s/(\([^)]*\))/(\1.1)/|debian/changelog's newest version
debian date other|debian/changelog|0,/^ -- /s/  [A-Z][a-z][a-z], [0-9]* /  Mon, 1 /|debian/changelog '
CHANGELOG.md newest release missing|CHANGELOG.md|0,/^## [0-9]/{/^## [0-9]/d}|CHANGELOG.md's newest release
CHANGELOG.md date other|CHANGELOG.md|0,/^## [0-9]/s/— [0-9-]*$/— 2020-01-01/|CHANGELOG.md dates
metainfo newest release other|$metainfo|0,/<release version/s/<release version="[^"]*"/<release version="0.9"/|the metainfo's newest release
metainfo older release missing|$metainfo|/<release version="1.0"/,/<\/release>/d|CHANGELOG.md and the metainfo list other releases
metainfo older date other|$metainfo|s/<release version="1.0" date="[^"]*"/<release version="1.0" date="2001-02-03"/|CHANGELOG.md and the metainfo list other releases
CASES

[ "$failures" -eq 0 ] || exit 1
echo "version test passed"
