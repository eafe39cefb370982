#!/usr/bin/env bash
# Plays one whole game of the real program in a real X server (Xvfb) with
# real key presses (xdotool) and checks that the window shows, pixel for
# pixel, what the headless runner draws for the same keys, and that the
# exit status is right. Two answers are held down past the feedback: the X
# server's auto-repeat of a held key is no key typed, so each counts once.
#
# usage: window_test.sh ZELMOR ZELMOR_REPLAY PICTURE
set -u
zelmor=$1 replay=$2 picture=$3
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test window import compare

mkdir "$work/game" "$work/shots"
cp "$picture" "$work/game/zelpic.bgi"

start_x_server

# The answers to questions 2 to 21: question 2 wrong (a for d), the rest right.
rest=abaccbbdbdbbcdacddab
# What the screen must show at each step, from the headless runner: F1 is
# 0 then 59, so it closes the title and the instructions at once.
(cd "$work/game" && "$replay" --shots "$work/shots" "\\0;Ab${rest}xn" 2>"$work/replay.log")
[ $? -eq 0 ] || fail "zelmor-replay did not end with status 0: $(cat "$work/replay.log")"

(cd "$work/game" && exec "$zelmor") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
[ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
xdotool mousemove --window "$window" 20 20

# Waits until the window shows the expected shot exactly, or fails; the
# third argument is how many tenths of a second to try, at least.
expect_screen() {
  local expected=$1 what=$2 tries=${3:-60} differing=""
  window_shows "$what" "$tries" same_pixels "$expected" && { echo "ok: $what"; return 0; }
  fail "$what: the window differs from $(basename "$expected") (${differing:-no screenshot} pixels)"
}

key() { xdotool key --window "$window" "$1" 2>>"$work/xdotool.log"; }
# A key held down until it is released; the X server repeats it
# meanwhile.
hold_down() { xdotool keydown --window "$window" "$1" 2>>"$work/xdotool.log"; }
release() { xdotool keyup --window "$window" "$1" 2>>"$work/xdotool.log"; }

expect_screen "$work/shots/0001-key.png" "title screen"
key F1
expect_screen "$work/shots/0003-key.png" "F1 closed both opening screens; question 1 under the map"
key shift+a
sleep 0.3
expect_screen "$work/shots/0004-key.png" "Shift+a was ignored at question 1"
# b held through the feedback and on into question 2: it answers question 1 alone.
hold_down b
expect_screen "$work/shots/0005-pause.png" "CORRECT shown"
sleep 2.5
release b
expect_screen "$work/shots/0006-key.png" "question 2 after the feedback, b held through it answered nothing more"
key a
expect_screen "$work/shots/0007-pause.png" "WRONG with the right letter shown"
# The next 18 answers typed ahead at once: each waits its turn.
xdotool type --window "$window" --delay 30 "${rest:1:18}" 2>>"$work/xdotool.log"
expect_screen "$work/shots/0044-key.png" "question 21 after the answers typed ahead" 600
# The last answer held through its feedback and on into the score screen,
# which stays until a key is typed.
hold_down "${rest:19:1}"
expect_screen "$work/shots/0045-pause.png" "the last answer's feedback"
sleep 3
release "${rest:19:1}"
expect_screen "$work/shots/0046-key.png" "the score screen after 21 questions, the last answer held through it"
key x
expect_screen "$work/shots/0047-key.png" "the replay offer"
key n
wait_for_game
[ "$game_status" -eq 0 ] || fail "the game ended with status $game_status, not 0: $(cat "$work/game.err")"
echo "ok: exit status 0 after declining the replay"

# Without a display the game says why and ends with 255.
(cd "$work/game" && DISPLAY= WAYLAND_DISPLAY= timeout 20 "$zelmor") >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ "$status" -eq 255 ] || fail "without a display the status is $status, not 255"
grep -q '^zelmor: cannot start graphics: ' "$work/nodisplay.err" || fail "no message without a display: $(cat "$work/nodisplay.err")"
echo "ok: no display gives status 255 and its message"
echo "window test passed"
