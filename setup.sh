#!/usr/bin/env bash
# The two set-up commands of the README, on a fresh Debian 12 machine:
#   bash setup.sh play   installs what the game needs, builds it and starts it
#   bash setup.sh test   installs what the tests need, builds and runs every test
# Run as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
case "$what" in
  play|test) ;;
  *) echo "usage: bash setup.sh play|test" >&2; exit 2 ;;
esac

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

game_packages="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev"
test_packages="$game_packages googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils clang libclang-rt-14-dev"

install() {
  local missing=""
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
  if [ -n "$missing" ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

if [ "$what" = play ]; then
  # shellcheck disable=SC2086
  install $game_packages
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMOR_TESTS=OFF
  cmake --build build -j "$jobs"
  cd build && exec ./zelmor
fi

# shellcheck disable=SC2086
install $test_packages
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMOR_TESTS=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"
