#!/usr/bin/env bash
# What a player of the window feels, measured in one interleaved run under
# Xvfb by bench/feel_probe (Xlib and XTEST, to a fraction of a millisecond)
# for the game and three others: the machine's floor (bench/xcb_shm_window,
# an xcb window painted from shared memory), the library's floor
# (bench/bare_sdl_window, a bare SDL2 window-surface window started as the
# game starts SDL) and what a typical SDL2 program pays
# (bench/typical_sdl_window, SDL's default renderer). For each: the time
# from start to a drawn window, the CPU time and wakeups of all its threads
# over its first wait (the game's title), the time from a key press to the
# changed screen, its peak memory (VmHWM), threads and shared libraries;
# the game's figures as ratios to each of the three. Then the game window's
# present beside its floor, the same rows put into the window from shared
# memory with the X round trip (bench/present_bench), at x1, at x2 and in
# full screen at 1366 x 768. Reports only; never fails on a figure. Needs
# python3 (bench/doc_tables.py makes the tables).
#
# usage: bench/window_feel.sh BUILD_FOLDER [RUNS] [IDLE_SECONDS]
#   BUILD_FOLDER  a build with -DZELMOR_BENCH=ON (bash bench/run.sh makes build-bench)
#   RUNS          runs of each program, interleaved (default 7); medians are shown
#   IDLE_SECONDS  how long the first wait is watched (default 5)
# With ZELMOR_WRITE_FIGURES=1 the figures also go into their two tables in
# docs/performance.md, but only when every run measured every program and
# every present ran; otherwise the document is left as it was.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: window_feel.sh BUILD_FOLDER [RUNS] [IDLE_SECONDS]}
runs=${2:-7}
idle=${3:-5}
build=$(cd "$build" && pwd)
for program in zelmor bench/xcb_shm_window bench/bare_sdl_window bench/typical_sdl_window bench/feel_probe \
  bench/present_bench; do
  [ -x "$build/$program" ] || { echo "window_feel.sh: $build/$program is missing; configure with -DZELMOR_BENCH=ON and build" >&2; exit 2; }
done
. "$here/tests/support/x_server.sh"
work=$(mktemp -d -t zelmor-feel-XXXXXX)
trap 'stop_x_server; rm -rf "$work"' EXIT
cp "$build/zelpic.bgi" "$work/"
probe=$build/bench/feel_probe

# The white root shows through a window until its program paints it.
start_x_server -wr

# The keys each program is measured with, and the pixel each changes. The
# game: F1 on the title goes to the instructions (a pixel of the title's
# letters turns black), then b answers question 1 and "CORRECT" shows (a
# pixel of its C). The others repaint their whole window on any key.
# Each is first watched waiting, before its keys.
game_keys=(--key F1 317 162 --key b 310 445)
other_keys=(--key space 320 240)

# Whether every measurement of the run was taken, for the tables.
whole=yes
load=$(cut -d' ' -f1 /proc/loadavg)
# measure TITLE FILE WHAT KEYS... -- PROGRAM: one run of the probe.
measure() {
  local title=$1 file=$2 what=$3
  shift 3
  (cd "$work" && "$probe" "$title" "$@") >>"$work/$file" ||
    { echo "run $run: $what was not measured" >&2; whole=no; }
}
for run in $(seq "$runs"); do
  measure 'Zelmor Map' game.txt "the game" "${game_keys[@]}" --idle "$idle" -- "$build/zelmor"
  measure 'XCB MIT-SHM window' machine.txt "the xcb window" "${other_keys[@]}" --idle "$idle" \
    -- "$build/bench/xcb_shm_window"
  measure 'Bare SDL2 window' library.txt "the bare SDL2 window" "${other_keys[@]}" --idle "$idle" \
    -- "$build/bench/bare_sdl_window"
  measure 'Typical SDL2 window' typical.txt "the typical SDL2 window" "${other_keys[@]}" --idle "$idle" \
    -- "$build/bench/typical_sdl_window"
done

# The medians, printed, and the two tables for the document.
python3 "$here/bench/doc_tables.py" windows "$runs" "$idle" "$load" "$work/game.txt" "$work/machine.txt" \
  "$work/library.txt" "$work/typical.txt" "$work/feel.md" || whole=no
stop_x_server

# The present, in a window at x1 (1024 x 768 desktop), at x2 (1920 x 1080)
# and in full screen at 1366 x 768 (the 1024 x 768 picture, sharp scaled).
# Each present's figures are kept in NAME.json for the tables.
present() {
  local what=$1 name=$2 size=$3; shift 3
  x_screen=$size start_x_server
  echo
  echo "== present, $what"
  "$build/bench/present_bench" "$@" "--benchmark_out=$work/$name.json" --benchmark_out_format=json 2>&1 |
    grep -E '^(window|BM_|Benchmark|-)'
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "the present at $what was not measured" >&2; whole=no; }
  stop_x_server
}
present "window at x1" present-x1 1024x768x24
present "window at x2" present-x2 1920x1080x24
present "full screen at 1366 x 768" present-full 1366x768x24 --full-screen

if [ "${ZELMOR_WRITE_FIGURES:-}" = 1 ]; then
  if [ "$whole" = yes ] &&
    python3 "$here/bench/doc_tables.py" presents "$work/present-x1.json" "$work/present-x2.json" \
      "$work/present-full.json" "$work/presents.md"; then
    python3 "$here/bench/doc_tables.py" put "$here/docs/performance.md" \
      "bench/window_feel.sh writes this table: the windows=$work/feel.md" \
      "bench/window_feel.sh writes this table: the presents=$work/presents.md" || exit 1
  else
    echo "window_feel.sh: the run was not whole; docs/performance.md is left as it was" >&2
    exit 1
  fi
fi
