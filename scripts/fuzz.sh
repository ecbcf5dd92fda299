#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz, and runs them.
#
#   scripts/fuzz.sh [seconds]  explores with every target for the given time
#                              (default 60) and prints per target the CPU
#                              time, executions, coverage and findings
#   scripts/fuzz.sh --check    runs every target once over its seeds and its
#                              regression inputs, without exploring; fails
#                              when one of them fails
#
# Exploration runs FUZZ_JOBS targets side by side (default: one per core),
# each in one process that is started again after a finding until its time
# is up; FUZZ_TARGETS names the targets (default: all). The corpus grown
# stays in build-fuzz/corpus; findings go to build-fuzz/findings/<target>/,
# to be turned into regression inputs in fuzz/regressions/<target>/ and a
# test in the target's own suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
all_targets="native_reader preprocessor graphics_interpreter formula edit_format number_reader command_line text_import text_export
  update_list answer_file converter_list user_registry tips defaults_file batch_queue pulse_programs pulse_readback
  workbook_converter job_log converter_argument_file"
targets=${FUZZ_TARGETS:-$all_targets}
jobs=${FUZZ_JOBS:-$(nproc)}

# A new build folder compiles each target's files in batches (unity build),
# the quickest way from scratch; one that exists keeps its own settings.
options=()
[ -f "$build/CMakeCache.txt" ] || options=(-DTERVALIX_UNITY=ON)
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DTERVALIX_FUZZ=ON -DTERVALIX_TESTS=OFF "${options[@]}" \
  >/dev/null
cmake --build "$build" --target fuzz_targets

# One file per line of a text (formats, formulas) in the folder.
lines_as_files() {
  local folder=$1 n=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >"$folder/line_$((n += 1))"
  done
}

# The seeds of a target: its own in fuzz/seeds and the fixtures, examples and
# golden files of the same kind.
make_seeds() {
  local target=$1 seeds="$build/seeds/$1"
  rm -rf "$seeds"
  mkdir -p "$seeds"
  cp "$top/fuzz/seeds/$target/"* "$seeds/"
  case $target in
    native_reader | preprocessor | number_reader) cp "$top/examples/"*.dat "$seeds/" ;;
    graphics_interpreter) find "$top/tests" "$top/examples" -name '*.grf' -exec cp {} "$seeds/" \; ;;
    formula) cut -f2 "$top/tests/reference/formula_reference.txt" | lines_as_files "$seeds" ;;
    edit_format)
      { sed -n 's/^@@ //p' "$top/tests/reference/edit_format_cases.txt"
        grep -rhoE '(format_values|edit_format)\("[^"]+"' "$top/src" | sed -E 's/^[a-z_]+\("//; s/"$//'
      } | sort -u | lines_as_files "$seeds" ;;
    command_line) cp "$top/examples/"*.bat "$seeds/" ;;
    tips) cp "$top/system/crumbs.cfs" "$seeds/" ;;
    converter_list) cp "$top/system/"*.ini "$seeds/" ;;
  esac
}

# The inputs a check runs: seeds and regression inputs.
check_inputs() {
  find "$build/seeds/$1" -type f
  [ -d "$top/fuzz/regressions/$1" ] && find "$top/fuzz/regressions/$1" -type f
  return 0
}

# The limits of a check. The readers of graph and data files must handle any
# file within 256 MB and 10 s (the sanitizers' own share included: an empty
# graph takes 77 MB); the others keep wider ones.
check_limits() {
  case $1 in
    graphics_interpreter | native_reader | preprocessor) echo "-timeout=10 -rss_limit_mb=256" ;;
    *) echo "-timeout=30 -rss_limit_mb=4096" ;;
  esac
}

# The limits of an exploration: the time an input may take and the largest
# input made. Graphics files and the workbook converter's inputs reach a
# megabyte, so that memory or time growing with the size of a file shows;
# each workbook input starts a Python process.
explore_limits() {
  case $1 in
    graphics_interpreter) echo "-timeout=10 -max_len=1048576" ;;
    workbook_converter) echo "-timeout=60 -max_len=1048576" ;;
    converter_argument_file) echo "-timeout=60 -max_len=4096" ;;
    *) echo "-timeout=10 -max_len=4096" ;;
  esac
}

if [ "${1:-}" = "--check" ]; then
  export QT_QPA_PLATFORM=offscreen
  for target in $targets; do
    make_seeds "$target"
    echo "fuzz check: $target"
    mapfile -t inputs < <(check_inputs "$target")
    "$build/fuzz/fuzz_$target" $(check_limits "$target") "${inputs[@]}" >"$build/check_$target.log" 2>&1 ||
      { tail -n 40 "$build/check_$target.log"; echo "fuzz check failed: $target"; exit 1; }
  done
  exit 0
fi

seconds=${1:-60}
export QT_QPA_PLATFORM=offscreen

# Explores with one target until its time is up; its totals go to
# build-fuzz/summary_<target>.
explore() {
  local target=$1 end=$((SECONDS + seconds)) cpu=0 runs=0 cov=0 used
  local corpus="$build/corpus/$target" findings="$build/findings/$target/" log="$build/fuzz_$target.log"
  mkdir -p "$corpus" "$findings"
  # The targets that write files (a session, the converters' files) wait on
  # the disk far more than they compute: their scratch files go to memory
  # where there is a memory file system.
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR="/dev/shm/tervalix_fuzz_$target"
    mkdir -p "$TMPDIR"
  fi
  : >"$log"
  while [ $SECONDS -lt "$end" ]; do
    /usr/bin/time -f '%U %S' -o "$build/time_$target" "$build/fuzz/fuzz_$target" -print_final_stats=1 \
      -max_total_time=$((end - SECONDS)) -rss_limit_mb=2048 $(explore_limits "$target") \
      -dict="$top/fuzz/dict/$target.dict" -artifact_prefix="$findings" \
      "$corpus" "$build/seeds/$target" >"$log.run" 2>&1 || true
    cat "$log.run" >>"$log"
    # The last line of time's output (a first line may report an exit status).
    used=$(tail -n 1 "$build/time_$target" | awk '{printf "%.0f", $1 + $2}')
    cpu=$((cpu + used))
    runs=$((runs + $(sed -n 's/^stat::number_of_executed_units: *//p' "$log.run" | tail -n 1 | grep . || echo 0)))
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2 || echo 0)
  done
  rm -f "$log.run"
  case ${TMPDIR:-} in /dev/shm/tervalix_fuzz_*) rm -rf "$TMPDIR" ;; esac
  printf '%-22s cpu %6ss  executions %10s  coverage %6s  findings %3s\n' "$target" "$cpu" "$runs" "${cov:-0}" \
    "$(find "$findings" -type f | wc -l)" >"$build/summary_$target"
}

for target in $targets; do
  make_seeds "$target"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  explore "$target" &
done
wait
for target in $targets; do cat "$build/summary_$target"; done
