#!/usr/bin/env bash
# Names the tests a run skipped, and why, from the logs the run left:
#   skipped_tests.sh ctest CONSOLE_LOG LAST_TEST_LOG
#       CTest's output (its list of the tests that did not run) and its
#       Testing/Temporary/LastTest.log, which holds each test's own output:
#       a GoogleTest skip's message is the text after "FILE:LINE: Skipped",
#       a script's the text after "SKIP: " on a line of its own
#   skipped_tests.sh tap LOG
#       node --test's TAP output: "ok N - NAME # SKIP REASON", a subtest's
#       name after its parents' ("GROUP > NAME")
# Prints one line for each reason, "REASON (COUNT): NAME, NAME...", in the
# order the reasons first come; "none" when no test was skipped, "no tests
# ran" when the log holds no run's end. A test skipped without a word says
# "no reason given"; a test CTest was told not to run, "disabled".
# Ends with 1 when a test was skipped with no reason given (GoogleTest skips
# every test of a suite so when the suite's SetUpTestSuite fails), 2 for
# wrong usage, 0 otherwise.
set -euo pipefail

usage() { echo "usage: skipped_tests.sh ctest CONSOLE_LOG LAST_TEST_LOG | tap LOG" >&2; exit 2; }

# Reads "REASON<TAB>NAME" lines and prints them grouped by reason.
group() {
  awk -F '\t' '
    !($1 in count) { order[++reasons] = $1 }
    { count[$1]++; names[$1] = names[$1] (count[$1] > 1 ? ", " : "") $2 }
    END {
      if (reasons == 0) print "none"
      for (i = 1; i <= reasons; i++) printf "%s (%d): %s\n", order[i], count[order[i]], names[order[i]]
      exit ("no reason given" in count) ? 1 : 0
    }'
}

case ${1:-} in
  ctest)
    [ $# -eq 3 ] || usage
    console=$2 last=$3
    grep -qE '^[0-9]+% tests passed' "$console" || { echo "no tests ran"; exit 0; }
    [ -f "$last" ] || last=/dev/null
    awk '
      # A parameterised GoogleTest test is named "NAME  # GetParam() = VALUE".
      function bare(name) { sub(/  # GetParam\(\) = .*$/, "", name); return name }
      # LastTest.log: each test begins "N/M Test: NAME"; GoogleTest writes
      # "FILE:LINE: Skipped", the message, then "[  SKIPPED ] TEST"; the
      # message ends where the trace of a SCOPED_TRACE, "Google Test trace:",
      # begins. A script that skips says "SKIP: REASON".
      FILENAME == ARGV[1] {
        if (match($0, /^[0-9]+\/[0-9]+ Test: /)) { name = bare(substr($0, RLENGTH + 1)); taking = 0; next }
        if (name != "" && !(name in reason) && /: Skipped$/) { taking = 1; reason[name] = ""; next }
        if (taking && (/^\[  SKIPPED \]/ || /^<end of output>$/ || /^Google Test trace:$/)) { taking = 0; next }
        if (taking && $0 != "") reason[name] = reason[name] (reason[name] == "" ? "" : " ") $0
        if (!taking && name != "" && !(name in reason) && sub(/^SKIP: /, "")) reason[name] = $0
        next
      }
      # The console: "The following tests did not run:", then
      # "<TAB>N - NAME (Skipped)" or "(Disabled)" a line.
      /^The following tests did not run:$/ { listing = 1; next }
      listing && match($0, /^[ \t]*[0-9]+ - /) {
        rest = substr($0, RLENGTH + 1)
        if (match(rest, / \((Skipped|Disabled)\)$/)) {
          test = bare(substr(rest, 1, RSTART - 1))
          why = substr(rest, RSTART + 2, RLENGTH - 3) == "Disabled" ? "disabled" : reason[test]
          printf "%s\t%s\n", why == "" ? "no reason given" : why, test
        }
        next
      }
      listing { listing = 0 }
    ' "$last" "$console" | group
    ;;
  tap)
    [ $# -eq 2 ] || usage
    grep -qE '^# tests [0-9]+' "$2" || { echo "no tests ran"; exit 0; }
    awk '
      # "# Subtest: NAME" opens a test at its indentation, four spaces a
      # level; "ok N - NAME" closes it at the same.
      {
        match($0, /^ */); level = int(RLENGTH / 4); line = substr($0, RLENGTH + 1)
      }
      sub(/^# Subtest: /, "", line) { parent[level] = line; next }
      sub(/^ok [0-9]+ - /, "", line) && match(line, / # SKIP( |$)/) {
        why = substr(line, RSTART + RLENGTH); test = substr(line, 1, RSTART - 1)
        for (i = level - 1; i >= 0; i--) test = parent[i] " > " test
        printf "%s\t%s\n", why == "" ? "no reason given" : why, test
      }
    ' "$2" | group
    ;;
  *) usage ;;
esac
