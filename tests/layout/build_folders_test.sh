#!/bin/bash
# The check of the build's own files on a small tree made here, that breaks
# each of its rules once and keeps them elsewhere: it must fail with exactly
# these faults, and no others. A slash between spaces in a comment or in a
# build folder's own CMake file is no fault; a package's folder outside the
# tree is none as -isystem, and a folder of the tree given relatively is
# none either.
# usage: build_folders_test.sh PYTHON3 BUILD_FOLDERS_SCRIPT
set -u
python=${1:?usage: build_folders_test.sh PYTHON3 BUILD_FOLDERS_SCRIPT}
check=${2:?usage: build_folders_test.sh PYTHON3 BUILD_FOLDERS_SCRIPT}
scratch=$(mktemp -d) || { echo "FAIL: no scratch folder"; exit 1; }
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree/src" "$tree/lib" "$tree/build" || { echo "FAIL: cannot make the fixture"; exit 1; }
cat > "$tree/CMakeLists.txt" <<'CMAKE'
# Paths are written whole: ${PROJECT_SOURCE_DIR}/src, never ${A} / src.
add_library(a STATIC a.cpp)
target_include_directories(a PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_include_directories(a PUBLIC ${PROJECT_SOURCE_DIR} / src)
set(words "a / b, #") # c / d
CMAKE
echo 'set(B "${A}" / "${C}")' > "$tree/lib/rules.cmake"
# A build folder's own CMake files are CMake's, not the tree's.
touch "$tree/build/CMakeCache.txt"
echo 'set(X ${A} / b)' > "$tree/build/CMakeLists.txt"
cat > "$tree/build/compile_commands.json" <<JSON
[
  {"directory": "$tree/build", "file": "$tree/a.cpp",
   "command": "c++ -I$tree/src -I/ -I$tree/src/missing -isystem /usr/include -isystem $scratch/no-package -c a.cpp"},
  {"directory": "$tree", "file": "$tree/b.cpp",
   "arguments": ["c++", "-I", "src", "-iquote", "$scratch", "-Ibuild", "-c", "b.cpp"]}
]
JSON
output=$("$python" "$check" "$tree" "$tree/build")
status=$?
expected="FAULT -I/: an include folder outside the tree (a package's folder comes as -isystem)
FAULT -I$tree/src/missing: an include folder that is not there
FAULT -iquote$scratch: an include folder outside the tree (a package's folder comes as -isystem)
FAULT -isystem$scratch/no-package: an include folder that is not there
FAULT CMakeLists.txt:4: a path broken at a slash between spaces: target_include_directories(a PUBLIC \${PROJECT_SOURCE_DIR} / src)
FAULT lib/rules.cmake:1: a path broken at a slash between spaces: set(B \"\${A}\" / \"\${C}\")"
found=$(echo "$output" | grep '^FAULT' | LC_ALL=C sort)
fail=0
if [ "$status" -ne 1 ]; then echo "FAIL: the check ended with $status, not 1"; fail=1; fi
if [ "$found" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
    echo "FAIL: the faults found differ from those the fixture holds"
    diff <(echo "$expected" | LC_ALL=C sort) <(echo "$found")
    fail=1
fi
rm "$tree/build/compile_commands.json"
output=$("$python" "$check" "$tree" "$tree/build")
if [ $? -ne 1 ] || ! echo "$output" | grep -q 'compile_commands.json: cannot be read'; then
    echo "FAIL: a build without compile_commands.json was not refused: $output"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "each rule of the build's files fails on the fixture"
exit "$fail"
