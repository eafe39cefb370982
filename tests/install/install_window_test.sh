#!/usr/bin/env bash
# Installs the game into a temporary prefix and plays the installed
# launcher under Xvfb to its first question (play_installed.sh), with the
# game program's hint for a missing picture: COMMAND, the build's
# ZELMOR_COMMAND, or "the installed zelmor command" when that is empty.
#
# usage: install_window_test.sh CMAKE BUILD_DIR LAUNCHER_DIR GAME_DIR PICTURE_DIR ZELPIC [COMMAND]
set -u
cmake=$1 build=$2 launcher_dir=$3 game_dir=$4 picture_dir=$5 zelpic=$6 command=${7:-the installed zelmor command}
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-install-window-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}
bash "$(dirname "$0")/play_installed.sh" "$work/prefix/$launcher_dir/zelmor" "$work/prefix/$picture_dir/zelpic.bgi" \
  "$zelpic" "$work/prefix/$game_dir/zelmor" "$work/prefix/share/applications/org.zelmormap.Zelmor.desktop" "$command"
