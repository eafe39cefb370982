#!/bin/bash
# An ErrorText that a caller drops is refused by the compiler: the fixture
# error_text_dropped.cpp compiles when its caller looks at the answer and
# fails, naming nodiscard, when it drops it.
# usage: error_text_test.sh CXX SOURCE_DIR
set -u
cxx=${1:?usage: error_text_test.sh CXX SOURCE_DIR}
src=${2:?usage: error_text_test.sh CXX SOURCE_DIR}
fixture=$(dirname "$0")/error_text_dropped.cpp
compile() { "$cxx" -std=c++20 -fsyntax-only -Werror=unused-result -I"$src/src" "$@" "$fixture" 2>&1; }
fail=0
if ! output=$(compile -DANSWER_LOOKED_AT); then
    echo "FAIL: the fixture does not compile where its answer is looked at:"
    echo "$output"
    fail=1
fi
if output=$(compile); then
    echo "FAIL: an ErrorText dropped by its caller compiled without a word"
    fail=1
elif ! echo "$output" | grep -q nodiscard; then
    echo "FAIL: the dropped ErrorText was refused for another reason:"
    echo "$output"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "a dropped ErrorText is refused, one looked at is taken"
exit "$fail"
