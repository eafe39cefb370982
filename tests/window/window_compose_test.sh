#!/usr/bin/env bash
# The game skips the locale's Compose file unless the player chose one. On
# a layout with dead keys (US international), a dead key followed by an
# answer then gives the answer: the composed characters are not ASCII and
# the game never took them. With XCOMPOSEFILE set by the player, or a
# ~/.XCompose of theirs, that file is read, and the dead key swallows the
# answer as it does elsewhere.
#
# usage: window_compose_test.sh ZELMOR ZELMOR_REPLAY PICTURE
set -u
zelmor=$1 replay=$2 picture=$3
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test compose import compare setxkbmap

mkdir "$work/game" "$work/shots"
cp "$picture" "$work/game/zelpic.bgi"
(cd "$work/game" && "$replay" --shots "$work/shots" '\0;b' 2>"$work/replay.log")
question1=$work/shots/0003-key.png correct=$work/shots/0004-pause.png
system_compose=/usr/share/X11/locale/en_US.UTF-8/Compose
[ -r "$system_compose" ] || fail "no $system_compose to choose"

start_x_server
setxkbmap -layout us -variant intl || fail "setxkbmap could not set the US international layout"

# shows_after_dead_key WHAT SHOT [VAR=VALUE...]: F1 to question 1, then a
# dead acute and b; the window must show SHOT half a second later.
shows_after_dead_key() {
  local what=$1 shot=$2 differing=""
  shift 2
  (cd "$work/game" && exec env HOME="$work" "$@" "$zelmor") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' | head -n1)
  [ -n "$window" ] || fail "$what: no window appeared: $(cat "$work/game.err")"
  sleep 0.5
  xdotool key --window "$window" F1
  sleep 1
  xdotool key --window "$window" --delay 100 dead_acute b
  sleep 0.5
  # One screenshot: what the window shows then, not what it may come to.
  window_shows "$what" 1 same_pixels "$shot"
  local shown=$?
  kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=""
  [ "$shown" = 0 ] || fail "$what: the window differs from $(basename "$shot") (${differing:-no screenshot} pixels)"
  echo "ok: $what"
}

shows_after_dead_key "a dead key, then b: CORRECT" "$correct" A=1
shows_after_dead_key "the player's XCOMPOSEFILE: the dead key takes the b" "$question1" XCOMPOSEFILE="$system_compose"
# A ~/.XCompose of the player's own (here one that takes in the locale's).
echo 'include "%L"' >"$work/.XCompose"
shows_after_dead_key "the player's ~/.XCompose: the dead key takes the b" "$question1" A=1
echo "window compose test passed"
