#!/usr/bin/env bash
# The browser version's figures (see bench/web_figures.mjs): builds it,
# installs the browser tests' playwright-core, and reports.
#   bash bench/web_figures.sh [RUNS]
# With ZELMOR_WRITE_FIGURES=1 the figures also go into their two tables in
# docs/performance.md (bench/doc_tables.py, which needs python3) once the
# whole run is done; a run that fails leaves the document as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/web/build.sh" "$here/build-web" >/dev/null
[ -d "$here/tests/web/node_modules/playwright-core" ] || (cd "$here/tests/web" && npm ci --no-audit --no-fund >/dev/null)
if [ "${ZELMOR_WRITE_FIGURES:-}" != 1 ]; then
  exec node "$here/bench/web_figures.mjs" "$@"
fi
work=$(mktemp -d -t zelmor-web-figures-XXXXXX)
trap 'rm -rf "$work"' EXIT
node "$here/bench/web_figures.mjs" "$@" --tables "$work"
python3 "$here/bench/doc_tables.py" put "$here/docs/performance.md" \
  "bench/web_figures.sh writes this table: the site=$work/site.md" \
  "bench/web_figures.sh writes this table: the start=$work/start.md"
