#!/usr/bin/env bash
# The desktop entry's Exec runs the launcher: by its name while
# ZELMOR_COMMAND is empty, else by that command (the package's
# /usr/games/zelmor, as /usr/games is not on every session's search path),
# quoted as the entry's Exec key asks where the command holds a character
# that key reserves, and passed by desktop-file-validate. Each case
# configures a scratch build.
#
# usage: desktop_entry_test.sh CMAKE GENERATOR SOURCE_DIR
set -u
cmake=$1 generator=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-desktop-entry-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v desktop-file-validate >/dev/null || { echo "FAIL: desktop-file-validate is not installed"; exit 1; }

# ZELMOR_COMMAND|the Exec value it gives (the full screen action's adds " --fullscreen")
cases=0
while IFS='|' read -r command exec; do
  cases=$((cases + 1))
  build=$work/$cases entry=$work/$cases/packaging/org.zelmormap.Zelmor.desktop
  if ! "$cmake" -S "$source" -B "$build" -G "$generator" -DZELMOR_TESTS=OFF "-DZELMOR_COMMAND=$command" \
    >"$build.log" 2>&1; then
    fail "'$command': configure failed: $(tail -n 5 "$build.log")"
    continue
  fi
  got=$(grep '^Exec=' "$entry")
  want="Exec=$exec
Exec=$exec --fullscreen"
  # The entry stands under two main categories on purpose, Game and
  # Education, as tests/install/check_layout.sh says: only that hint is let by.
  said=$(desktop-file-validate "$entry" 2>&1 | grep -vF 'contains more than one main category; application might appear more than once in the application menu')
  if [ "$got" != "$want" ]; then
    fail "'$command': the entry says
$got
not
$want"
  elif [ -n "$said" ]; then
    fail "'$command': desktop-file-validate: $said"
  else
    echo "ok: '$command' runs as Exec=$exec"
  fi
done <<'CASES'
|zelmor
/usr/games/zelmor|/usr/games/zelmor
/opt/zelmor map/bin/zelmor|"/opt/zelmor map/bin/zelmor"
/opt/ann's games/zelmor|"/opt/ann's games/zelmor"
/opt/$HOME`id`/zelmor|"/opt/\\$HOME\\`id\\`/zelmor"
/opt/100%/zelmor|/opt/100%%/zelmor
/opt/a;b&c/zelmor|"/opt/a;b&c/zelmor"
CASES

[ "$failures" -eq 0 ] || exit 1
echo "desktop entry test passed"
