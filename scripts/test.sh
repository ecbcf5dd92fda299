#!/usr/bin/env bash
# Installs what is missing, builds everything (Debug, with address and
# undefined-behaviour sanitizers) and runs the test suites.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERVALIX_SANITIZE=ON -DTERVALIX_TESTS=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

# The fuzz targets, built with clang, run once over their seeds and their
# regression inputs (no exploration), so that a mended finding stays mended.
"$top/scripts/fuzz.sh" --check
