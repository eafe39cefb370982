#!/bin/bash
# The check of the papers' paths on a small tree made here, whose README
# names each kind of path once as it should and once wrongly: it must fail
# with exactly these faults, and no others. A path inside another path
# (/usr/share/...), a build folder's and a sentence's full stop after a
# path are no faults.
# usage: doc_paths_test.sh PYTHON3 DOC_PATHS_SCRIPT
set -u
python=${1:?usage: doc_paths_test.sh PYTHON3 DOC_PATHS_SCRIPT}
check=${2:?usage: doc_paths_test.sh PYTHON3 DOC_PATHS_SCRIPT}
scratch=$(mktemp -d) || { echo "FAIL: no scratch folder"; exit 1; }
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree/src/game" "$tree/docs" "$tree/build-dev" || { echo "FAIL: cannot make the fixture"; exit 1; }
touch "$tree/src/game/main.cpp" "$tree/setup.sh"
printf '# Guide\n\n## For teachers\n' > "$tree/docs/guide.md"
cat > "$tree/README.md" <<'DOC'
# The game

## Play it

Run `bash setup.sh play`; the code is in `src/game/main.cpp`, and src/game/ holds it.
Not there: `src/game/gone.cpp`, and src/*/none.hpp matches nothing; src/*/main.cpp does.
Installed as /usr/share/src/zelmor, built into `build-dev/zelmor` and build-dev/src/x.
See [the guide](docs/guide.md#for-teachers), [no heading](docs/guide.md#for-pupils),
[here](#play-it), [nowhere](#test-it), [gone](docs/gone.md) and [a site](https://example.org/src/x).

```sh
# In a code block: src/game/main.cpp, and src/missing/.
```
DOC
cat > "$tree/docs/guide.md" <<'DOC'
# Guide

## For teachers

Back to [the README](../README.md#play-it); [wrong](../README.md#install).
DOC
cat > "$scratch/expected" <<'OUT'
README.md: names src/game/gone.cpp, which is not in the tree
README.md: names src/*/none.hpp, which matches nothing in the tree
README.md: names src/missing/, which is not in the tree
README.md: links to docs/guide.md#for-pupils, a heading its file does not have
README.md: links to #test-it, a heading its file does not have
README.md: links to docs/gone.md, which is not there
docs/guide.md: links to ../README.md#install, a heading its file does not have
OUT
status=0
"$python" "$check" "$tree" README.md docs/guide.md >"$scratch/out" 2>&1
found=$?
if [ "$found" -ne 1 ]; then
  echo "FAIL: the check ended with $found on the faulty tree, not 1"
  status=1
fi
if ! diff -u "$scratch/expected" "$scratch/out"; then
  echo "FAIL: the faults found are not the fixture's"
  status=1
fi
# The same tree with its faults mended passes.
sed -i 's/`src\/game\/gone.cpp`, and src\/\*\/none.hpp matches nothing;//; s/#for-pupils/#for-teachers/; s/#test-it/#the-game/; s/docs\/gone.md/docs\/guide.md/; s/src\/missing\///' "$tree/README.md"
sed -i 's/#install/#the-game/' "$tree/docs/guide.md"
if ! "$python" "$check" "$tree" README.md docs/guide.md >"$scratch/out" 2>&1; then
  echo "FAIL: the mended tree is refused:"
  cat "$scratch/out"
  status=1
fi
"$python" "$check" "$tree" README.md missing.md >"$scratch/out" 2>&1
found=$?
[ "$found" -eq 2 ] || { echo "FAIL: a document that cannot be read ended with $found, not 2"; status=1; }
[ "$status" -eq 0 ] && echo "ok: the check finds every fault of the fixture and passes it mended"
exit "$status"
