#!/usr/bin/env bash
# Plays an installed game in a real X server (Xvfb) through its launcher,
# started through a symbolic link from the root folder: the window must
# show the title, then the first question under the installed map, pixel
# for pixel as zelpic draws the installed picture, and two ESCs must end it
# with 1.
#
# usage: play_installed.sh LAUNCHER PICTURE ZELPIC
set -u
launcher=$1 picture=$2 zelpic=$3
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test play-installed import identify compare

mkdir "$work/links"
ln -s "$launcher" "$work/links/zelmor"

# What the top 388 rows must show: the installed picture as the game draws it.
"$zelpic" topng "$picture" "$work/map.png" >"$work/zelpic.log" 2>&1 ||
  fail "zelpic topng of the installed picture failed: $(cat "$work/zelpic.log")"

start_x_server

(cd / && exec "$work/links/zelmor") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
[ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
xdotool mousemove --window "$window" 20 20

# Waits until the window's rows given by crop satisfy check (a function
# given the cropped screenshot), or fails with what.
wait_for_rows() {
  local crop=$1 check=$2 what=$3 differing=""
  shot_crop=$crop window_shows "$what" 60 "$check" && { echo "ok: $what"; return 0; }
  fail "$what: not seen in the window"
}
# Every pixel is the installed map's.
is_map() { same_pixels "$work/map.png" "$1"; }

map_rows=640x388+0+0 band_rows=640x92+0+388
wait_for_rows $map_rows not_black "title screen shown"
xdotool key --window "$window" space 2>>"$work/xdotool.log"
xdotool key --window "$window" space 2>>"$work/xdotool.log"
wait_for_rows $map_rows is_map "the installed map fills the top 388 rows, started from / through a link"
wait_for_rows $band_rows not_black "the first question is shown in the band below the map"
xdotool key --window "$window" Escape 2>>"$work/xdotool.log"
sleep 0.2
xdotool key --window "$window" Escape 2>>"$work/xdotool.log"
wait_for_game
[ "$game_status" -eq 1 ] || fail "the installed game ended with status $game_status, not 1: $(cat "$work/game.err")"
echo "ok: two ESCs end the installed game with status 1"
echo "installed game played to its first question"
