# Shared by the tests that play the real game under Xvfb; source it.
#   begin_x_test NAME TOOL...   makes $work, checks the tools, cleans up at exit
#   start_x_server [OPTION...]  starts Xvfb on a free display and exports DISPLAY;
#                               its screen is $x_screen (1024x768x24 unless set),
#                               the options go to Xvfb
#   stop_x_server               ends that Xvfb (and its window manager)
#   start_window_manager        starts openbox on it and waits until it manages windows
#   window_size                 the size of $window, as WIDTHxHEIGHT
#   window_shows WHAT TRIES CHECK...
#                               screenshots of $window until CHECK accepts one
#   same_pixels IMAGE SHOT      SHOT has IMAGE's pixels exactly (a CHECK)
#   not_black SHOT              SHOT has a pixel that is not black (a CHECK)
#   fail MESSAGE                says FAIL: MESSAGE and ends the test
#   wait_for_game               waits for $game_pid to end; its status in $game_status
# The test sets $game_pid to the game it starts, so that it is ended too.
xvfb_pid="" game_pid="" wm_pid="" probe_pid=""

fail() { echo "FAIL: $*"; exit 1; }

cleanup_x_test() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

begin_x_test() {
  local name=$1 tool
  shift
  work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-$name-XXXXXX")
  trap cleanup_x_test EXIT
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}

start_x_server() {
  # -displayfd tells which display the server took.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${x_screen:-1024x768x24}" -nolisten tcp "$@" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

stop_x_server() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  wm_pid="" probe_pid=""
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# openbox, from Debian, as the window manager of the X server started last.
# It names itself on the root window a moment before it takes the windows
# that ask to be shown (one that asks then stays unmapped), so it is ready
# only once it has put up a window of xmessage (x11-utils), asked again
# until it does; that window then stays open, out of the way, until the
# test ends.
start_window_manager() {
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
      wm_pid=$!
      for _ in $(seq 40); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
      done
    fi
    xmessage -name zelmor-wm-probe -geometry +0+0 ready >/dev/null 2>&1 &
    probe_pid=$!
    for _ in $(seq 20); do
      xprop -name zelmor-wm-probe WM_STATE 2>/dev/null | grep -q 'window state' && return 0
      sleep 0.05
    done
    kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null
    probe_pid=""
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

window_size() { xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }'; }

# window_shows WHAT TRIES CHECK...: takes a screenshot of $window into
# $work/window.png, a tenth of a second apart, until the command CHECK...
# with the screenshot's file added as its last argument accepts one; at
# most TRIES screenshots. Returns 0 then, or 1 when none was accepted (the
# last screenshot is copied to $ZELMOR_WINDOW_FAILURE when that is set).
# With $shot_crop set (WIDTHxHEIGHT+X+Y) only those pixels are taken. The
# test fails at once when the game in $game_pid has ended: import waits
# for ever on a window that is gone.
window_shows() {
  local what=$1 tries=$2
  shift 2
  for _ in $(seq "$tries"); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      fail "$what: the game ended early with status $?: $(cat "$work/game.err")"
    fi
    timeout 5 import -window "$window" ${shot_crop:+-crop "$shot_crop" +repage} "$work/window.png" 2>/dev/null &&
      "$@" "$work/window.png" && return 0
    sleep 0.1
  done
  [ -n "${ZELMOR_WINDOW_FAILURE:-}" ] && cp "$work/window.png" "$ZELMOR_WINDOW_FAILURE" 2>/dev/null
  return 1
}

# Leaves in $differing how many pixels differ, or compare's complaint.
same_pixels() {
  differing=$(compare -metric AE "$2" "$1" null: 2>&1) && [ "$differing" = 0 ]
}

not_black() { [ "$(identify -format '%[fx:maxima]' "$1" 2>/dev/null)" != 0 ]; }

# Waits up to 5 seconds for the game in $game_pid to end and sets
# $game_status to its exit status.
wait_for_game() {
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$game_pid"
  game_status=$?
  game_pid=""
}
