#!/usr/bin/env bash
# The metainfo's screenshots come from ZELMOR_SCREENSHOT_BASE_URL: none
# while it is empty, one per named screen of docs/screens/ under an https
# address (the metainfo still passing appstreamcli), and a configure error
# for an address that is not https. Each case configures a scratch build.
#
# usage: screenshots_test.sh CMAKE GENERATOR SOURCE_DIR
set -u
cmake=$1 generator=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-screenshots-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v appstreamcli >/dev/null || { echo "FAIL: appstreamcli is not installed"; exit 1; }

# configure NAME ADDRESS: a scratch build with that address; its metainfo
# in $metainfo, configure's output in $log.
configure() {
  log=$work/$1.log metainfo=$work/$1/packaging/org.zelmormap.Zelmor.metainfo.xml
  "$cmake" -S "$source" -B "$work/$1" -G "$generator" -DZELMOR_TESTS=OFF "-DZELMOR_SCREENSHOT_BASE_URL=$2" >"$log" 2>&1
}

if ! configure none ""; then
  fail "configure without an address failed: $(tail -n 5 "$log")"
elif grep -q '<screenshot' "$metainfo"; then
  fail "screenshots listed without an address"
else
  echo "ok: no address, no screenshots"
fi

base=https://zelmor.example/shots
if ! configure https "$base/"; then
  fail "configure with $base/ failed: $(tail -n 5 "$log")"
else
  images=$(sed -n 's|.*<image type="source" width="640" height="480">\(.*\)</image>.*|\1|p' "$metainfo")
  [ "$(printf '%s\n' "$images" | grep -c .)" -eq "$(grep -c '<screenshot[ >]' "$metainfo")" ] ||
    fail "a screenshot without its one source image: $(sed -n '/<screenshots>/,/<\/screenshots>/p' "$metainfo")"
  [ -n "$images" ] || fail "no screenshots with an address: $(cat "$metainfo")"
  for image in $images; do
    case $image in
      "$base"/*.png) [ -f "$source/docs/screens/${image#"$base"/}" ] || fail "$image is none of docs/screens/" ;;
      *) fail "$image is not under $base/ (one slash between)" ;;
    esac
  done
  [ "$(grep -c '<screenshot type="default">' "$metainfo")" -eq 1 ] || fail "not exactly one default screenshot"
  said=$(appstreamcli validate --no-net "$metainfo" 2>&1)
  if [ $? -ne 0 ] || printf '%s\n' "$said" | grep -qE '^ *[EW]:'; then
    fail "appstreamcli validate with screenshots: $said"
  else
    echo "ok: $(printf '%s\n' "$images" | wc -l) screenshots under $base, valid metainfo"
  fi
fi

for address in http://zelmor.example/shots "zelmor.example/shots" "https://zelmor.example/a<b"; do
  if configure refused "$address"; then
    fail "configure took the address '$address'"
  elif grep -q 'ZELMOR_SCREENSHOT_BASE_URL must be an https address' "$log"; then
    echo "ok: '$address' refused"
  else
    fail "'$address': configure failed without naming the setting: $(tail -n 5 "$log")"
  fi
  rm -rf "$work/refused"
done

[ "$failures" -eq 0 ] || exit 1
echo "screenshots test passed"
