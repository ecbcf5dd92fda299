#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: first in
# the Debug build with address and undefined-behaviour sanitizers, then in the
# Release build that users run (the build type of scripts/run.sh), where the
# optimiser exposes undefined behaviour that the Debug build hides; the
# Release build also builds the benchmarks and runs each once. In each
# build ctest runs every test in a process of its own, then every test
# program runs once as a whole in a shuffled order; last the fuzz targets
# over their seeds. Every build is tested even when one before it failed; the
# script ends with a line for each build and fails when one of them failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# suites_longest_first: the test programs of the current build folder, the
# one whose tests took longest in the ctest run just done first, so that the
# longest whole run does not start last.
suites_longest_first() {
  local program
  for program in $(find tests -maxdepth 1 -name 'test_*' -type f -executable); do
    "$program" --gtest_list_tests | awk -v program="$program" '
      NR == FNR { if (NF == 3) seconds[$1] = $3; next }
      /^[^ ]/ { suite = $1; next }
      { total += seconds[suite $1] }
      END { printf "%.0f %s\n", total, program }' Testing/Temporary/CTestCostData.txt -
  done | sort -rn | cut -d' ' -f2
}

# run_suites_whole <build folder>: every test program once as one process,
# its tests in a shuffled order, so that a test that leaves state behind for
# the next one fails here (ctest gives each test a process of its own). The
# time limit bounds a hang: the longest program takes about 5 minutes in the
# sanitizer build on a machine busy with other builds, and the pulse programs'
# tests alone over 40 minutes at a load of 60 on 8 cores.
# The programs that failed are listed in whole_failures.txt.
run_suites_whole() {
  local build=$1
  rm -f "$build/whole_failures.txt"
  (cd "$build" && suites_longest_first |
    xargs -P "$(nproc)" -I{} sh -c 'timeout 3600 "$1" --gtest_shuffle --gtest_brief=1 > "$1.whole.log" 2>&1 ||
      { cat "$1.whole.log"; echo "$1 failed as one process"; echo "${1##*/}" >> whole_failures.txt; exit 1; }' sh {})
}

# new_build_options <build folder> <options>...: the options, when the folder
# is new. A build folder made here compiles each target's files in batches
# (unity build), the quickest way from scratch; one that exists keeps its own
# settings, so that a developer's one-file edit still recompiles one file.
new_build_options() {
  [ -f "$1/CMakeCache.txt" ] || echo -DTERVALIX_UNITY=ON "${@:2}"
}

# The summary: one line for each build, in the order they ran.
summary=()
failed=0

# outcome <build name> <what failed, or nothing when it passed>
outcome() {
  if [ -n "$2" ]; then
    summary+=("$1: FAILED: $2")
    failed=1
  else
    summary+=("$1: passed")
  fi
}

# build_and_test <build name> <build folder> <cmake options>...
build_and_test() {
  local name=$1 build=$2 failures=""
  shift 2
  if ! cmake -S "$top" -B "$build" -G Ninja -DTERVALIX_TESTS=ON "$@" || ! cmake --build "$build"; then
    outcome "$name" "it did not build"
    return 0
  fi
  # ctest starts the tests that took longest first; a build folder that has
  # not run them yet takes the times of the build tested before it.
  if [ ! -f "$build/Testing/Temporary/CTestCostData.txt" ] && [ -n "${timed_build:-}" ]; then
    mkdir -p "$build/Testing/Temporary"
    cp "$timed_build/Testing/Temporary/CTestCostData.txt" "$build/Testing/Temporary/"
  fi
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  if ! (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600); then
    failures="ctest: $(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | paste -sd' ')"
  fi
  if ! run_suites_whole "$build"; then
    failures="${failures:+$failures; }failed as one process: $(paste -sd' ' "$build/whole_failures.txt" 2>/dev/null)"
  fi
  outcome "$name" "$failures"
  timed_build=$build
}

# A sanitizer build made here keeps line tables only (-g1): its reports still
# give file and line, and it compiles and links faster than with full
# debugging information.
build_and_test "sanitizer build (build-test)" "$top/build-test" -DCMAKE_BUILD_TYPE=Debug -DTERVALIX_SANITIZE=ON \
  $(new_build_options "$top/build-test" -DCMAKE_CXX_FLAGS_DEBUG=-g1)
# The Release build builds the benchmarks too, and its ctest runs each once,
# untimed, so that a change to the code under them cannot leave them broken.
build_and_test "Release build (build-release)" "$top/build-release" -DCMAKE_BUILD_TYPE=Release \
  -DTERVALIX_SANITIZE=OFF -DTERVALIX_BENCH=ON $(new_build_options "$top/build-release")

# The fuzz targets, built with clang, run once over their seeds and their
# regression inputs (no exploration), so that a mended finding stays mended.
if "$top/scripts/fuzz.sh" --check; then
  outcome "fuzz check (build-fuzz)" ""
else
  outcome "fuzz check (build-fuzz)" "a target did not build or failed on an input (see above)"
fi

echo "== scripts/test.sh"
printf '%s\n' "${summary[@]}"
exit "$failed"
