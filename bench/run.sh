#!/usr/bin/env bash
# Builds the benchmarks in a Release build folder and runs them once:
#   bash bench/run.sh [BUILD_DIR] [-- BENCHMARK_OPTIONS...]
# BUILD_DIR is build-bench at the top of the project when not given; options
# after "--" go to the benchmark program (e.g. --benchmark_filter=putimage).
# Each figure comes with its floor (floor_us) and the ratio to it (x_floor);
# see bench/game_bench.cpp. The window's start-up, memory and idle CPU are
# measured apart, under Xvfb: bash bench/window_feel.sh BUILD_DIR (with the
# window's presents).
# They need Google Benchmark and, for the window probe, libX11 and XTEST
# (setup.sh's bench_packages install them). Benchmarks report; they never
# fail on a timing. (The warning that the
# library "was built as DEBUG" is about Debian's build of Google Benchmark
# itself, not about the code measured, which is built as Release here.)
# With ZELMOR_WRITE_FIGURES=1 (and no BENCHMARK_OPTIONS) the figures also
# go into their two tables in docs/performance.md, once both programs ran
# whole (bench/doc_tables.py, which needs python3); without it, or when a
# program fails, the document is left as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-bench
if [ $# -gt 0 ] && [ "$1" != -- ]; then build=$1; shift; fi
if [ $# -gt 0 ]; then
  [ "$1" = -- ] || { echo "usage: bash bench/run.sh [BUILD_DIR] [-- BENCHMARK_OPTIONS...]" >&2; exit 2; }
  shift
fi
write=no game_out=() scaler_out=()
if [ "${ZELMOR_WRITE_FIGURES:-}" = 1 ]; then
  [ $# -eq 0 ] || { echo "bench/run.sh: the tables are written from a whole run, without BENCHMARK_OPTIONS" >&2; exit 2; }
  write=yes
  work=$(mktemp -d -t zelmor-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
  game_out=("--benchmark_out=$work/game.json" --benchmark_out_format=json)
  scaler_out=("--benchmark_out=$work/scaler.json" --benchmark_out_format=json)
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMOR_BENCH=ON -DZELMOR_TESTS=OFF >/dev/null
cmake --build "$build"
# The benchmark library writes the machine's description to standard error;
# keep it beside the table.
"$build/bench/game_bench" "$@" "${game_out[@]}" 2>&1
"$build/bench/scaler_bench" "$@" "${scaler_out[@]}" 2>&1
"$build/bench/zelmap_bench" "$@" 2>&1

if [ "$write" = yes ]; then
  python3 "$here/bench/doc_tables.py" benchmarks "$work/game.json" "$work/scaler.json" "$work"
  python3 "$here/bench/doc_tables.py" put "$here/docs/performance.md" \
    "bench/run.sh writes this table: the game=$work/game.md" \
    "bench/run.sh writes this table: the conversion=$work/conversion.md"
fi
