#!/usr/bin/env bash
# What cmake --install puts where: the launcher and the game runnable, the
# picture, a desktop entry that runs the launcher and names an installed
# icon, the icons at the sizes their folders say, and a manual page that
# renders without a warning.
#
# usage: layout_test.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-layout-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install failed: $(cat "$work/install.log")"
  exit 1
}

for program in bin/zelmor libexec/zelmor/zelmor; do
  { [ -f "$prefix/$program" ] && [ -x "$prefix/$program" ]; } || fail "$program is not an installed program"
done
head -n1 "$prefix/bin/zelmor" | grep -qx '#!/bin/sh' || fail "bin/zelmor does not start with #!/bin/sh"
cmp -s "$prefix/share/zelmor/zelpic.bgi" "$build/zelpic.bgi" || fail "share/zelmor/zelpic.bgi is not the picture the build drew"

# The desktop entry: one [Desktop Entry] group whose keys are the ones a
# menu needs; Exec names the installed launcher, Icon an installed icon.
desktop=$prefix/share/applications/zelmor.desktop
if [ ! -f "$desktop" ]; then
  fail "share/applications/zelmor.desktop is not installed"
else
  value() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with [Desktop Entry]"
  [ "$(value Type)" = Application ] || fail "desktop entry: Type is '$(value Type)'"
  [ -n "$(value Name)" ] || fail "desktop entry: no Name"
  [ "$(value Terminal)" = false ] || fail "desktop entry: Terminal is '$(value Terminal)'"
  [ "$(value Categories)" = "Game;Education;" ] || fail "desktop entry: Categories is '$(value Categories)'"
  exec_program=$(value Exec)
  [ -x "$prefix/bin/$exec_program" ] || fail "desktop entry: Exec=$exec_program is not an installed program in bin/"
  icon=$(value Icon)
  [ -n "$icon" ] || fail "desktop entry: no Icon"
  stray=$(grep -vE '^(\[Desktop Entry\]|[A-Za-z]+=.*|#.*|)$' "$desktop")
  [ -z "$stray" ] || fail "desktop entry: lines that are no keys: $stray"
fi

# Each icon is a PNG of the size its folder names.
for size in 48 256; do
  file=$prefix/share/icons/hicolor/${size}x${size}/apps/${icon:-zelmor}.png
  if [ ! -f "$file" ]; then
    fail "no ${size}x${size} icon ${icon:-zelmor}.png"
  else
    got=$(identify -format '%m %wx%h' "$file" 2>&1)
    [ "$got" = "PNG ${size}x${size}" ] || fail "the ${size}x${size} icon is '$got'"
  fi
done

# The manual page, section 6, renders with no warning.
page=$prefix/share/man/man6/zelmor.6
if [ ! -f "$page" ]; then
  fail "share/man/man6/zelmor.6 is not installed"
elif command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
  head -n1 "$page" | grep -q '^\.TH ZELMOR 6 ' || fail "the manual page is not titled ZELMOR in section 6"
fi

[ "$failures" -eq 0 ] || exit 1
echo "layout test passed"
