#!/usr/bin/env bash
# Says whether a release's version and date agree everywhere they are
# written: the top CMakeLists.txt's project version, debian/changelog's
# newest entry, CHANGELOG.md's newest release and the metainfo's newest
# release; and whether CHANGELOG.md and the metainfo list the same releases
# in the same order with the same dates. Names each disagreement.
#
# usage: version_check.sh SOURCE_DIR
set -u
source=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake=$(sed -n 's/^project(zelmor_map VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$cmake" ] || fail "CMakeLists.txt: no project version"

# debian/changelog: "zelmor (VERSION) ..." and its " -- NAME  DATE" line.
deb_version=$(sed -n '1s/^zelmor (\([^)]*\)).*/\1/p' "$source/debian/changelog")
deb_date=$(sed -n '0,/^ -- /s/^ -- .*>  \(.*\)$/\1/p' "$source/debian/changelog")
deb_day=$(date -u -d "$deb_date" +%F 2>/dev/null) || deb_day=""
[ -n "$deb_day" ] || fail "debian/changelog: no date in its newest entry's trailer: '$deb_date'"

# CHANGELOG.md: "## VERSION — YYYY-MM-DD" per release, newest first.
changelog_releases=$(sed -n 's/^## \([^ ]*\) — \([0-9-]*\)$/\1 \2/p' "$source/CHANGELOG.md")
# The metainfo: <release version="VERSION" date="YYYY-MM-DD">, newest first.
metainfo_releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
  "$source/packaging/org.zelmormap.Zelmor.metainfo.xml.in")

newest() { printf '%s\n' "$1" | head -n1 | cut -d' ' -f"$2"; }
[ "$deb_version" = "$cmake" ] || fail "debian/changelog's newest version is '$deb_version', CMake's is '$cmake'"
[ "$(newest "$changelog_releases" 1)" = "$cmake" ] ||
  fail "CHANGELOG.md's newest release is '$(newest "$changelog_releases" 1)', CMake's version is '$cmake'"
[ "$(newest "$metainfo_releases" 1)" = "$cmake" ] ||
  fail "the metainfo's newest release is '$(newest "$metainfo_releases" 1)', CMake's version is '$cmake'"
[ "$(newest "$changelog_releases" 2)" = "$deb_day" ] ||
  fail "CHANGELOG.md dates $cmake '$(newest "$changelog_releases" 2)', debian/changelog '$deb_day'"
[ "$changelog_releases" = "$metainfo_releases" ] ||
  fail "CHANGELOG.md and the metainfo list other releases:
CHANGELOG.md: $(echo $changelog_releases)
metainfo:     $(echo $metainfo_releases)"

[ "$failures" -eq 0 ] || exit 1
echo "version $cmake of $deb_day agrees in CMake, debian/changelog, CHANGELOG.md and the metainfo"
