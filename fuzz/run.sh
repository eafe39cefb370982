#!/usr/bin/env bash
# Builds the picture fuzz target with clang in its own build folder and
# runs it for a while, starting from the seed pictures in fuzz/corpus.
#   bash fuzz/run.sh BUILD_DIR [SECONDS]     (SECONDS: 60 when not given)
# New inputs it finds are kept in BUILD_DIR/fuzz-corpus, never in fuzz/corpus;
# a crash is written to BUILD_DIR as crash-<hash>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash fuzz/run.sh BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELMOR_FUZZ=ON -DZELMOR_TESTS=OFF -DZELMOR_WITH_SDL=OFF
cmake --build "$build" --target picture_fuzz
mkdir -p "$build/fuzz-corpus"
cd "$build"
exec ./picture_fuzz -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
  fuzz-corpus "$here/corpus"
