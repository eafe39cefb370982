#!/usr/bin/env bash
# What a player of the window feels, measured the same way for the game
# and for a bare SDL2 window with SDL's default renderer, under Xvfb:
# time from start to a visible window, peak memory (VmHWM) and the CPU
# used over 10 seconds while the first prompt waits.
#
# usage: bench/window_feel.sh BUILD_FOLDER [RUNS]
set -u
build=${1:?usage: window_feel.sh BUILD_FOLDER [RUNS]}
runs=${2:-5}
build=$(cd "$build" && pwd)
for program in "$build/zelmor" "$build/bench/bare_sdl_window"; do
  [ -x "$program" ] || { echo "window_feel.sh: $program is missing; configure with -DZELMOR_BENCH=ON and build" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-feel-XXXXXX")
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
cp "$build/zelpic.bgi" "$work/" 2>/dev/null

ticks=$(getconf CLK_TCK)

# measure NAME TITLE COMMAND...: prints one line of medians.
measure() {
  local name=$1 title=$2; shift 2
  local starts=() peaks=() cpus=()
  for _ in $(seq "$runs"); do
    local t0 t1 pid
    t0=$(date +%s%N)
    (cd "$work" && exec "$@") >/dev/null 2>&1 &
    pid=$!
    local waited=0
    until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
      sleep 0.002
      waited=$((waited + 1))
      if [ "$waited" -gt 3000 ]; then echo "$name: no window within seconds; run skipped" >&2; kill "$pid"; continue 2; fi
    done
    t1=$(date +%s%N)
    starts+=($(( (t1 - t0) / 1000000 )))
    sleep 1
    local before after
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 10
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    cpus+=("$(awk -v d=$((after - before)) -v t="$ticks" 'BEGIN {printf "%.2f", 100 * d / t / 10}')")
    peaks+=($(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status"))
    kill "$pid"; wait "$pid" 2>/dev/null
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
  printf '%-34s %8s ms %8s MB %8s %%\n' "$name" "$(median "${starts[@]}")" "$(median "${peaks[@]}")" "$(median "${cpus[@]}")"
}

printf '%-34s %11s %11s %10s\n' "" "to window" "peak memory" "idle CPU"
measure "zelmor (window surface)" '^Zelmor Map$' "$build/zelmor"
measure "bare SDL2 window, default renderer" '^Bare SDL2 window$' "$build/bench/bare_sdl_window"
