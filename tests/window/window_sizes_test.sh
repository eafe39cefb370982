#!/usr/bin/env bash
# The real game's window at x1, in full screen at 1366 x 768 (the 4:3
# picture of 1024 x 768, sharp scaled) and at x2, under a window manager
# (openbox, from Debian): every screen checked shows, pixel for pixel, the
# headless runner's shot of it through the picture scaler at the window's
# size: after the map's palette change, after presents of only the rows that
# changed (the answer's feedback), after full-screen toggles, an expose and
# a resize.
#
# usage: window_sizes_test.sh ZELMOR ZELMOR_REPLAY SCALE_SHOT PICTURE
set -u
zelmor=$1 replay=$2 scale_shot=$3 picture=$4
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test sizes import compare openbox xprop xmessage

mkdir "$work/game" "$work/shots"
cp "$picture" "$work/game/zelpic.bgi"
# F1 (0 then 59) closes the title and the instructions, b answers question 1.
(cd "$work/game" && "$replay" --shots "$work/shots" '\0;b' 2>"$work/replay.log")
[ $? -eq 3 ] || fail "zelmor-replay did not wait for more keys: $(cat "$work/replay.log")"
title=$work/shots/0001-key.png question1=$work/shots/0003-key.png
correct=$work/shots/0004-pause.png question2=$work/shots/0005-key.png

start_game() {
  (cd "$work/game" && exec "$zelmor") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
  [ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
}

# shows_scaled SHOT SIZE SCREENSHOT: the window is SIZE (any size when
# empty) and the screenshot shows the shot scaled to the window's size,
# which is left in $actual.
shows_scaled() {
  actual=$(window_size)
  { [ -z "$2" ] || [ "$actual" = "$2" ]; } &&
    "$scale_shot" "$1" "${actual%x*}" "${actual#*x}" "$work/expected.ppm" &&
    same_pixels "$work/expected.ppm" "$3"
}

# expect_screen SHOT WHAT [SIZE]: waits until the window shows the shot
# scaled to the window's size, which must be SIZE when given.
expect_screen() {
  local shot=$1 what=$2 size=${3:-} differing="" actual=""
  window_shows "$what" 50 shows_scaled "$shot" "$size" && { echo "ok: $what ($actual)"; return 0; }
  fail "$what: the window ($actual) differs from $(basename "$shot") scaled (${differing:-no screenshot} pixels)"
}

key() { xdotool key --window "$window" "$1"; }

# A 1366 x 768 laptop: the window opens at x1, the largest whole factor
# that leaves room for its frame.
x_screen=1366x768x24 start_x_server
start_window_manager
start_game
expect_screen "$title" "the title in a window at x1" 640x480
key F11
expect_screen "$title" "the title in full screen" 1366x768
key F1
expect_screen "$question1" "question 1 and the map's palette in full screen" 1366x768
key b
expect_screen "$correct" "CORRECT in full screen, only its rows presented" 1366x768
expect_screen "$question2" "question 2 in full screen" 1366x768
key F11
expect_screen "$question2" "question 2 back in the window at x1" 640x480
# Unmapped and mapped again, the window shows nothing until the game
# paints it all on the expose.
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
expect_screen "$question2" "question 2 after an expose" 640x480
# Resized by the player to 900 x 700: the sharp 4:3 picture of 900 x 675.
xdotool windowsize --sync "$window" 900 700
expect_screen "$question2" "question 2 in a window resized to 900 x 700" 900x700
kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=""
stop_x_server

# A 1920 x 1080 desktop: the window at x2.
x_screen=1920x1080x24 start_x_server
start_window_manager
start_game
expect_screen "$title" "the title in a window at x2" 1280x960
key F1
expect_screen "$question1" "question 1 and the map's palette at x2" 1280x960
key b
expect_screen "$correct" "CORRECT at x2, only its rows presented" 1280x960
expect_screen "$question2" "question 2 at x2" 1280x960
echo "window sizes test passed"
