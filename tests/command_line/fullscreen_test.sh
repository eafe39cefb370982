#!/usr/bin/env bash
# zelmor --fullscreen in a real X server (Xvfb at 1366 x 768) under a
# window manager (openbox): the window opens covering the whole screen with
# the title drawn, F11 gives the window at x1, and two ESCs end the game
# with 1.
#
# usage: fullscreen_test.sh ZELMOR PICTURE
set -u
zelmor=$1 picture=$2
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test fullscreen import identify openbox xprop xmessage

mkdir "$work/game"
cp "$picture" "$work/game/zelpic.bgi"
x_screen=1366x768x24 start_x_server
start_window_manager

(cd "$work/game" && exec "$zelmor" --fullscreen) >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
[ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"

# sized_and_drawn SIZE SCREENSHOT: the window is SIZE (its size is left in
# $actual) and shows something.
sized_and_drawn() { actual=$(window_size); [ "$actual" = "$1" ] && not_black "$2"; }

# wait_for_size SIZE WHAT: the window has that size and something drawn.
wait_for_size() {
  local size=$1 what=$2 actual=""
  window_shows "$what" 50 sized_and_drawn "$size" && { echo "ok: $what ($actual)"; return 0; }
  fail "$what: the window is $actual, not $size, or shows nothing"
}

wait_for_size 1366x768 "--fullscreen opens the title covering the screen"
xdotool key --window "$window" F11
wait_for_size 640x480 "F11 leaves full screen for the window at x1"
xdotool key --window "$window" Escape
wait_for_game
[ "$game_status" -eq 1 ] || fail "ESC at the title ended the game with $game_status, not 1: $(cat "$work/game.err")"
echo "ok: ESC at the title ends the game with 1"
echo "fullscreen test passed"
