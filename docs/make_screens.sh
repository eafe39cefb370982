#!/usr/bin/env bash
# Makes the README's screenshots with zelmor-replay --shots, over the real
# map: question 1 answered right, question 2 wrong, the rest right, then
# the score screen and the replay offer.
#
# usage: bash docs/make_screens.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?usage: make_screens.sh BUILD_FOLDER}" && pwd)
out=$(cd "$(dirname "$0")" && pwd)/screens
shots=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-screens-XXXXXX")
trap 'rm -rf "$shots"' EXIT
mkdir -p "$out"
# b is right for question 1, a wrong for question 2, then the other 19 right.
(cd "$build" && ./zelmor-replay --shots "$shots" 'xxbabaccbbdbdbbcdacddab xn' 2>/dev/null)
# Waits: title, instructions, then a key and a pause per question, score, offer.
cp "$shots/0001-key.png" "$out/title.png"
cp "$shots/0002-key.png" "$out/instructions.png"
cp "$shots/0003-key.png" "$out/question.png"
cp "$shots/0004-pause.png" "$out/correct.png"
cp "$shots/0006-pause.png" "$out/wrong.png"
cp "$shots/0045-key.png" "$out/score.png"
cp "$shots/0046-key.png" "$out/replay-offer.png"
echo "screenshots written to docs/screens/"
