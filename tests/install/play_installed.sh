#!/usr/bin/env bash
# Plays an installed game in a real X server (Xvfb) through its launcher,
# started through a symbolic link from the root folder: the window must
# carry the class the installed desktop entry names (StartupWMClass) and
# show the title, then the first question under the installed map, pixel
# for pixel as zelpic draws the installed picture, and two ESCs must end it
# with 1. Then the game program itself, started in a folder without the
# picture, must end with 2 and tell the player to run COMMAND.
#
# usage: play_installed.sh LAUNCHER PICTURE ZELPIC GAME DESKTOP_ENTRY COMMAND
set -u
launcher=$1 picture=$2 zelpic=$3 game=$4 desktop=$5 command=$6
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test play-installed import identify compare xprop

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

entry_class=$(sed -n '/^\[Desktop Entry\]$/,/^\[/s/^StartupWMClass=//p' "$desktop")
class=$(xprop -id "$window" WM_CLASS)
[ -n "$entry_class" ] && [ "$class" = "WM_CLASS(STRING) = \"$entry_class\", \"$entry_class\"" ] ||
  fail "the window's class does not match the desktop entry's StartupWMClass=$entry_class: $class"
echo "ok: $class, as the desktop entry's StartupWMClass=$entry_class"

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

# The game program itself, in a folder without the picture: past the two
# opening screens it looks for the picture and names the command to run.
mkdir "$work/empty"
(cd "$work/empty" && exec "$game") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
[ -n "$window" ] || fail "no window of the game program appeared: $(cat "$work/game.err")"
wait_for_rows $map_rows not_black "the game program's title screen shown"
xdotool key --window "$window" space 2>>"$work/xdotool.log"
xdotool key --window "$window" space 2>>"$work/xdotool.log"
wait_for_game
want="zelmor: zelpic.bgi: cannot be opened in $(cd "$work/empty" && pwd -P): No such file or directory"
want="$want (start the game in the picture's folder, or run $command)"
[ "$game_status" -eq 2 ] && grep -qxF "$want" "$work/game.err" ||
  fail "the game program without its picture: status $game_status, not 2 with '$want': $(cat "$work/game.err")"
echo "ok: the game program without its picture ends with 2 and names $command"
echo "installed game played to its first question"
