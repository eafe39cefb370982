#!/usr/bin/env bash
# The game's window carries the class its desktop entry names in
# StartupWMClass, so that a desktop can match the running window to its
# entry: on X11 both names of WM_CLASS (read with xprop), on Wayland the app
# id SDL takes from SDL_VIDEO_WAYLAND_WMCLASS (read when the game starts SDL,
# by a shim loaded before it). A class the player set is kept.
#
# usage: window_class_test.sh ZELMOR ENV_SHIM PICTURE DESKTOP_ENTRY
set -u
zelmor=$1 shim=$2 picture=$3 desktop=$4
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test class xprop

entry_class=$(sed -n '/^\[Desktop Entry\]$/,/^\[/s/^StartupWMClass=//p' "$desktop")
[ -n "$entry_class" ] || fail "$desktop names no StartupWMClass"
mkdir "$work/game"
cp "$picture" "$work/game/zelpic.bgi"

start_x_server

# Each case: the variables the game is started with (none set but these),
# the WM_CLASS its window must have, and what the game must have given SDL
# for Wayland. ENTRY stands for the desktop entry's StartupWMClass.
while IFS='|' read -r name vars want_class want_wayland; do
  want_class=${want_class//ENTRY/$entry_class} want_wayland=${want_wayland//ENTRY/$entry_class}
  rm -f "$work/env"
  # shellcheck disable=SC2086  # the variables' words are split on purpose
  (cd "$work/game" && exec env -u SDL_VIDEO_X11_WMCLASS -u SDL_VIDEO_WAYLAND_WMCLASS \
    LD_PRELOAD="$shim" ZELMOR_SDL_ENV_LOG="$work/env" $vars "$zelmor") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
  [ -n "$window" ] || fail "$name: no window appeared: $(cat "$work/game.err")"
  class=$(xprop -id "$window" WM_CLASS)
  wayland=$(grep '^SDL_VIDEO_WAYLAND_WMCLASS' "$work/env" 2>/dev/null)
  kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=""
  [ "$class" = "WM_CLASS(STRING) = \"$want_class\", \"$want_class\"" ] ||
    fail "$name: the window's class is not $want_class: $class"
  [ "$wayland" = "$want_wayland" ] || fail "$name: SDL was given '$wayland' for Wayland, not '$want_wayland'"
  echo "ok: $name: $class; $wayland"
done <<CASES
by default, the desktop entry's class|A=1|ENTRY|SDL_VIDEO_WAYLAND_WMCLASS=ENTRY
an empty SDL_VIDEO_X11_WMCLASS counts as none|SDL_VIDEO_X11_WMCLASS=|ENTRY|SDL_VIDEO_WAYLAND_WMCLASS=ENTRY
the player's SDL_VIDEO_X11_WMCLASS, for Wayland too|SDL_VIDEO_X11_WMCLASS=my-zelmor|my-zelmor|SDL_VIDEO_WAYLAND_WMCLASS unset
the player's SDL_VIDEO_WAYLAND_WMCLASS|SDL_VIDEO_WAYLAND_WMCLASS=my-zelmor|ENTRY|SDL_VIDEO_WAYLAND_WMCLASS=my-zelmor
CASES
echo "window class test passed"
