#!/bin/bash
# The include check on rules_fixture/, a small tree that breaks each rule of
# the rooms and keeps them elsewhere (flow includes the drawing layer, the
# seam and quiz, png/ the output files, which are allowed): it must fail
# with exactly these broken rules, and no others. quiz/ask reaches a backend
# in angle brackets, the drawing layer a system header in quotes;
# platform/audio is a room no rule names; the plain files reach the seam.
# usage: rules_test.sh INCLUDE_LAYERS_SCRIPT
set -u
here=$(cd "$(dirname "$0")" && pwd)
output=$(bash "${1:?usage: rules_test.sh INCLUDE_LAYERS_SCRIPT}" "$here/rules_fixture")
status=$?
expected="RULE PNG files include no backend and no game folder: platform/png/image -> quiz/score
RULE every folder of platform/ is a room the rules know: platform/audio
RULE no backend includes a game folder: platform/headless/run -> quiz/score
RULE no backend includes another backend: platform/sdl/window -> platform/headless/run
RULE no game folder includes a backend or PNG files: flow/game -> platform/png/image
RULE no game folder includes a backend or PNG files: flow/game -> platform/sdl/window
RULE no game folder includes a backend or PNG files: quiz/ask -> platform/sdl/window
RULE output files include no backend, PNG files or game folder: platform/output/file -> platform/headless/run
RULE plain files include nothing else of the tree: platform/regular_file -> platform/platform
RULE the drawing layer includes nothing outside itself: platform/graphics/draw -> platform/platform
RULE the drawing layer includes only the C++ library's and the compiler's headers: platform/graphics/draw -> \"sys/mman.h\"
RULE the drawing layer includes only the C++ library's and the compiler's headers: platform/graphics/draw -> <unistd.h>
RULE the seam includes no backend, PNG files or game folder: platform/platform -> platform/headless/run"
found=$(echo "$output" | grep '^RULE' | LC_ALL=C sort)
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
