#!/usr/bin/env bash
# tests/support/skipped_tests.sh, which setup.sh's summary takes the skipped
# tests from: on the logs of a real CTest run of a small project whose tests
# skip as GoogleTest's do (its message after "FILE:LINE: Skipped"), by
# return code (with a script's "SKIP: REASON" and without) and by being
# disabled, with names that hold slashes, the
# parameterised tests' "  # GetParam() = VALUE" (left out), and a passing
# test whose output looks like a skip; on node --test's TAP output
# with skipped tests and subtests (node_test.tap); and on logs of runs
# that ran nothing or skipped nothing.
#
# usage: skipped_tests_test.sh CMAKE CTEST
set -u
cmake=$1 ctest=$2
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../support/skipped_tests.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-skipped-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect WHAT WANT COMMAND...: the command's output must be WANT exactly.
expect() {
  local what=$1 want=$2 got
  shift 2
  got=$("$@" 2>&1)
  if [ "$got" = "$want" ]; then
    echo "ok: $what"
  else
    fail "$what: got
$got
not
$want"
  fi
}

# A test that skips as a GoogleTest test does, with the message lines given.
mkdir "$work/project"
cat >"$work/project/gtest_skip.sh" <<'SKIP'
echo "[ RUN      ] $TEST"
echo "/src/tests/some_tests.cpp:306: Skipped"
for line; do echo "$line"; done
echo
echo "[  SKIPPED ] $TEST (0 ms)"
SKIP
cat >"$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
function(gtest_skip name)
  add_test(NAME ${name} COMMAND env TEST=${name} sh ${CMAKE_SOURCE_DIR}/gtest_skip.sh ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
add_test(NAME Plain.Passes COMMAND true)
gtest_skip(Loader.AnUnreadableFile "root reads every file")
gtest_skip("Tools/UnderALimit.Answer/DevZero  # GetParam() = DevZero" "the sanitizers' shadow memory does not fit an address-space limit")
gtest_skip("Tools/UnderALimit.Answer/AFifo  # GetParam() = AFifo" "the sanitizers' shadow memory does not fit an address-space limit")
gtest_skip(Two.Lines "no X server here" "(DISPLAY is not set)")
gtest_skip(Without.A.Word)
add_test(NAME by_return_code COMMAND sh -c "exit 77")
set_tests_properties(by_return_code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME script_says_why COMMAND sh -c "echo checking; echo 'SKIP: valgrind is not installed: Debian has none for riscv64'; exit 77")
set_tests_properties(script_says_why PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME turned_off COMMAND true)
set_tests_properties(turned_off PROPERTIES DISABLED TRUE)
add_test(NAME Says.Skipped.But.Runs COMMAND sh -c "echo 'notes.cpp:1: Skipped'; echo 'not a reason'")
PROJECT
if "$cmake" -S "$work/project" -B "$work/build" >"$work/configure.log" 2>&1; then
  "$ctest" --test-dir "$work/build" --output-on-failure -j 4 >"$work/console.log" 2>&1
  expect "a CTest run's skips, each with its reason, grouped" \
"root reads every file (1): Loader.AnUnreadableFile
the sanitizers' shadow memory does not fit an address-space limit (2): Tools/UnderALimit.Answer/DevZero, Tools/UnderALimit.Answer/AFifo
no X server here (DISPLAY is not set) (1): Two.Lines
no reason given (2): Without.A.Word, by_return_code
valgrind is not installed: Debian has none for riscv64 (1): script_says_why
disabled (1): turned_off" \
    bash "$script" ctest "$work/console.log" "$work/build/Testing/Temporary/LastTest.log"
  expect "without CTest's own log, the names alone" \
"no reason given (7): Loader.AnUnreadableFile, Tools/UnderALimit.Answer/DevZero, Tools/UnderALimit.Answer/AFifo, Two.Lines, Without.A.Word, by_return_code, script_says_why
disabled (1): turned_off" \
    bash "$script" ctest "$work/console.log" "$work/no-such.log"
  "$ctest" --test-dir "$work/build" -R '^Plain' >"$work/plain.log" 2>&1
  expect "a CTest run that skipped nothing" "none" \
    bash "$script" ctest "$work/plain.log" "$work/build/Testing/Temporary/LastTest.log"
else
  fail "the small project did not configure: $(cat "$work/configure.log")"
fi
echo "build failed" >"$work/failed.log"
expect "a CTest log of a build that failed" "no tests ran" bash "$script" ctest "$work/failed.log" /dev/null

expect "node --test's skips, subtests under their parents" \
"nginx is not installed (2): the site through nginx, a group > its headers
no reason given (1): a bare skip
no chromium sandbox here (1): the app > offline > after a reload" \
  bash "$script" tap "$here/node_test.tap"
grep -v '# SKIP' "$here/node_test.tap" >"$work/none.tap"
expect "a TAP log that skipped nothing" "none" bash "$script" tap "$work/none.tap"
expect "a TAP log of a build that failed" "no tests ran" bash "$script" tap "$work/failed.log"
expect "wrong usage" "usage: skipped_tests.sh ctest CONSOLE_LOG LAST_TEST_LOG | tap LOG" bash "$script" tap

[ "$failures" -eq 0 ] || exit 1
echo "skipped tests test passed"
