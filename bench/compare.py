#!/usr/bin/python3
"""Runs each Google Benchmark beside its peer script on the same work, the two
interleaved for several rounds (ours, peer, ours, peer, ...) so that both see
the same load, and prints the medians over the rounds of the real and the CPU
seconds of each side and their ratios (below 1: ours is faster). A benchmark
without a peer is timed alone. A benchmark's counters (such as
display_list_bytes) are printed too, from its last round.

Our CPU time is what Google Benchmark reports: the benchmark thread's, unless
the benchmark asks for MeasureProcessCPUTime(), which a benchmark whose work
runs on several threads must do; a benchmark whose work starts processes
reports their CPU time in the counter children_cpu_seconds, which is added
to it. A benchmark whose whole work is the process it starts (a start of a
program) reports that process's CPU time in the counter started_cpu_seconds,
which is then its CPU time alone: its own is the starting (a fork of the
benchmark's large process), which the peer's starting does not count either.
A peer's CPU time is its whole process's (bench/peer_timing.py).

Usage: bench/compare.py BENCH_FOLDER [--rounds N] [PATTERN ...]
BENCH_FOLDER holds the bench_<name> programs of a Release build made with
-DTERVALIX_BENCH=ON (see bench/README.md). With patterns, only the pairs whose
benchmark name contains one of them run. Rounds: 5 unless given.
"""
import argparse
import json
import os
import statistics
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

# (program, benchmark, peer script, peer arguments, what the peer is); a pair
# without a peer has None for its script.
PAIRS = [
    ("graph", "InterpretAndRender100000PointCurve", "graph_bench.py", ["agg"], "matplotlib Agg"),
] + [("startup", f"{benchmark}/iterations:10/process_time", "startup_bench.py", ["python"], "python3 -c pass")
      for benchmark in ("UnattendedStartAndExit", "FloorQtLibrariesLoaded", "FloorQtApplicationStarted",
                        "FloorQtWidgetShown", "FloorQtMainWindowShown")
] + [("irregularity", f"{benchmark}/{samples}/{surrogates}", "irregularity_bench.py", [kind, str(samples)],
       "numpy O(N^2)")
      for benchmark, kind in (("BM_ApenWithSurrogates", "apen"), ("BM_CrossApenWithSurrogates", "xapen"))
      for samples, surrogates in ((288, 1000), (1000, 1000), (3000, 100), (10000, 10))] + [
    ("native_reader", "BM_ReadNativeDataFile/100000/0", "native_reader_bench.py", ["read_csv"], "pandas.read_csv"),
    ("native_reader", "BM_ReadNativeDataFile/100000/0", "native_reader_bench.py", ["loadtxt"], "numpy.loadtxt"),
    ("native_reader", "BM_ReadNativeCommand/100000/iterations:1", "native_reader_bench.py", ["read_csv"], "pandas.read_csv"),
    ("native_reader", "BM_ReadNativeCommand/100000/iterations:1", "native_reader_bench.py", ["read_csv_graph"],
     "pandas.read_csv + matplotlib Agg"),
    ("native_reader", "BM_ImportCsvCommand/100000/iterations:1/process_time", "native_reader_bench.py",
     ["read_csv_import"], "pandas.read_csv"),
    ("native_reader", "BM_ImportCsvCommand/100000/iterations:1/process_time", "native_reader_bench.py",
     ["read_csv_import_graph"], "pandas.read_csv + matplotlib Agg"),
    ("native_reader", "BM_WriteDataFile/100000/1", "native_reader_bench.py", ["savetxt"], "numpy.savetxt"),
    ("model", "ModelCurve144Points20Pulses", "model_bench.py", ["numpy"], "numpy"),
    ("cosine", "CosineScanAndFit/288", "cosine_bench.py", ["numpy", "288"], "numpy lstsq scan"),
    ("cosine", "CosineScanAndFit/1000", "cosine_bench.py", ["numpy", "1000"], "numpy lstsq scan"),
    ("cosine", "CosineScanAndFit/5000", "cosine_bench.py", ["numpy", "5000"], "numpy lstsq scan"),
    ("cosine", "CosineCommand/288/process_time", "cosine_bench.py", ["numpy", "288"], "numpy lstsq scan"),
    ("cosine", "CosineCommand/1000/process_time", "cosine_bench.py", ["numpy", "1000"], "numpy lstsq scan"),
    ("cosine", "CosineCommand/5000/process_time", "cosine_bench.py", ["numpy", "5000"], "numpy lstsq scan"),
    ("deconv_fit", "FitEveryParameter/72", "deconv_fit_bench.py", ["72"], "scipy least_squares"),
    ("deconv_fit", "FitEveryParameter/144", "deconv_fit_bench.py", ["144"], "scipy least_squares"),
    ("deconv_fit", "FitEveryParameter/288", "deconv_fit_bench.py", ["288"], "scipy least_squares"),
    ("quillotan", "AutomaticAnalysis72Samples/process_time", None, [], None),
    ("quillotan", "AutomaticAnalysis144Samples/process_time", None, [], None),
] + [("quillotan", f"AutomaticAnalysis/{series}/process_time", None, [], None)
     for series in ("n144_1", "n144_2", "n144_3", "n288_1", "n288_2", "n288_3")]

GOOGLE_BENCHMARK_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
    "aggregate_unit",
}

SECONDS_OF_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def our_round(folder, program, benchmark):
    """Real and CPU seconds of one run of the benchmark, and its counters."""
    output = subprocess.run(
        [os.path.join(folder, "bench_" + program), "--benchmark_filter=^" + benchmark + "$",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    run = [run for run in json.loads(output)["benchmarks"] if run.get("run_type") == "iteration"][0]
    unit = SECONDS_OF_UNIT[run["time_unit"]]
    counters = {key: value for key, value in run.items() if key not in GOOGLE_BENCHMARK_FIELDS}
    if "started_cpu_seconds" in counters:
        return run["real_time"] * unit, counters["started_cpu_seconds"], counters
    return run["real_time"] * unit, run["cpu_time"] * unit + counters.get("children_cpu_seconds", 0.0), counters


def peer_round(script, arguments):
    """Real and CPU seconds the peer script reports on its last line."""
    output = subprocess.run(["/usr/bin/python3", os.path.join(HERE, script)] + arguments, check=True,
                            capture_output=True, text=True).stdout
    real, cpu = output.strip().splitlines()[-1].split()
    return float(real), float(cpu)


def load_average():
    return os.getloadavg()[0]


def compare(folder, pair, rounds):
    program, benchmark, script, arguments, peer = pair
    ours, theirs, loads = [], [], []
    counters = {}
    for _ in range(rounds):
        loads.append(load_average())
        real, cpu, counters = our_round(folder, program, benchmark)
        ours.append((real, cpu))
        if script is not None:
            theirs.append(peer_round(script, arguments))
    real, cpu = (statistics.median(side) for side in zip(*ours))
    line = f"{benchmark}: real {real:.4g} s, CPU {cpu:.4g} s"
    if theirs:
        peer_real, peer_cpu = (statistics.median(side) for side in zip(*theirs))
        line += (f"; {peer} real {peer_real:.4g} s, CPU {peer_cpu:.4g} s;"
                 f" ratio real {real / peer_real:.2f}, CPU {cpu / peer_cpu:.2f}")
    line += f" (median of {rounds}, load {min(loads):.0f} to {max(loads):.0f})"
    line += "".join(f", {key} {value:.6g}" for key, value in counters.items())
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("patterns", nargs="*")
    options = parser.parse_intermixed_args()
    for pair in PAIRS:
        if not options.patterns or any(pattern in pair[1] for pattern in options.patterns):
            compare(options.folder, pair, options.rounds)


if __name__ == "__main__":
    main()
