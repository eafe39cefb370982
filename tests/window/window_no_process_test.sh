#!/usr/bin/env bash
# The window's start starts no process: from its start to the title wait
# the game forks, vforks and executes nothing (threads are fine), with no
# session bus, with one named by DBUS_SESSION_BUS_ADDRESS, with one only
# at $XDG_RUNTIME_DIR/bus, and with autolaunch: among the addresses.
# The buses cover an empty address too, a user bus, and autolaunch: alone
# and in lists of addresses; the test starts each bus with dbus-daemon. A
# thread is fine: any other clone, a fork, vfork or exec under strace -f
# fails the test, and the game must have connected to a bus it was given.
# Without a bus, libdbus would fork dbus-launch to start one when SDL opens
# its D-Bus connection; that attempt shows here even where dbus-launch is
# not installed (its execve fails).
#
# usage: window_no_process_test.sh ZELMOR ZELMOR_REPLAY PICTURE
set -u
zelmor=$1 replay=$2 picture=$3
. "$(dirname "$0")/../support/x_server.sh"
begin_x_test no-process strace dbus-daemon import compare
bus_pid="" traced_pid=""
trap '[ -n "$traced_pid" ] && kill "$traced_pid" 2>/dev/null; [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  cleanup_x_test' EXIT

mkdir "$work/game" "$work/shots" "$work/no-bus" "$work/user-bus"
cp "$picture" "$work/game/zelpic.bgi"
(cd "$work/game" && "$replay" --shots "$work/shots" '\e' 2>"$work/replay.log")
title=$work/shots/0001-key.png
[ -s "$title" ] || fail "zelmor-replay made no shot of the title: $(cat "$work/replay.log")"

start_x_server

# A session bus of the test's own, listening at $work/user-bus/bus, the
# place a user bus has in $XDG_RUNTIME_DIR.
dbus-daemon --session --fork --address="unix:path=$work/user-bus/bus" --print-address=3 --print-pid=4 \
  3>"$work/bus-address" 4>"$work/bus-pid" || fail "dbus-daemon did not start"
bus_pid=$(head -n1 "$work/bus-pid") bus_address=$(head -n1 "$work/bus-address")
[ -S "$work/user-bus/bus" ] || fail "dbus-daemon made no socket at $work/user-bus/bus"

# starts_nothing WHAT BUS VAR=VALUE...: the game under strace -f in the
# environment given (DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR unset but
# for what is named), until its window shows the title; ESC ends it. Every
# process call of the game and of any process it started is traced, and
# its connections: with BUS a socket's path, the game must have connected
# to that bus (a session's own bus is left to it), with - to none.
starts_nothing() {
  local what=$1 bus=$2 differing=""
  shift 2
  rm -f "$work/trace"
  (cd "$work/game" &&
    exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR "$@" \
      strace -f -qq -o "$work/trace" -e trace=fork,vfork,clone,clone3,execve,execveat,connect "$zelmor") \
    >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Zelmor Map$' | head -n1)
  # strace leaves its tracee running when it is ended, so the game is
  # ended by its own process id should the test fail from here on.
  traced_pid=$(awk 'NR == 1 { print $1 }' "$work/trace")
  [ -n "$window" ] || fail "$what: no window appeared: $(cat "$work/game.err")"
  window_shows "$what: the title" 100 same_pixels "$title" ||
    fail "$what: the window never showed the title (${differing:-no screenshot} pixels differ)"
  xdotool key --window "$window" Escape
  wait_for_game
  traced_pid=""
  [ "$game_status" = 1 ] || fail "$what: ESC at the title ended the game with $game_status, not 1: $(cat "$work/game.err")"
  head -n1 "$work/trace" | grep -q ' execve(.* = 0$' || fail "$what: no trace of the game's own start"
  # After the game's own execve (the first line), any execve or execveat,
  # any fork or vfork, and any clone or clone3 that makes no thread (no
  # CLONE_THREAD in its flags) starts a process.
  local started
  started=$(awk 'NR == 1 { next }
    / (fork|vfork|execve|execveat)\(/ { print; next }
    / clone3?\(/ && !/CLONE_THREAD/ { print }' "$work/trace")
  [ -z "$started" ] || fail "$what: the game started processes:
$started"
  if [ "$bus" != - ]; then
    grep -qF "sun_path=\"$bus\"" "$work/trace" || fail "$what: the game never connected to the bus at $bus"
  fi
  echo "ok: $what: nothing started ($(grep -c 'CLONE_THREAD' "$work/trace") threads)"
}

starts_nothing "no session bus" - XDG_RUNTIME_DIR="$work/no-bus"
starts_nothing "no session bus, no XDG_RUNTIME_DIR" -
starts_nothing "an empty DBUS_SESSION_BUS_ADDRESS" - DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR="$work/no-bus"
starts_nothing "the session bus of DBUS_SESSION_BUS_ADDRESS" "$work/user-bus/bus" DBUS_SESSION_BUS_ADDRESS="$bus_address"
starts_nothing "a user bus at \$XDG_RUNTIME_DIR/bus" "$work/user-bus/bus" XDG_RUNTIME_DIR="$work/user-bus"
# autolaunch: names no bus (libdbus would run dbus-launch for one): as with
# the address unset, and in a list its entries are passed over.
starts_nothing "DBUS_SESSION_BUS_ADDRESS=autolaunch:" - DBUS_SESSION_BUS_ADDRESS=autolaunch: XDG_RUNTIME_DIR="$work/no-bus"
starts_nothing "autolaunch: with a user bus at \$XDG_RUNTIME_DIR/bus" "$work/user-bus/bus" \
  DBUS_SESSION_BUS_ADDRESS=autolaunch: XDG_RUNTIME_DIR="$work/user-bus"
starts_nothing "a bus that is not there, then autolaunch:" - \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus/bus;autolaunch:scope=*user" XDG_RUNTIME_DIR="$work/no-bus"
starts_nothing "autolaunch:, then the session's bus" "$work/user-bus/bus" \
  DBUS_SESSION_BUS_ADDRESS="autolaunch:;$bus_address"
echo "window no-process test passed"
