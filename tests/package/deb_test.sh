#!/usr/bin/env bash
# Checks a built Debian package of the game without installing it on this
# machine: its control fields and Depends, its exact file list, the layout
# of its files (tests/install/check_layout.sh: desktop entry, metainfo,
# icons, manual pages), its programs' hardening (hardening-check, and the
# compile lines in the dbgsym package beside it), the launcher's hint when a
# file is missing, and the game extracted from it played under Xvfb to its
# first question.
# The package is read with dpkg-deb -f and -c and extracted with dpkg -x
# into a scratch folder. The desktop entry must pass desktop-file-validate
# and run the launcher by its path, /usr/games/zelmor; the metainfo must
# pass appstreamcli validate --no-net; the manual pages must give mandoc
# -T lint -W style no note at all, down to a source line over 80 bytes.
# hardening-check must find every protection it knows; stack clash
# protection, which shows in the code only where a function's frame
# outgrows a page, is read from the dbgsym package's compile lines. The
# played window's class must be the desktop entry's StartupWMClass, and the
# game program started without its picture must name /usr/games/zelmor.
#
# usage: deb_test.sh PACKAGE.deb SOURCE_DIR
set -u
deb=$1 source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
version=$(sed -n 's/^project(zelmor_map VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name want; do
  got=$(field "$name")
  [ "$got" = "$want" ] || fail "the package's $name is '$got', not '$want'"
done <<FIELDS
Package|zelmor
Version|$version
Section|games
Maintainer|Zelmor Map developers <developers@zelmor.invalid>
FIELDS
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6 libx11-6; do
  case ", $depends," in *", $library "* | *", $library,"*) ;; *) fail "Depends names no $library: $depends" ;; esac
done
[ -n "$depends" ] && echo "ok: control fields; Depends: $depends"

# Every file and link of the package, and no other.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/ -> .*/, ""); print $NF }' | sed 's|^\./||' | sort >"$work/files"
sort >"$work/expected" <<'FILES'
usr/bin/zelmap
usr/bin/zelpic
usr/games/zelmor
usr/lib/games/zelmor/zelmor
usr/share/applications/org.zelmormap.Zelmor.desktop
usr/share/doc/zelmor/changelog.gz
usr/share/doc/zelmor/copyright
usr/share/doc/zelmor/examples/zelmor_land.map
usr/share/games/zelmor/zelpic.bgi
usr/share/icons/hicolor/256x256/apps/zelmor.png
usr/share/icons/hicolor/48x48/apps/zelmor.png
usr/share/lintian/overrides/zelmor
usr/share/man/man1/zelmap.1.gz
usr/share/man/man1/zelpic.1.gz
usr/share/man/man6/zelmor.6.gz
usr/share/metainfo/org.zelmormap.Zelmor.metainfo.xml
FILES
if diff "$work/expected" "$work/files" >"$work/files.diff"; then
  echo "ok: the package holds the $(wc -l <"$work/files") files of the games layout"
else
  fail "the package's files differ from the layout (- missing, + not expected):
$(sed -n 's/^[<>] /&/p' "$work/files.diff" | sed 's/^</-/; s/^>/+/')"
fi

# Extracted, never installed: the layout, the launcher and the game. The
# desktop entry runs the launcher by its full path: /usr/games is not on
# every session's search path.
dpkg -x "$deb" "$work/root" || { echo "FAIL: dpkg -x failed"; exit 1; }
bash "$source/tests/install/check_layout.sh" "$work/root/usr" /usr games lib/games/zelmor share/games/zelmor "$source" \
  /usr/games/zelmor || failures=$((failures + 1))

# Hardening: hardening-check finds every protection it knows in each
# program. Stack clash protection shows in the code only where a function's
# frame outgrows a page, and where no function's does it is "unknown": the
# compile lines kept in the debug symbols (the dbgsym package beside this
# one) must then name it, as every one must name x86's control-flow
# protection where the program is marked for it. That protection is x86's
# alone: elsewhere hardening-check is told not to look for it.
arch=$(dpkg-deb -f "$deb" Architecture)
case $arch in amd64 | i386 | x32) cf_check=() ;; *) cf_check=(--nocfprotection) ;; esac
dbgsym=$(dirname "$deb")/zelmor-dbgsym_${version}_$arch.deb
: >"$work/producers"
if [ -f "$dbgsym" ] && dpkg -x "$dbgsym" "$work/dbgsym"; then
  while IFS= read -r -d '' file; do
    objcopy --decompress-debug-sections "$file" "$work/plain.debug" &&
      strings -a "$work/plain.debug" | grep '^GNU C' >>"$work/producers"
  done < <(find "$work/dbgsym" -type f -print0)
fi
[ -s "$work/producers" ] || fail "no compile lines in the debug symbols $dbgsym"
# every_compile_line FLAG: each compile line of the debug symbols names FLAG.
every_compile_line() { [ -s "$work/producers" ] && ! grep -qv -e "$1" "$work/producers"; }
hardened=0
for program in usr/lib/games/zelmor/zelmor usr/bin/zelpic usr/bin/zelmap; do
  report=$(hardening-check "${cf_check[@]}" "$work/root/$program" 2>&1)
  lacking=$(printf '%s\n' "$report" | grep -E ': no(,|$)')
  [ -z "$lacking" ] || fail "hardening-check $program: $lacking"
  if printf '%s\n' "$report" | grep -q 'Stack clash protection: unknown'; then
    every_compile_line -fstack-clash-protection || {
      fail "$program: stack clash protection neither found nor in every compile line"
      lacking=stack-clash
    }
  fi
  if printf '%s\n' "$report" | grep -q 'Control flow integrity: yes'; then
    every_compile_line -fcf-protection || {
      fail "$program: marked for control-flow protection, yet not every compile line asks for it"
      lacking=cf-protection
    }
  fi
  [ -z "$lacking" ] && hardened=$((hardened + 1))
done
[ "$hardened" -eq 3 ] && echo "ok: hardening-check finds every protection in the three programs (stack clash protection, where no frame shows it, in every compile line)"

# A missing picture: the launcher says so and how to put it back.
cp -a "$work/root" "$work/broken"
rm "$work/broken/usr/share/games/zelmor/zelpic.bgi"
err=$(DISPLAY='' "$work/broken/usr/games/zelmor" 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 2 ] && printf '%s\n' "$err" | grep -qF "$work/broken/usr/share/games/zelmor/zelpic.bgi" &&
  printf '%s\n' "$err" | grep -qxF 'zelmor: reinstall the game (apt-get install --reinstall zelmor) to put it back'; then
  echo "ok: a missing picture is named, with the package's reinstall hint, status 2"
else
  fail "a missing picture: status $status: $err"
fi

# Played through the launcher; the game program without its picture names
# the launcher's full path, as /usr/games is not on root's search path.
bash "$source/tests/install/play_installed.sh" "$work/root/usr/games/zelmor" \
  "$work/root/usr/share/games/zelmor/zelpic.bgi" "$work/root/usr/bin/zelpic" "$work/root/usr/lib/games/zelmor/zelmor" \
  "$work/root/usr/share/applications/org.zelmormap.Zelmor.desktop" /usr/games/zelmor || failures=$((failures + 1))

[ "$failures" -eq 0 ] || { echo "package checks FAILED ($failures)"; exit 1; }
echo "package checks passed: $(basename "$deb")"
