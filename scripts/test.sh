#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: first in
# the Debug build with address and undefined-behaviour sanitizers, then in the
# Release build that users run (the build type of scripts/run.sh), where the
# optimiser exposes undefined behaviour that the Debug build hides; last the
# fuzz targets over their seeds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# build_and_test <build folder> <cmake options>...
build_and_test() {
  local build=$1
  shift
  cmake -S "$top" -B "$build" -G Ninja -DTERVALIX_TESTS=ON "$@"
  cmake --build "$build"
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

build_and_test "$top/build-test" -DCMAKE_BUILD_TYPE=Debug -DTERVALIX_SANITIZE=ON
build_and_test "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DTERVALIX_SANITIZE=OFF

# The fuzz targets, built with clang, run once over their seeds and their
# regression inputs (no exploration), so that a mended finding stays mended.
"$top/scripts/fuzz.sh" --check
