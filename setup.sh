#!/usr/bin/env bash
# The two set-up commands of the README, on a fresh Debian 12 machine:
#   bash setup.sh play   installs what the game needs, builds it and starts it
#   bash setup.sh test   installs what the tests need, builds and runs every test;
#                        then the same tests built with AddressSanitizer and
#                        UndefinedBehaviorSanitizer, 60 seconds of fuzzing the
#                        loader's walk over its picture, the browser version and its tests in
#                        chromium, the Debian package built and checked, and
#                        the benchmarks once (printed only)
#   bash setup.sh web    installs what the browser version needs, builds it into
#                        build-web/ and serves build-web/site/ on
#                        http://127.0.0.1:8000/ until Ctrl-C
#   bash setup.sh web build   only builds, and writes build-web/zelmor-web-VERSION.zip
#   bash setup.sh deb    installs the package build tools and builds the Debian
#                        package build-deb/zelmor_VERSION_ARCH.deb, checked by lintian
#   bash setup.sh deb clean   builds the source package and, from it, the package
#                        with all its tests in a fresh Debian 12 chroot (pbuilder,
#                        from this machine's apt sources) into build-deb-clean/
#   bash setup.sh cross [ARCH...]   builds everything for other processors
#                        (arm64, armhf, s390x; all three when none is named)
#                        into build-cross/ARCH/ and runs the unit tests there
#                        under qemu-user
# Run as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
case "$what" in
  play|test|cross) ;;
  deb) [ -z "${2:-}" ] || [ "$2" = clean ] || { echo "usage: bash setup.sh deb [clean]" >&2; exit 2; } ;;
  web) [ -z "${2:-}" ] || [ "$2" = build ] || { echo "usage: bash setup.sh web [build]" >&2; exit 2; } ;;
  *) echo "usage: bash setup.sh play|test|deb [clean]|web [build]|cross [ARCH...]" >&2; exit 2 ;;
esac

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# libx11-dev: the window backend watches the X connection itself, to end
# with its own message when the display is lost.
game_packages="build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev"
# The benchmarks' floor of the machine (a window over libxcb that paints
# from shared memory, MIT-SHM) and the probe that times the windows with
# fake key presses (XTEST).
bench_packages="libbenchmark-dev libxtst-dev libxcb-shm0-dev"
# The package build's tools; the package's own Build-Depends come from
# debian/control through apt-get build-dep.
deb_packages="dpkg-dev debhelper devscripts lintian appstream desktop-file-utils"
# openbox: the window manager the full-screen window tests run under;
# x11-xkb-utils: setxkbmap, for the test of a layout with dead keys.
# mandoc: its lint checks the manual pages (tests/install/check_layout.sh).
# strace and dbus-daemon: the test that the window's start starts no
# process, with and without a session bus (tests/window/window_no_process_test.sh);
# strace also for the output tests (tests/tools/output_tests.cpp).
# autopkgtest: the package's own tests (debian/tests) on the installed package.
test_packages="$game_packages $bench_packages googletest libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils openbox clang libclang-rt-14-dev valgrind groff-base mandoc strace dbus-daemon $deb_packages autopkgtest"
# The browser version: Debian's Emscripten (it brings node and python3),
# and Debian's terser (node-terser), which makes the module's script small;
# its tests drive Debian's chromium with npm's playwright-core, and check
# the SCORM packages' manifests against the SCORM schemas with xmllint
# (libxml2-utils), and read the printed worksheet's PDF back, its pages'
# text, its map image and its pages drawn in greys, with poppler-utils'
# pdfinfo, pdftotext, pdfimages and pdftoppm (tests/web/worksheet.test.mjs).
web_packages="$game_packages emscripten nodejs node-terser python3"
web_test_packages="$web_packages chromium libxml2-utils poppler-utils"
# nginx: one browser test serves the site through web/nginx.conf, with an
# nginx the test starts itself; the package's own service is never started.
server_test_packages="nginx"

install() {
  local missing=""
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
  if [ -n "$missing" ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
  fi
}

# Installs packages whose services must not start: while they install, a
# policy-rc.d denies every start (as on a machine without an init
# system), unless the machine has a policy of its own.
install_without_services() {
  local missing="" p
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
  [ -n "$missing" ] || return 0
  if [ -e /usr/sbin/policy-rc.d ]; then
    # shellcheck disable=SC2086
    install $missing
    return
  fi
  trap 'as_root rm -f /usr/sbin/policy-rc.d' EXIT
  as_root sh -c 'printf "#!/bin/sh\nexit 101\n" >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d'
  local status=0
  # shellcheck disable=SC2086
  install $missing || status=$?
  as_root rm -f /usr/sbin/policy-rc.d
  trap - EXIT
  return "$status"
}

jobs=$(nproc 2>/dev/null || echo 2)

# The tests a part skipped, a line for each reason (tests/support/skipped_tests.sh
# reads them from the part's logs): skipped ctest LOG LAST_TEST_LOG | tap LOG.
# Fails when a test was skipped with no reason given: a GoogleTest suite
# whose set-up failed skips all its tests so, and the run must not pass.
skipped() {
  local label="  skipped:        " line listing status=0
  listing=$(bash tests/support/skipped_tests.sh "$@" 2>&1) || status=$?
  while IFS= read -r line; do
    printf '%s%s\n' "$label" "$line"
    label="                  "
  done <<<"$listing"
  return "$status"
}

# Builds the Debian package in a copy of this tree under build-deb/ (the
# package build writes its results into the copy's parent folder) and checks
# it with lintian; DEB_BUILD_OPTIONS passes on (nocheck: without the tests).
# The package's path in $deb.
build_deb() {
  # shellcheck disable=SC2086
  install $deb_packages
  if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends ./
  fi
  local version arch copy
  version=$(dpkg-parsechangelog -S Version)
  arch=$(dpkg --print-architecture)
  copy=build-deb/zelmor-$version
  rm -rf build-deb
  mkdir -p "$copy"
  # The tree without its build folders and version control.
  tar -cf - --exclude-vcs --exclude='./build*' --exclude=./out --exclude=node_modules . | tar -xf - -C "$copy"
  (cd "$copy" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs" dpkg-buildpackage -us -uc) ||
    return 1
  deb=build-deb/zelmor_${version}_$arch.deb
  echo "lintian:"
  lintian --fail-on error,warning "build-deb/zelmor_${version}_$arch.changes" &&
    echo "lintian: no errors or warnings"
}

# The package as a build daemon builds it: the source package made from a
# copy of this tree, then built with its tests in a new Debian 12 chroot
# that holds only the essential packages and the build dependencies
# (pbuilder; the chroot is made anew each time, from the bookworm,
# bookworm-updates and bookworm-security sources this machine's apt uses),
# as pbuilder's own user, without a network. Everything stays in
# build-deb-clean/: the chroot's tarball and work folder under chroot/, the
# results beside the source package. The package's path in $deb.
build_deb_clean() {
  # shellcheck disable=SC2086
  install $deb_packages pbuilder debootstrap
  local version arch top copy sources mirror other base
  version=$(dpkg-parsechangelog -S Version)
  arch=$(dpkg --print-architecture)
  top=$PWD/build-deb-clean
  copy=$top/zelmor-$version
  # The archive's addresses as apt has them, whatever form its sources take:
  # "500 URI SUITE/main ARCH Packages" in apt-cache policy.
  sources=$(apt-cache policy | awk -v arch="$arch" '
    $4 == arch && $5 == "Packages" && $3 ~ /^bookworm(-updates|-security)?\/main$/ {
      sub(/\/main$/, "", $3); print $3, $2 }')
  mirror=$(printf '%s\n' "$sources" | awk '$1 == "bookworm" { print $2; exit }')
  [ -n "$mirror" ] || { echo "setup.sh: apt has no source of bookworm's main for $arch" >&2; return 1; }
  other=$(printf '%s\n' "$sources" | awk '$1 != "bookworm" { printf "%sdeb %s %s main", sep, $2, $1; sep = "|" }')
  as_root rm -rf --one-file-system "$top"
  mkdir -p "$copy" "$top/chroot/build"
  tar -cf - --exclude-vcs --exclude='./build*' --exclude=./out --exclude=node_modules . | tar -xf - -C "$copy"
  (cd "$copy" && dpkg-buildpackage -S -us -uc -d) || return 1
  base=$top/chroot/base.tgz
  echo "pbuilder: a new bookworm chroot from $mirror${other:+ (and ${other//|/, })}"
  as_root pbuilder create --basetgz "$base" --buildplace "$top/chroot/build" --distribution bookworm \
    --mirror "$mirror" ${other:+--othermirror "$other"} --aptcache "" || return 1
  as_root env DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs" \
    pbuilder build --basetgz "$base" --buildplace "$top/chroot/build" --aptcache "" \
    --buildresult "$top" "$top/zelmor_$version.dsc" || return 1
  deb=build-deb-clean/zelmor_${version}_$arch.deb
  echo "lintian:"
  lintian --fail-on error,warning "build-deb-clean/zelmor_${version}_$arch.changes" &&
    echo "lintian: no errors or warnings"
}

# Cross builds: the game, its tools and its tests built for another
# processor with Debian's cross compilers, over a sysroot of that
# processor's -dev packages, and the unit tests run under qemu-user. arm64;
# armhf, where plain char is unsigned and long is 32 bits; s390x, which is
# big-endian.
cross_archs_all="arm64 armhf s390x"
# Those bash setup.sh test builds, about two minutes each on two cores: arm64 and
# armhf, so that the whole run stays well under 20 minutes on two cores;
# bash setup.sh cross builds s390x too.
cross_archs_test="arm64 armhf"
cross_packages="cmake ninja-build pkg-config mmdebstrap qemu-user"
# The target's packages the build and its tests link (debian/control's
# -dev packages, GoogleTest's own), and their dependencies.
cross_sysroot_packages="libc6-dev libstdc++6 libpng-dev zlib1g-dev libsdl2-dev libx11-dev libgtest-dev libgmock-dev"
cross_triplet() {
  case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    s390x) echo s390x-linux-gnu ;;
    *) return 1 ;;
  esac
}
cross_qemu() {
  case $1 in arm64) echo qemu-aarch64 ;; armhf) echo qemu-arm ;; s390x) echo qemu-s390x ;; esac
}
# What the kernel's binfmt_misc knows a program of the processor by: the
# ELF header's class, byte order and version, its type (executable or
# shared object, the mask's 0xfe) and its machine; not its OS ABI byte
# (s390x's programs say GNU/Linux there, others none).
cross_elf_magic() {
  case $1 in
    arm64) printf '%s' ':\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' ;;
    armhf) printf '%s' ':\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' ;;
    s390x) printf '%s' ':\x7fELF\x02\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x16:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff' ;;
  esac
}

# Makes build-cross/ARCH/sysroot: the packages extracted, never installed
# (mmdebstrap --variant=extract), from this machine's own apt sources and
# release. Kept while it holds the same packages.
cross_sysroot() {
  local arch=$1 root=build-cross/$1/sysroot list link target source
  list="$release_codename $cross_sysroot_packages"
  if [ -f "$root/.zelmor-packages" ] && [ "$(cat "$root/.zelmor-packages")" = "$list" ]; then
    return 0
  fi
  rm -rf "$root"
  mkdir -p "build-cross/$arch"
  local sources=()
  for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$source" ] && sources+=("$source")
  done
  mmdebstrap --quiet --variant=extract --architectures="$arch" \
    --include="$(echo "$cross_sysroot_packages" | tr ' ' ,)" "$release_codename" "$root" "${sources[@]}" </dev/null ||
    return 1
  # The libraries' links that point at an absolute path (libz.so at
  # /lib/TRIPLET/libz.so.1...) would reach this machine's own files: point
  # them into the sysroot.
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfr "$root$target" "$link"
  done < <(find "$root/lib" "$root/usr/lib" -type l -lname '/*' -print0)
  # qemu-user looks for every path in the sysroot first: its device node
  # ptmx would give pseudo-terminals that /dev/pts does not hold.
  rm -f "$root/dev/ptmx"
  echo "$list" >"$root/.zelmor-packages"
}

# Lets the kernel start the processor's programs through qemu-user, which
# the tests need: they run the tools they test as programs of their own.
# Only when the machine cannot do so already; what is added here (the
# binfmt_misc file system, a handler) is taken away by cross_binfmt_undo.
cross_binfmt_mounted=""
cross_binfmt_names=""
cross_binfmt() {
  local arch=$1 probe=$2 name
  if QEMU_LD_PREFIX=$PWD/build-cross/$arch/sysroot "$probe" --version >/dev/null 2>&1; then
    return 0
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
    cross_binfmt_mounted=yes
  fi
  name=zelmor-$(cross_qemu "$arch")-$$
  # F: the kernel opens qemu now, so that it is found whatever the program's root.
  # shellcheck disable=SC2016
  as_root sh -c 'printf "%s" "$1" >/proc/sys/fs/binfmt_misc/register' sh \
    ":$name:M:$(cross_elf_magic "$arch"):$(command -v "$(cross_qemu "$arch")"):F" || return 1
  cross_binfmt_names="$cross_binfmt_names $name"
  QEMU_LD_PREFIX=$PWD/build-cross/$arch/sysroot "$probe" --version >/dev/null
}
cross_binfmt_undo() {
  local name
  for name in $cross_binfmt_names; do
    if [ -e "/proc/sys/fs/binfmt_misc/$name" ]; then as_root sh -c "echo -1 >/proc/sys/fs/binfmt_misc/$name"; fi
  done
  cross_binfmt_names=""
  if [ -n "$cross_binfmt_mounted" ]; then
    as_root umount /proc/sys/fs/binfmt_misc
    cross_binfmt_mounted=""
  fi
}

# cross ARCH...: each processor's sysroot, build (build-cross/ARCH/build/)
# and unit tests; ends with a line for each (kept in $cross_results), and
# fails when a build or a test failed or a test was skipped without a
# reason. Whoever calls it runs cross_binfmt_undo when the script ends.
cross_results=""
cross() {
  local arch triplet root build status=0 results=""
  for arch; do cross_triplet "$arch" >/dev/null || { echo "setup.sh: no cross build for '$arch' (one of: $cross_archs_all)" >&2; return 2; }; done
  local packages=$cross_packages
  for arch; do packages="$packages g++-$(cross_triplet "$arch")"; done
  # shellcheck disable=SC2086
  install $packages
  # shellcheck source=/dev/null
  release_codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for arch; do
    triplet=$(cross_triplet "$arch") root=$PWD/build-cross/$arch/sysroot build=build-cross/$arch/build
    printf '\n==== %s: sysroot, build and unit tests under %s (at %d s) ====\n' "$arch" "$(cross_qemu "$arch")" "$SECONDS"
    if ! cross_sysroot "$arch"; then
      results="$results$arch: the sysroot could not be made"$'\n'
      status=1
      continue
    fi
    # The code of the other builds (RelWithDebInfo's -O2 -DNDEBUG) without
    # their debugging information, which takes a quarter of the build's time.
    if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
      -DZELMOR_TESTS=ON -DZELMOR_WINDOW_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/cross.cmake" -DZELMOR_CROSS_TRIPLET="$triplet" \
      -DZELMOR_CROSS_SYSROOT="$root" -DZELMOR_CROSS_QEMU="$(cross_qemu "$arch")" >"build-cross/$arch/configure.log" &&
      cmake --build "$build" -j "$jobs"; }; then
      cat "build-cross/$arch/configure.log"
      results="$results$arch: the build failed"$'\n'
      status=1
      continue
    fi
    if ! cross_binfmt "$arch" "$build/zelpic"; then
      results="$results$arch: this machine cannot start its programs through qemu-user (binfmt_misc)"$'\n'
      status=1
      continue
    fi
    # Twice as many tests as processors: a test's programs under emulation
    # wait on each other and on their files more than they compute.
    QEMU_LD_PREFIX=$root ctest --test-dir "$build" -L unit --output-on-failure -j "$((jobs * 2))" 2>&1 |
      tee "build-cross/$arch/tests.log" || status=1
    results="$results$arch: $(grep -E '^[0-9]+% tests passed' "build-cross/$arch/tests.log" || echo "no tests ran")"$'\n'
    results="$results$(skipped ctest "build-cross/$arch/tests.log" "$build/Testing/Temporary/LastTest.log")"$'\n' || status=1
  done
  cross_binfmt_undo
  cross_results=$results
  printf '\n%s' "$results"
  return "$status"
}

if [ "$what" = cross ]; then
  shift
  # shellcheck disable=SC2086
  [ $# -gt 0 ] || set -- $cross_archs_all
  trap cross_binfmt_undo EXIT
  cross "$@"
  exit
fi

if [ "$what" = deb ]; then
  if [ "${2:-}" = clean ]; then build_deb_clean; else build_deb; fi
  echo "built $deb"
  exit 0
fi

if [ "$what" = play ]; then
  # shellcheck disable=SC2086
  install $game_packages
  cmake --workflow --preset play
  cd build && exec ./zelmor
fi

if [ "$what" = web ]; then
  # shellcheck disable=SC2086
  install $web_packages
  if [ "${2:-}" = build ]; then
    exec bash web/build.sh build-web --zip
  fi
  bash web/build.sh build-web
  # Said before the address is printed, so a taken port is not announced.
  if ! python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 8000))' 2>/dev/null; then
    echo "setup.sh: port 8000 on 127.0.0.1 is in use; stop what serves there, or serve the site on" \
      "another port: python3 -m http.server PORT --bind 127.0.0.1 --directory build-web/site" >&2
    exit 1
  fi
  echo
  echo "Zelmor Map is served on http://127.0.0.1:8000/ (Ctrl-C stops it)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi

cross_test_packages=$cross_packages
for arch in $cross_archs_test; do cross_test_packages="$cross_test_packages g++-$(cross_triplet "$arch")"; done
# shellcheck disable=SC2086
install $test_packages $web_test_packages $cross_test_packages
# shellcheck disable=SC2086
install_without_services $server_test_packages
# A newer nodejs brings its own npm and conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || install npm

# Every part runs even when one before it failed; the summary at the end
# says which failed, and the script's status is 1 if any did. Timings are
# printed, never judged.
failed=""
section() { printf '\n==== %s (at %d s) ====\n' "$*" "$SECONDS"; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-ci-XXXXXX")
trap 'rm -rf "$logs"; cross_binfmt_undo' EXIT
# The "N% tests passed, ..." line of a ctest log, or what went wrong before it.
ctest_summary() { grep -E '^[0-9]+% tests passed' "$1" || echo "no tests ran"; }
# CTest's log of each test's own output, where a skip says why.
keep_last_test_log() { cp "$1/Testing/Temporary/LastTest.log" "$2" 2>/dev/null || true; }
# A workflow preset of CMakePresets.json (configure, build, test): workflow
# PRESET BUILD_DIR TESTS_FAILED BUILD_FAILED. Its log is logs/PRESET.log; a
# run whose tests never started failed in its configure or build step.
workflow() {
  local log="$logs/$1.log"
  if ! cmake --workflow --preset "$1" 2>&1 | tee "$log"; then
    if grep -qE '^[0-9]+% tests passed' "$log"; then failed="$failed $3"; else failed="$failed $4"; fi
  fi
  keep_last_test_log "$2" "$logs/$1-last.log"
}

section "Build and all tests"
workflow full build-test tests build

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer:
# any report stops the program at once (and aborts, so that a report is
# never taken for one of the game's own exit statuses). The real-window
# tests run in the build above only. Leaks are reported but for the
# system libraries' named in tests/lsan.supp.
section "Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# The flags and the sanitizers' options are the asan preset's.
workflow asan build-asan sanitizer-tests sanitizer-build

# The fuzz target of the walk the loader takes over its picture, for 60
# seconds; its whole log is long, so only its end is shown (all of it when
# it found something).
section "Fuzzing the walk the loader takes over its picture file, for 60 seconds"
if bash fuzz/run.sh build-fuzz 60 >"$logs/fuzz.log" 2>&1; then
  grep -E '^(Done|stat::)' "$logs/fuzz.log" || tail -n 5 "$logs/fuzz.log"
  fuzz_result="$(grep -E '^Done' "$logs/fuzz.log" || echo finished), nothing found"
else
  cat "$logs/fuzz.log"
  fuzz_result="FAILED: see the log above"
  failed="$failed fuzzing"
fi

# The browser version built as `bash setup.sh web build` builds it, and its
# tests in headless chromium (tests/web/); each test starts its own server
# on a free port of 127.0.0.1.
section "The browser version and its tests in chromium"
if bash web/build.sh build-web --zip >"$logs/web-build.log" 2>&1; then
  tail -n 2 "$logs/web-build.log"
  if (cd tests/web && npm ci --no-audit --no-fund >"$logs/npm.log" 2>&1); then
    echo "node $(node --version), playwright-core $(node -p 'require("./tests/web/node_modules/playwright-core/package.json").version')"
    (cd tests/web && node --test ./*.test.mjs) 2>&1 | tee "$logs/web.log" || failed="$failed browser-tests"
  else
    cat "$logs/npm.log"
    echo "npm ci failed" >"$logs/web.log"
    failed="$failed browser-test-setup"
  fi
else
  cat "$logs/web-build.log"
  echo "build failed" >"$logs/web.log"
  failed="$failed browser-build"
fi

# The Debian package, built without its tests (they ran above), checked by
# lintian, its file list and Depends, its desktop entry and metainfo, its
# layout, its programs' hardening, and the game extracted from it played
# under Xvfb to the first question. Then its own tests (debian/tests) on
# the package installed on this machine, as Debian's CI runs them
# (autopkgtest's null runner); it is purged again afterwards, unless a
# zelmor package was installed before (which the new one has replaced).
section "Debian package"
deb_start=$SECONDS
autopkgtest_result="not run"
if DEB_BUILD_OPTIONS=nocheck build_deb >"$logs/deb.log" 2>&1; then
  sed -n '/^lintian:/,$p' "$logs/deb.log"
  bash tests/package/deb_test.sh "$deb" . 2>&1 | tee "$logs/deb-test.log" || failed="$failed package-checks"
  installed_before=$(dpkg-query -W -f '${db:Status-Status}' zelmor 2>/dev/null || true)
  echo "autopkgtest (debian/tests on the installed package):"
  if as_root autopkgtest "${deb%.deb}.changes" -- null >"$logs/autopkgtest.log" 2>&1; then
    autopkgtest_result="passed"
  else
    autopkgtest_result="FAILED (status $?)"
    cat "$logs/autopkgtest.log"
    failed="$failed autopkgtest"
  fi
  # Its closing table: each test's name and result.
  awk '/ @@@@@@@@@@@@@@@@@@@@ summary$/ { on = 1; next } /^autopkgtest \[/ { on = 0 } on' "$logs/autopkgtest.log" |
    tee "$logs/autopkgtest-summary.log"
  if [ "$installed_before" != installed ]; then
    as_root dpkg --purge zelmor zelmor-dbgsym >/dev/null 2>&1 ||
      echo "setup.sh: the zelmor package could not be purged again" >&2
  fi
else
  tail -n 40 "$logs/deb.log"
  failed="$failed package"
fi
deb_result="$((SECONDS - deb_start)) s"

# The game, its tools and its tests built for other processors, and the
# unit tests run under qemu-user, as bash setup.sh cross does: arm64; armhf,
# where plain char is unsigned and long 32 bits; s390x, big-endian.
section "Cross builds for $cross_archs_test, their unit tests under qemu-user"
cross_start=$SECONDS
# shellcheck disable=SC2086
if cross $cross_archs_test >"$logs/cross.log" 2>&1; then
  printf '%s' "$cross_results"
else
  # What failed: the tests' output, without the lines of the tests that passed.
  grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed )' "$logs/cross.log" | tail -n 80
  failed="$failed cross"
fi
cross_result="$((SECONDS - cross_start)) s"

section "Benchmarks (reported, never judged)"
bash bench/run.sh build-bench || echo "the benchmarks did not run"

section "Summary"
# The skips first, so that one without a reason is among the failures named.
asan_skips=$(skipped ctest "$logs/asan.log" "$logs/asan-last.log") || failed="$failed sanitizer-tests-skipped-without-reason"
web_skips=$(skipped tap "$logs/web.log") || failed="$failed browser-tests-skipped-without-reason"
test_skips=$(skipped ctest "$logs/full.log" "$logs/full-last.log") || failed="$failed tests-skipped-without-reason"
echo "all parts:        $SECONDS s"
echo "fuzzing:          $fuzz_result"
echo "sanitizer build:  $(ctest_summary "$logs/asan.log")"
echo "$asan_skips"
echo "browser tests:    $(grep -E '^# (pass|fail) ' "$logs/web.log" | tr '\n' ' ' || true)"
echo "$web_skips"
echo "Debian package:   $(tail -n1 "$logs/deb-test.log" 2>/dev/null || echo "not built"), $deb_result"
echo "  skipped:        the package build's own tests (DEB_BUILD_OPTIONS=nocheck: the first part ran them)"
echo "  autopkgtest:    $autopkgtest_result: $(awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }' "$logs/autopkgtest-summary.log" 2>/dev/null)"
echo "cross builds:     $cross_archs_test, $cross_result"
if [ -n "$cross_results" ]; then printf '%s' "$cross_results"; else echo "  none finished (see the output of the part above)"; fi
[ -n "$failed" ] && echo "FAILED:$failed"
# Last, the main run: what it skipped, then ctest's own closing line.
echo "build and all tests:"
echo "$test_skips"
ctest_summary "$logs/full.log"
[ -z "$failed" ]
