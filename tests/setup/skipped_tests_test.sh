#!/usr/bin/env bash
# tests/support/skipped_tests.sh, which setup.sh's summary takes the skipped
# tests from: on the logs of a real CTest run of a small project whose tests
# skip as GoogleTest's do (its message after "FILE:LINE: Skipped"), by
# return code (with a script's "SKIP: REASON" and without) and by being
# disabled, with names that hold slashes, the parameterised tests'
# "  # GetParam() = VALUE" (left out), a skip inside a SCOPED_TRACE (its
# trace left out of the reason), a passing test whose output looks like a
# skip, and the tests of a suite whose SetUpTestSuite failed, which
# GoogleTest skips without a word; the status says whether any skip went
# without a reason; on node --test's TAP output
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

# expect WHAT STATUS WANT COMMAND...: the command must end with STATUS and
# its output be WANT exactly.
expect() {
  local what=$1 status=$2 want=$3 got ended=0
  shift 3
  got=$("$@" 2>&1) || ended=$?
  if [ "$got" = "$want" ] && [ "$ended" = "$status" ]; then
    echo "ok: $what"
  else
    fail "$what: got status $ended and
$got
not status $status and
$want"
  fi
}

# A test that skips as a GoogleTest test does, with the message lines given.
mkdir "$work/project"
cat >"$work/project/gtest_skip.sh" <<'SKIP'
echo "[ RUN      ] $TEST"
echo "/src/tests/some_tests.cpp:306: Skipped"
for line; do
  case $line in
    trace:*) echo "Google Test trace:"; echo "/src/tests/some_tests.cpp:300: ${line#trace:}" ;;
    *) echo "$line" ;;
  esac
done
echo
echo "[  SKIPPED ] $TEST (0 ms)"
SKIP
# What GoogleTest prints for a test whose suite's SetUpTestSuite failed.
cat >"$work/project/suite_failed.sh" <<'FAILED'
echo "/src/tests/tools/some_tests.cpp:132: Failure"
echo "Expected equality of these values:"
echo "  ftruncate(sparse, 2LL << 30)"
echo "    Which is: -1"
echo "[ RUN      ] $TEST"
echo "[  SKIPPED ] $TEST (0 ms)"
FAILED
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
gtest_skip(In.A.Trace "this system refuses ptrace" "trace:zelpic frompng, TERM")
gtest_skip(Without.A.Word)
add_test(NAME Suite.Unmade COMMAND env TEST=Suite.Unmade sh ${CMAKE_SOURCE_DIR}/suite_failed.sh)
set_tests_properties(Suite.Unmade PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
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
  expect "a CTest run's skips, each with its reason, grouped; some without one" 1 \
"root reads every file (1): Loader.AnUnreadableFile
the sanitizers' shadow memory does not fit an address-space limit (2): Tools/UnderALimit.Answer/DevZero, Tools/UnderALimit.Answer/AFifo
no X server here (DISPLAY is not set) (1): Two.Lines
this system refuses ptrace (1): In.A.Trace
no reason given (3): Without.A.Word, Suite.Unmade, by_return_code
valgrind is not installed: Debian has none for riscv64 (1): script_says_why
disabled (1): turned_off" \
    bash "$script" ctest "$work/console.log" "$work/build/Testing/Temporary/LastTest.log"
  expect "without CTest's own log, the names alone" 1 \
"no reason given (9): Loader.AnUnreadableFile, Tools/UnderALimit.Answer/DevZero, Tools/UnderALimit.Answer/AFifo, Two.Lines, In.A.Trace, Without.A.Word, Suite.Unmade, by_return_code, script_says_why
disabled (1): turned_off" \
    bash "$script" ctest "$work/console.log" "$work/no-such.log"
  "$ctest" --test-dir "$work/build" -R '^Plain' >"$work/plain.log" 2>&1
  expect "a CTest run that skipped nothing" 0 "none" \
    bash "$script" ctest "$work/plain.log" "$work/build/Testing/Temporary/LastTest.log"
  "$ctest" --test-dir "$work/build" -R '^(Plain|Loader|Tools|turned_off)' >"$work/reasons.log" 2>&1
  expect "a CTest run whose every skip gives its reason" 0 \
"root reads every file (1): Loader.AnUnreadableFile
the sanitizers' shadow memory does not fit an address-space limit (2): Tools/UnderALimit.Answer/DevZero, Tools/UnderALimit.Answer/AFifo
disabled (1): turned_off" \
    bash "$script" ctest "$work/reasons.log" "$work/build/Testing/Temporary/LastTest.log"
else
  fail "the small project did not configure: $(cat "$work/configure.log")"
fi
echo "build failed" >"$work/failed.log"
expect "a CTest log of a build that failed" 0 "no tests ran" bash "$script" ctest "$work/failed.log" /dev/null

expect "node --test's skips, subtests under their parents; one without a reason" 1 \
"nginx is not installed (2): the site through nginx, a group > its headers
no reason given (1): a bare skip
no chromium sandbox here (1): the app > offline > after a reload" \
  bash "$script" tap "$here/node_test.tap"
grep -v '# SKIP' "$here/node_test.tap" >"$work/none.tap"
expect "a TAP log that skipped nothing" 0 "none" bash "$script" tap "$work/none.tap"
expect "a TAP log of a build that failed" 0 "no tests ran" bash "$script" tap "$work/failed.log"
expect "wrong usage" 2 "usage: skipped_tests.sh ctest CONSOLE_LOG LAST_TEST_LOG | tap LOG" bash "$script" tap

[ "$failures" -eq 0 ] || exit 1
echo "skipped tests test passed"
