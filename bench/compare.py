#!/usr/bin/python3
"""Runs each Google Benchmark that has a peer beside the peer's script, in one
run on the same work, and prints both times and their ratio (below 1: ours is
faster). A benchmark's counters (such as display_list_bytes) are printed too.

Usage: bench/compare.py BENCH_FOLDER
BENCH_FOLDER holds the bench_<name> programs of a Release build made with
-DTERVALIX_BENCH=ON (see bench/README.md).
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# (program, benchmark, peer script, peer argument, what the peer is)
PAIRS = [
    ("graph", "InterpretAndRender100000PointCurve", "graph_bench.py", "agg", "matplotlib Agg"),
    ("irregularity", "BM_ApenWithSurrogates", "irregularity_bench.py", "apen", "numpy brute force"),
    ("irregularity", "BM_CrossApenWithSurrogates", "irregularity_bench.py", "xapen", "numpy brute force"),
    ("native_reader", "BM_ReadNativeDataFile/100000/0", "native_reader_bench.py", "read_csv", "pandas.read_csv"),
    ("native_reader", "BM_ReadNativeDataFile/100000/0", "native_reader_bench.py", "loadtxt", "numpy.loadtxt"),
    ("native_reader", "BM_WriteDataFile/100000/1", "native_reader_bench.py", "savetxt", "numpy.savetxt"),
    ("model", "ModelCurve144Points20Pulses", "model_bench.py", "numpy", "numpy"),
]

GOOGLE_BENCHMARK_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
    "aggregate_unit",
}

SECONDS_OF_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def our_result(folder, program, benchmark):
    """The best real time (seconds) of five repetitions, and the counters."""
    output = subprocess.run(
        [os.path.join(folder, "bench_" + program), "--benchmark_filter=^" + benchmark + "$",
         "--benchmark_repetitions=5", "--benchmark_format=json"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    runs = [run for run in json.loads(output)["benchmarks"] if run.get("run_type") == "iteration"]
    best = min(runs, key=lambda run: run["real_time"])
    counters = {key: value for key, value in best.items() if key not in GOOGLE_BENCHMARK_FIELDS}
    return best["real_time"] * SECONDS_OF_UNIT[best["time_unit"]], counters


def peer_seconds(script, argument):
    output = subprocess.run(["/usr/bin/python3", os.path.join(HERE, script), argument], check=True,
                            capture_output=True, text=True).stdout
    return float(output.split()[-1])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for program, benchmark, script, argument, peer in PAIRS:
        ours, counters = our_result(sys.argv[1], program, benchmark)
        theirs = peer_seconds(script, argument)
        extra = "".join(f", {key} {value:.0f}" for key, value in counters.items())
        print(f"{benchmark}: {ours:.4f} s, {peer} {theirs:.4f} s, ratio {ours / theirs:.2f}{extra}")


if __name__ == "__main__":
    main()
