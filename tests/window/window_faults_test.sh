#!/usr/bin/env bash
# The ways graphics fail in the real game, each ending with status 255 and
# one line on standard error: the display lost (the X server killed, the
# game's client killed, its window destroyed by another client), a present
# or an event wait that fails for good (made to fail by a shim loaded before
# SDL), and graphics that cannot start where a library has its own say
# (Wayland without a compositor, an X server refusing authorisation).
#
# usage: window_faults_test.sh ZELMOR FAULT_SHIM PICTURE
set -u
zelmor=$1 shim=$2 picture=$3
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test faults xauth

mkdir "$work/game"
cp "$picture" "$work/game/zelpic.bgi"

# start_game [VAR=VALUE...]: the game in the background, with $work/err
# its standard error.
start_game() {
  (cd "$work/game" && exec env "$@" "$zelmor") >"$work/out" 2>"$work/err" &
  game_pid=$!
}

wait_for_window() {
  window=$(timeout 10 xdotool search --sync --name '^Zelmor Map$' 2>/dev/null | head -n1)
  [ -n "$window" ] || echo "no window appeared for \"$1\": $(cat "$work/err")"
  sleep 0.5  # the title shown and the game waiting for a key
}

# Waits up to 10 seconds for the game to end; one still running is killed
# and its status is "still running".
finish_game() {
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -9 "$game_pid"
    wait "$game_pid" 2>/dev/null
    game_status="still running after 10 seconds"
  else
    wait "$game_pid"
    game_status=$?
  fi
  game_pid=""
}

# expect_end WHAT LINE_PATTERN: status 255 and standard error exactly one
# line that matches the extended pattern. Every case runs; the test fails
# at the end if any did.
failures=0
expect_end() {
  local what=$1 pattern=$2 wrong=""
  if [ "$game_status" != 255 ]; then
    wrong="the status is $game_status, not 255"
  elif [ "$(wc -l <"$work/err")" -ne 1 ]; then
    wrong="not one line on standard error"
  elif ! grep -qE "$pattern" "$work/err"; then
    wrong="the line is not $pattern"
  fi
  if [ -n "$wrong" ]; then
    echo "FAIL: $what: $wrong; it said: $(head -c 2000 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok: $what: $(cat "$work/err")"
  fi
}

lost='^zelmor: graphics failed: the display was lost$'

start_x_server
start_game
wait_for_window "the X server killed"
stop_x_server
finish_game
expect_end "the X server killed under the game" "$lost"

start_x_server
start_game
wait_for_window "the game's client killed"
xdotool windowkill "$window"
finish_game
expect_end "the game's client killed (XKillClient)" "$lost"

start_game
wait_for_window "the window destroyed"
xdotool windowclose "$window"
finish_game
expect_end "the game's window destroyed by another client" "$lost"

start_game LD_PRELOAD="$shim" ZELMOR_SDL_FAULT=present
finish_game
expect_end "every present fails" \
  "^zelmor: graphics failed: the window's surface was lost and could not be had again \(the test made the present fail\)$"

start_game LD_PRELOAD="$shim" ZELMOR_SDL_FAULT=wait
finish_game
expect_end "every event wait fails" \
  "^zelmor: graphics failed: waiting for the window's events failed \(the test made the wait fail\)$"
stop_x_server

# libwayland writes its own complaint; it goes into the game's one line.
start_game SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR= WAYLAND_DISPLAY= DISPLAY=
finish_game
expect_end "Wayland asked for without a compositor" \
  "^zelmor: cannot start graphics: no display could be opened \(.*SDL_VIDEODRIVER is wayland; the libraries said: .*XDG_RUNTIME_DIR.*\)$"

# An X server that takes only clients with its cookie; the game has none.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$work/server.auth" add :0 . "$cookie" 2>/dev/null
start_x_server -auth "$work/server.auth"
start_game XAUTHORITY="$work/no-such-file"
finish_game
expect_end "an X server refusing authorisation" \
  "^zelmor: cannot start graphics: no display could be opened \(.*; DISPLAY is $DISPLAY; the libraries said: Authorization required.*\)$"
[ "$failures" -eq 0 ] || fail "$failures of the cases above"
echo "window faults test passed"
