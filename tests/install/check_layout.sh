#!/usr/bin/env bash
# What an installation put where, for either layout: the launcher, the game
# and the tools runnable, the picture, a desktop entry and metainfo that the
# validators pass and that name each other, the icons at the sizes their
# folders say, the map source, and manual pages that render without a
# warning (groff, and mandoc's lint down to its style notes), titled with
# the release's version and date, whose FILES section names the installed
# paths.
#
# usage: check_layout.sh TREE PREFIX LAUNCHER_DIR GAME_DIR PICTURE_DIR SOURCE_DIR COMMAND [PICTURE]
#   TREE         the folder the prefix was installed into (DESTDIR + prefix)
#   PREFIX       the prefix the installation was made for, as its man page names it
#   LAUNCHER_DIR, GAME_DIR, PICTURE_DIR   the three folders, relative to the prefix
#   SOURCE_DIR   the project's sources, for the map source
#   COMMAND      the build's ZELMOR_COMMAND, which the desktop entry runs;
#                empty: the entry runs the launcher by its name
#   PICTURE      the picture the build drew, when at hand
set -u
tree=$1 prefix=$2 launcher_dir=$3 game_dir=$4 picture_dir=$5 source=$6 command=$7 built_picture=${8:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in desktop-file-validate appstreamcli groff mandoc identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
version=$(sed -n 's/^project(zelmor_map VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
# The release's date, from its heading in CHANGELOG.md.
date=$(sed -n "s/^## ${version//./\\.} — \([0-9-]*\)\$/\1/p" "$source/CHANGELOG.md")
[ -n "$date" ] || fail "CHANGELOG.md has no heading for release $version"

launcher=$launcher_dir/zelmor game=$game_dir/zelmor picture=$picture_dir/zelpic.bgi
for program in "$launcher" "$game" bin/zelpic bin/zelmap; do
  { [ -f "$tree/$program" ] && [ -x "$tree/$program" ]; } || fail "$program is not an installed program"
done
head -n1 "$tree/$launcher" | grep -qx '#!/bin/sh' || fail "$launcher does not start with #!/bin/sh"
for program in "$launcher" bin/zelpic bin/zelmap; do
  name=${program##*/}
  got=$("$tree/$program" --version 2>&1)
  [ "$got" = "$name $version" ] || fail "$program --version says '$got', not '$name $version'"
done
if [ -n "$built_picture" ]; then
  cmp -s "$tree/$picture" "$built_picture" || fail "$picture is not the picture the build drew"
else
  "$tree/bin/zelpic" info "$tree/$picture" >/dev/null 2>&1 || fail "$picture is no sound picture (zelpic info)"
fi
examples=share/doc/zelmor/examples/zelmor_land.map
cmp -s "$tree/$examples" "$source/assets/zelmor_land.map" || fail "$examples is not the map source"

# The desktop entry: named after the AppStream id, passed by
# desktop-file-validate without a word; Exec names the installed launcher
# (by COMMAND, its full path, where the build has one: a session's search
# path may lack the launcher's folder), Icon an installed icon, and the full
# screen action passes --fullscreen.
id=org.zelmormap.Zelmor
desktop=$tree/share/applications/$id.desktop
icon=zelmor
if [ ! -f "$desktop" ]; then
  fail "share/applications/$id.desktop is not installed"
else
  # The entry stands under two main categories on purpose, Game and
  # Education (a school's menu shows the latter): the validator's hint that
  # it may then show twice is the one word let pass.
  said=$(desktop-file-validate "$desktop" 2>&1 | grep -vF 'contains more than one main category; application might appear more than once in the application menu')
  [ -z "$said" ] || fail "desktop-file-validate: $said"
  # The value of a key in the main group (or in the group given).
  value() { sed -n "/^\[${2:-Desktop Entry}\]$/,/^\[/s/^$1=//p" "$desktop"; }
  [ "$(value Categories)" = "Game;KidsGame;Education;Geography;" ] || fail "desktop entry: Categories is '$(value Categories)'"
  for word in geography map quiz school; do
    case ";$(value Keywords)" in *";$word;"*) ;; *) fail "desktop entry: no keyword $word in '$(value Keywords)'" ;; esac
  done
  exec_program=$(value Exec)
  if [ -z "$command" ]; then
    [ "$launcher_dir/$exec_program" = "$launcher" ] || fail "desktop entry: Exec=$exec_program is not the launcher $launcher"
  else
    [ "$exec_program" = "$command" ] || fail "desktop entry: Exec=$exec_program, not the launcher's path $command"
  fi
  [ "$(value Actions)" = "fullscreen;" ] || fail "desktop entry: Actions is '$(value Actions)'"
  [ "$(value Exec 'Desktop Action fullscreen')" = "$exec_program --fullscreen" ] ||
    fail "desktop entry: the full screen action runs '$(value Exec 'Desktop Action fullscreen')'"
  icon=$(value Icon)
  [ -n "$icon" ] || fail "desktop entry: no Icon"
fi

# The metainfo: passed by appstreamcli without a warning, launching the
# desktop entry, its newest release the version the game says.
metainfo=$tree/share/metainfo/$id.metainfo.xml
if [ ! -f "$metainfo" ]; then
  fail "share/metainfo/$id.metainfo.xml is not installed"
else
  # validate: the file alone; validate-tree: with the desktop entry it names.
  appstream_check() {
    local said status
    said=$(appstreamcli "$1" --no-net "$2" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || printf '%s\n' "$said" | grep -qE '^ *[EW]:'; then
      fail "appstreamcli $1 ($status): $said"
    fi
  }
  appstream_check validate "$metainfo"
  appstream_check validate-tree "$tree"
  grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n1)
  [ "$newest" = "$version" ] || fail "the metainfo's newest release is '$newest', not $version"
fi

# Each icon is a PNG of the size its folder names.
for size in 48 256; do
  file=$tree/share/icons/hicolor/${size}x${size}/apps/$icon.png
  if [ ! -f "$file" ]; then
    fail "no ${size}x${size} icon $icon.png"
  else
    got=$(identify -format '%m %wx%h' "$file" 2>&1)
    [ "$got" = "PNG ${size}x${size}" ] || fail "the ${size}x${size} icon is '$got'"
  fi
done

# The manual pages render with no warning, neither groff's nor mandoc's
# (its lint down to its style notes, such as a source line over 80 bytes),
# and are titled with the release's version and date; the game's names its
# files where this installation put them. A package's pages are compressed.
page_text() { if [ -f "$1" ]; then cat -- "$1"; else zcat -- "$1.gz"; fi; }
for page in man6/zelmor.6 man1/zelpic.1 man1/zelmap.1; do
  file=$tree/share/man/$page
  name=${page#*/}
  if [ ! -f "$file" ] && [ ! -f "$file.gz" ]; then
    fail "share/man/$page is not installed"
  else
    warnings=$(page_text "$file" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page has warnings: $warnings"
    lint=$(page_text "$file" | mandoc -T lint -W style 2>&1)
    lint_status=$?
    [ "$lint_status" -eq 0 ] && [ -z "$lint" ] || fail "$page: mandoc -T lint -W style ($lint_status): $lint"
    title=$(echo "${name%.*}" | tr a-z A-Z)
    heading=".TH $title ${name##*.} \"$date\" \"Zelmor Map $version\" "
    page_text "$file" | head -n1 | grep -qF "$heading" ||
      fail "$page is not titled '$heading…': $(page_text "$file" | head -n1)"
  fi
done
text=$(page_text "$tree/share/man/man6/zelmor.6" 2>/dev/null)
if [ -n "$text" ]; then
  files=$(printf '%s\n' "$text" | sed -n '/^\.SH FILES/,/^\.SH /p')
  for path in "$launcher" "$game" "$picture" "$examples"; do
    printf '%s\n' "$files" | grep -qxF ".I $prefix/$path" || fail "the manual page's FILES does not name $prefix/$path"
  done
  ! printf '%s\n' "$text" | grep -q '@[A-Z_]*@' || fail "the manual page has settings not filled in"
fi

[ "$failures" -eq 0 ] || exit 1
echo "layout check passed: $launcher, $game, $picture"
