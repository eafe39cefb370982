#!/usr/bin/env bash
# The layout of cmake --install into a temporary prefix, checked by
# check_layout.sh (the Debian package's layout is checked by
# tests/package/deb_test.sh with the same script); then the README's way of
# uninstalling, which must leave no file and none of the game's folders.
#
# usage: layout_test.sh CMAKE BUILD_DIR SOURCE_DIR LAUNCHER_DIR GAME_DIR PICTURE_DIR COMMAND
set -u
cmake=$1 build=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-layout-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}
cp "$build/install_manifest.txt" "$work/manifest"
bash "$(dirname "$0")/check_layout.sh" "$work/prefix" "$work/prefix" "$4" "$5" "$6" "$source" "$7" "$build/zelpic.bgi"
status=$?

prefix=$work/prefix
xargs -d '\n' rm -f -- <"$work/manifest"
rmdir "$prefix/$5" "$prefix/$6" "$prefix/share/doc/zelmor/examples" "$prefix/share/doc/zelmor" ||
  { echo "FAIL: the game's folders are not left empty by the manifest"; status=1; }
left=$(find "$prefix" ! -type d)
if [ -n "$left" ]; then
  echo "FAIL: uninstalling by the manifest leaves files: $left"
  status=1
else
  echo "ok: uninstalling by the manifest and the game's folders leaves no file"
fi
exit "$status"
