#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each beside its peer in one run
# (bench/compare.py), printing both times and their ratio.
# Usage: bench/run.sh [build folder] (default: build-bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIX_TESTS=OFF -DTERVALIX_BENCH=ON >/dev/null
cmake --build "$build"
"$top/bench/compare.py" "$build/bench"
