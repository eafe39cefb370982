#!/usr/bin/env bash
# Builds the browser version:
#   bash web/build.sh [BUILD_DIR] [--zip]
# BUILD_DIR (build-web at the top of the project when not given) gets
#   native/  a native build of the tools that draw the map picture and the
#            icons (and zelmor-replay, which the browser tests compare with)
#   wasm/    the Emscripten build of the game (web/CMakeLists.txt)
#   site/    the site, the files a web server serves and nothing else
# and with --zip also zelmor-web-VERSION.zip of the site, in a folder of that
# name, and the SCORM packages zelmor-scorm12-VERSION.zip and
# zelmor-scorm2004-VERSION.zip for learning platforms (web/make_scorm.py). At its end it prints each file of the site with its size, raw and
# under gzip -9.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-web
zip=no
for arg in "$@"; do
  case "$arg" in
    --zip) zip=yes ;;
    -*) echo "usage: bash web/build.sh [BUILD_DIR] [--zip]" >&2; exit 2 ;;
    *) build=$(mkdir -p "$arg" && cd "$arg" && pwd) ;;
  esac
done
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# The picture and the icons (the maskable one too) come from the native
# tools, byte for byte.
cmake -S "$here" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMOR_TESTS=OFF >/dev/null
cmake --build "$build/native" -j "$jobs" --target zelmor_map_picture zelmor-icon zelmor-replay
mkdir -p "$build/native/web-icons"
for size in 48 192 480 512; do
  "$build/native/zelmor-icon" "$size" "$build/native/web-icons/icon-$size.png"
done
"$build/native/zelmor-icon" --maskable 512 "$build/native/web-icons/icon-maskable-512.png"

# Debian's Emscripten finds its JavaScript tools (acorn) through NODE_PATH
# when node is not Debian's own; emcmake's default emulator setting is one
# that newer node rejects, so the plain node is named.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
node=$(command -v node || command -v nodejs)
emcmake cmake -S "$here" -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$node" "-DZELMOR_NATIVE_DIR=$build/native" "-DZELMOR_SITE_DIR=$build/site" >/dev/null
cmake --build "$build/wasm" -j "$jobs"

# Each file of the site, its bytes raw and under gzip -9 (as a server that
# compresses sends it), measured as bench/web_figures.mjs measures them.
site_sizes() {
  echo "the site's files (bytes, and gzip -9):"
  "$node" -e '
    const { readdirSync, readFileSync, statSync } = require("node:fs");
    const { join } = require("node:path");
    const { gzipSync } = require("node:zlib");
    for (const name of readdirSync(process.argv[1]).sort()) {
      const file = join(process.argv[1], name);
      if (!statSync(file).isFile()) continue;
      const bytes = readFileSync(file);
      const gzip = gzipSync(bytes, { level: 9 }).length;
      console.log(`  ${name.padEnd(22)} ${String(bytes.length).padStart(9)} ${String(gzip).padStart(9)}`);
    }' "$1"
}

if [ "$zip" = yes ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/wasm/CMakeCache.txt")
  name=zelmor-web-$version
  rm -rf "${build:?}/$name" "$build/$name.zip"
  cp -r "$build/site" "$build/$name"
  (cd "$build" && python3 -m zipfile -c "$name.zip" "$name")
  rm -rf "${build:?}/$name"
  echo "wrote $build/$name.zip"
  # The same site's files as SCORM 1.2 and 2004 packages, for learning
  # platforms; each checked before it is put in place.
  python3 "$here/web/make_scorm.py" "$build/site" "$version" "$build"
fi
site_sizes "$build/site"
echo "the site is in $build/site"
