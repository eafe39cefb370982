#!/bin/bash
# The include check on rules_fixture/, a small tree that breaks each rule of
# the rooms once and keeps them elsewhere (flow includes the drawing layer,
# the seam and quiz, which are allowed): it must fail with exactly these
# broken rules, and no others.
# usage: rules_test.sh INCLUDE_LAYERS_SCRIPT
set -u
here=$(cd "$(dirname "$0")" && pwd)
output=$(bash "${1:?usage: rules_test.sh INCLUDE_LAYERS_SCRIPT}" "$here/rules_fixture")
status=$?
expected="RULE no backend includes a game folder: platform/headless/run -> quiz/score
RULE no game folder includes a backend or PNG files: flow/game -> platform/png/image
RULE no game folder includes a backend or PNG files: flow/game -> platform/sdl/window
RULE the drawing layer includes nothing outside itself: platform/graphics/draw -> platform/platform
RULE the drawing layer includes only the C++ library's and the compiler's headers: platform/graphics/draw -> <unistd.h>
RULE the seam includes no backend, PNG files or game folder: platform/platform -> platform/headless/run"
found=$(echo "$output" | grep '^RULE' | sort)
fail=0
if [ "$status" -ne 1 ]; then echo "FAIL: the check ended with $status, not 1"; fail=1; fi
if [ "$found" != "$expected" ]; then
    echo "FAIL: the broken rules found differ from those the fixture breaks"
    diff <(echo "$expected") <(echo "$found")
    fail=1
fi
if ! echo "$output" | grep -q '^no cycle'; then echo "FAIL: the fixture has no cycle, yet none was said"; fail=1; fi
[ "$fail" -eq 0 ] && echo "each rule of the rooms fails on the fixture"
exit "$fail"
