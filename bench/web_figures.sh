#!/usr/bin/env bash
# The browser version's figures (see bench/web_figures.mjs): builds it,
# installs the browser tests' playwright-core, and reports.
#   bash bench/web_figures.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/web/build.sh" "$here/build-web" >/dev/null
[ -d "$here/tests/web/node_modules/playwright-core" ] || (cd "$here/tests/web" && npm ci --no-audit --no-fund >/dev/null)
exec node "$here/bench/web_figures.mjs" "$@"
