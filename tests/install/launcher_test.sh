#!/usr/bin/env bash
# The installed launcher without a display: installed into a temporary
# prefix and moved elsewhere, it must find and start its own game wherever
# it is started from, however (sh zelmor in its folder, with another
# installation first in the search path, among the ways) and through
# whatever links (the game then ends with 255 for
# want of a display, which shows that it ran), pass its arguments on, and
# it must name what is missing, say how to reinstall and end with 2 when the
# game program or the picture is gone; --help and --version reach the game
# even then.
#
# usage: launcher_test.sh CMAKE BUILD_DIR LAUNCHER_DIR GAME_DIR PICTURE_DIR REINSTALL
set -u
cmake=$1 build=$2 launcher_file=$3/zelmor game_file=$4/zelmor picture_file=$5/zelpic.bgi reinstall=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-launcher-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}
# The tree is moved after installing: nothing may depend on the prefix.
mkdir "$work/moved"
mv "$work/prefix" "$work/moved/tree"
tree=$work/moved/tree
mkdir "$work/links"
ln -s "../moved/tree/$launcher_file" "$work/links/zelmor"   # relative link
ln -s zelmor "$work/links/second"                     # link to a link

# A decoy installation first in the search path, whose game program notes
# that it ran: a launcher started by "sh zelmor" in its own folder must
# start its own game, not the one of the zelmor the search path finds.
cp -a "$tree" "$work/decoy"
# shellcheck disable=SC2016  # the decoy expands its own $0
printf '#!/bin/sh\necho "$0" >>"%s"\n' "$work/decoy-ran" >"$work/decoy/$game_file"
decoy_path=$work/decoy/${launcher_file%/*}

# run FOLDER COMMAND...: runs the launcher with no display from FOLDER;
# sets status and err (its standard error, also in the file $err_file).
runs=0
run() {
  local folder=$1
  shift
  runs=$((runs + 1))
  err_file=$work/run-$runs.err
  (cd "$folder" && DISPLAY='' WAYLAND_DISPLAY='' timeout 20 "$@") >/dev/null 2>"$err_file"
  status=$?
  err=$(cat "$err_file")
}

# Ways to start it: each must reach the game.
while IFS='|' read -r name folder command; do
  # shellcheck disable=SC2086  # the command's words are split on purpose
  run "$folder" $command
  if [ "$status" -ne 255 ] || ! grep -q '^zelmor: cannot start graphics: ' "$err_file"; then
    fail "$name: the game did not run (status $status): $err"
  elif grep -q 'missing' "$err_file"; then
    fail "$name: the launcher reported something missing: $err"
  else
    echo "ok: $name reaches the game"
  fi
done <<CASES
by full path from /|/|$tree/$launcher_file
by relative path from its folder|$tree/${launcher_file%/*}|./zelmor
through sh from its folder, a decoy first in PATH|$tree/${launcher_file%/*}|env PATH=$decoy_path:$PATH sh zelmor
through bash from its folder, a decoy first in PATH|$tree/${launcher_file%/*}|env PATH=$decoy_path:$PATH bash zelmor
through PATH from /|/|env PATH=$tree/${launcher_file%/*}:/usr/bin:/bin zelmor
with --fullscreen|/|$tree/$launcher_file --fullscreen
through a relative link from /|/|$work/links/zelmor
through a link to a link from /tmp|/tmp|$work/links/second
CASES
if [ -e "$work/decoy-ran" ]; then
  fail "the game of the decoy zelmor in the search path was started instead of the launcher's own"
else
  echo "ok: the game of the decoy zelmor in the search path never ran"
fi

# An argument the game does not take reaches it: its usage and status 64.
run / "$tree/$launcher_file" --no-such-option
if [ "$status" -eq 64 ] && grep -q '^usage: zelmor ' "$err_file"; then
  echo "ok: a wrong argument reaches the game: status 64 and its usage"
else
  fail "a wrong argument: status $status, not 64 with the game's usage: $err"
fi

# What is taken away, and the paths the launcher must name.
while IFS='|' read -r name remove expect_named; do
  copy=$work/$name-tree
  cp -a "$tree" "$copy"
  for file in $remove; do rm "$copy/$file"; done
  run / "$copy/$launcher_file"
  if [ "$status" -ne 2 ]; then
    fail "$name: status $status, not 2: $err"
  elif grep -q 'cannot start graphics' "$err_file"; then
    fail "$name: the game was started anyway: $err"
  else
    ok=1
    for file in $expect_named; do
      grep -qF "$copy/$file" "$err_file" || { fail "$name: $copy/$file is not named: $err"; ok=0; }
    done
    for file in $game_file $picture_file; do
      case " $expect_named " in *" $file "*) ;; *)
        ! grep -qF "$copy/$file" "$err_file" || { fail "$name: $file is there but named missing: $err"; ok=0; } ;;
      esac
    done
    grep -qxF "zelmor: reinstall the game ($reinstall) to put it back" "$err_file" ||
      { fail "$name: the reinstall hint is not '$reinstall': $err"; ok=0; }
    [ "$ok" -eq 1 ] && echo "ok: $name: status 2, names $expect_named, says $reinstall"
  fi
  # The game answers --help and --version without its picture.
  for option in --help --version; do
    case " $remove " in *" $game_file "*) continue ;; esac
    out=$(cd / && DISPLAY='' timeout 20 "$copy/$launcher_file" "$option" 2>&1)
    status=$?
    case $option in --help) want='usage: zelmor ' ;; --version) want='zelmor [0-9]' ;; esac
    if [ "$status" -eq 0 ] && printf '%s\n' "$out" | grep -q "^$want"; then
      echo "ok: $name: $option reaches the game"
    else
      fail "$name: $option gave status $status: $out"
    fi
  done
done <<CASES
no-picture|$picture_file|$picture_file
no-game|$game_file|$game_file
neither|$game_file $picture_file|$game_file $picture_file
CASES

[ "$failures" -eq 0 ] || exit 1
echo "launcher test passed"
