#!/usr/bin/env bash
# Installs the game into a temporary prefix and plays the installed
# launcher under Xvfb to its first question (play_installed.sh).
#
# usage: install_window_test.sh CMAKE BUILD_DIR LAUNCHER_DIR PICTURE_DIR ZELPIC
set -u
cmake=$1 build=$2 launcher_dir=$3 picture_dir=$4 zelpic=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-install-window-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}
bash "$(dirname "$0")/play_installed.sh" "$work/prefix/$launcher_dir/zelmor" "$work/prefix/$picture_dir/zelpic.bgi" "$zelpic"
