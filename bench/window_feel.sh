#!/usr/bin/env bash
# What a player of the window feels, measured in one interleaved run for the
# game, a bare SDL2 window with SDL's default renderer and a plain Xlib
# window (the floor), under Xvfb, by bench/feel_probe (Xlib and XTEST, to a
# fraction of a millisecond): the time from start to a drawn window, peak
# memory (VmHWM), the time from a key press to the changed screen, and the
# CPU used while the program waits. Then the game window's present beside a
# memset of the rows it changes (bench/present_bench) at x1, at x2 and in
# full screen at 1366 x 768. Reports only; never fails on a figure.
#
# usage: bench/window_feel.sh BUILD_FOLDER [RUNS] [IDLE_SECONDS]
#   BUILD_FOLDER  a build with -DZELMOR_BENCH=ON (bash bench/run.sh makes build-bench)
#   RUNS          runs of each program, interleaved (default 7); medians are shown
#   IDLE_SECONDS  how long the CPU is watched while waiting (default 5)
# With ZELMOR_WRITE_FIGURES=1 the figures also go into their two tables in
# docs/performance.md (bench/doc_tables.py, which needs python3), but only
# when every run measured every program and every present ran; otherwise the
# document is left as it was.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: window_feel.sh BUILD_FOLDER [RUNS] [IDLE_SECONDS]}
runs=${2:-7}
idle=${3:-5}
build=$(cd "$build" && pwd)
for program in zelmor bench/bare_sdl_window bench/plain_xlib_window bench/feel_probe bench/present_bench; do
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
game_keys=(--key F1 317 162 --key b 310 445)
other_keys=(--key space 320 240)

# Whether every measurement of the run was taken, for the tables.
whole=yes
for run in $(seq "$runs"); do
  (cd "$work" && "$probe" 'Zelmor Map' "${game_keys[@]}" --idle "$idle" -- "$build/zelmor") >>"$work/game.txt" ||
    { echo "run $run: the game was not measured" >&2; whole=no; }
  (cd "$work" && "$probe" 'Bare SDL2 window' "${other_keys[@]}" --idle "$idle" -- "$build/bench/bare_sdl_window") \
    >>"$work/sdl.txt" || { echo "run $run: the bare SDL2 window was not measured" >&2; whole=no; }
  (cd "$work" && "$probe" 'Plain Xlib window' "${other_keys[@]}" --idle "$idle" -- "$build/bench/plain_xlib_window") \
    >>"$work/xlib.txt" || { echo "run $run: the plain Xlib window was not measured" >&2; whole=no; }
done

# median FILE FIELD [NTH]: the median of the NTH value named FIELD over the runs.
median() {
  awk -v f="$2" -v n="${3:-1}" '{ k = 0; for (i = 1; i < NF; i++) if ($i == f && ++k == n) print $(i + 1) }' "$1" |
    sort -g | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print "-" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "-") printf "x%.1f", a / b; else print "-" }'; }
# cell VALUE UNIT [FLOOR]: a cell of the document's table, "27.6 ms (×4.3)".
cell() {
  awk -v a="$1" -v unit="$2" -v b="${3:-}" 'BEGIN {
    if (a == "-") { print "–"; exit }
    printf "%.3g %s", a, unit
    if (b != "" && b > 0) { r = a / b; printf (r < 10 ? " (×%.1f)" : " (×%.0f)"), r }
    print "" }'
}

x_drawn=$(median "$work/xlib.txt" drawn_ms)
x_peak=$(median "$work/xlib.txt" peak_kb)
x_key=$(median "$work/xlib.txt" key_ms)
echo "Medians of $runs interleaved runs under Xvfb; ratios to the plain Xlib window."
printf '%-36s %16s %16s %18s %18s %9s\n' "" "to drawn window" "peak memory" "key to screen" "answer to CORRECT" "idle CPU"
row() {
  local name=$1 file=$2 drawn peak key answer cpu
  drawn=$(median "$file" drawn_ms)
  peak=$(median "$file" peak_kb)
  key=$(median "$file" key_ms 1)
  answer=$(median "$file" key_ms 2)
  cpu=$(median "$file" cpu_pct)
  printf '%-36s %8s ms %5s %8s MB %5s %9s ms %6s %11s ms %5s %7s %%\n' "$name" \
    "$drawn" "$(ratio "$drawn" "$x_drawn")" \
    "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" "$(ratio "$peak" "$x_peak")" \
    "$key" "$(ratio "$key" "$x_key")" "$answer" "$(ratio "$answer" "$x_key")" "$cpu"
  # The same row for the document; the floor's own row without ratios.
  local floor_drawn=$x_drawn floor_peak=$x_peak floor_key=$x_key
  [ "$file" = "$work/xlib.txt" ] && floor_drawn="" floor_peak="" floor_key=""
  printf '| %s | %s | %s | %s | %s | %s %% |\n' "$3" "$(cell "$drawn" ms "$floor_drawn")" \
    "$(cell "$(awk -v k="$peak" 'BEGIN { print (k == "-" ? "-" : k / 1024) }')" MB \
      "$(awk -v k="$floor_peak" 'BEGIN { if (k != "" && k != "-") print k / 1024 }')")" \
    "$(cell "$key" ms "$floor_key")" "$(cell "$answer" ms "$floor_key")" "$cpu" >>"$work/feel.md"
}
{
  echo "Medians of $runs interleaved runs under Xvfb, measured $(date -u +%F), each with its ratio to the plain"
  echo "Xlib window's; the CPU over $idle seconds of waiting."
  echo
  echo '| | To a drawn window | Peak memory | Key to screen | Answer to "CORRECT" | CPU while waiting |'
  echo '|---|---|---|---|---|---|'
} >"$work/feel.md"
row "zelmor (window surface)" "$work/game.txt" "\`zelmor\` (the window's own surface)"
row "bare SDL2 window, default renderer" "$work/sdl.txt" 'bare SDL2 window, default renderer'
row "plain Xlib window (the floor)" "$work/xlib.txt" 'plain Xlib window (the floor)'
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
