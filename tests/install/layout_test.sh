#!/usr/bin/env bash
# The layout of cmake --install into a temporary prefix, checked by
# check_layout.sh (the Debian package's layout is checked by
# tests/package/deb_test.sh with the same script).
#
# usage: layout_test.sh CMAKE BUILD_DIR SOURCE_DIR LAUNCHER_DIR GAME_DIR PICTURE_DIR
set -u
cmake=$1 build=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-layout-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}
bash "$(dirname "$0")/check_layout.sh" "$work/prefix" "$work/prefix" "$4" "$5" "$6" "$source" "$build/zelpic.bgi"
