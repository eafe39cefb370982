#!/usr/bin/env bash
# Lighthouse on the browser version's site, with the desktop preset and
# with the default (a phone on a slow network):
#   bash bench/lighthouse.sh [SITE_DIR]
# SITE_DIR is the built site (build-web/site when not given; bash
# web/build.sh makes it). It is served on 127.0.0.1, at a port the system
# picks, by bench/lighthouse/serve.mjs, as web/nginx.conf serves it
# (types, gzip, headers), for as long as the script runs. Lighthouse 12.2.3
# comes from the npm project bench/lighthouse/, pinned in its lockfile and
# installed with npm ci when the lockfile is newer than the install; it
# drives Debian's chromium (/usr/bin/chromium, or CHROME_PATH) headless.
#
# Prints the four category scores of each preset in a table, the
# cumulative layout shift, and the audits that keep a category under 1.
# Ends with 1 when accessibility, best practices or SEO is under 1.00 in
# either preset, or Lighthouse could not score the page; performance is
# only printed, the desktop's beside its target of 0.98. 2 for wrong usage
# or what is missing. Run by hand and before a release, not in CI: its
# performance figure depends on the machine. The whole reports (HTML and
# JSON) are kept in a new folder under the system's temporary folder, named
# at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
project=$here/lighthouse

case "${1:-}" in
  -*) echo "usage: bash bench/lighthouse.sh [SITE_DIR]" >&2; exit 2 ;;
esac
[ "$#" -le 1 ] || { echo "usage: bash bench/lighthouse.sh [SITE_DIR]" >&2; exit 2; }
site=${1:-$top/build-web/site}
if [ ! -f "$site/index.html" ] || [ ! -f "$site/zelmor.wasm" ]; then
  echo "lighthouse.sh: $site holds no built site (index.html, zelmor.wasm): run bash web/build.sh first" >&2
  exit 2
fi
site=$(cd "$site" && pwd)

chrome=${CHROME_PATH:-/usr/bin/chromium}
[ -x "$chrome" ] || { echo "lighthouse.sh: no chromium at $chrome (apt-get install chromium, or set CHROME_PATH)" >&2; exit 2; }
node=$(command -v node || command -v nodejs || true)
[ -n "$node" ] || { echo "lighthouse.sh: no node (apt-get install nodejs)" >&2; exit 2; }
# Lighthouse 12.2.3 asks for node 18.16 or newer (its engines in the lockfile).
if ! "$node" -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 18 || (a === 18 && b >= 16) ? 0 : 1)'; then
  echo "lighthouse.sh: Lighthouse 12.2.3 needs node 18.16 or newer, not $("$node" --version)" >&2
  exit 2
fi
command -v npm >/dev/null || { echo "lighthouse.sh: no npm (apt-get install npm)" >&2; exit 2; }

# The pinned Lighthouse, installed again whenever the lockfile changed.
if [ ! -f "$project/node_modules/.package-lock.json" ] ||
   [ "$project/package-lock.json" -nt "$project/node_modules/.package-lock.json" ]; then
  (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
fi
lighthouse=$project/node_modules/lighthouse/cli/index.js
installed=$("$node" -p 'require(process.argv[1]).version' "$project/node_modules/lighthouse/package.json")
[ "$installed" = 12.2.3 ] || { echo "lighthouse.sh: Lighthouse $installed installed, not 12.2.3" >&2; exit 2; }

reports=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-lighthouse-XXXXXX")
server=""
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$node" "$project/serve.mjs" "$site" "$reports/url" &
server=$!
for _ in $(seq 100); do
  [ -f "$reports/url" ] && break
  kill -0 "$server" 2>/dev/null || { echo "lighthouse.sh: the server did not start" >&2; exit 2; }
  sleep 0.1
done
[ -f "$reports/url" ] || { echo "lighthouse.sh: the server did not start within 10 s" >&2; exit 2; }
url=$(cat "$reports/url")

# Headless chromium; as root it runs only without its sandbox.
flags="--headless=new --disable-gpu --no-first-run --disable-background-networking --disable-component-update --disable-sync"
[ "$(id -u)" = 0 ] && flags="$flags --no-sandbox"
summary=()
for preset in desktop mobile; do
  options=()
  [ "$preset" = desktop ] && options=(--preset=desktop)
  echo "Lighthouse, $preset, on $url ..."
  status=0
  CHROME_PATH=$chrome "$node" "$lighthouse" "$url" "${options[@]}" \
    --only-categories=performance,accessibility,best-practices,seo \
    --output=json --output=html --output-path="$reports/$preset" \
    --chrome-flags="$flags" --quiet --no-enable-error-reporting || status=$?
  if [ "$status" -ne 0 ] || [ ! -f "$reports/$preset.report.json" ]; then
    echo "lighthouse.sh: Lighthouse failed on the $preset run (status $status)" >&2
    exit 1
  fi
  summary+=("$preset=$reports/$preset.report.json")
done
echo
status=0
"$node" "$project/summary.mjs" "${summary[@]}" || status=$?
echo "The whole reports: $reports/desktop.report.html, $reports/mobile.report.html"
exit "$status"
