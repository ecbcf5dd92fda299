#!/usr/bin/python3
"""Two builds of the program on the same work, as whole processes: each job
is a command file run unattended (offscreen) by the program of each build,
from a fresh copy of its program folder, the two builds in turn (before,
after, before, after, ...) for ROUNDS rounds after one of each not counted.
A run's CPU time is the user and system time of its process and of every
process it started (os.wait4). Prints, a job a line, the median CPU seconds
of each build, the median of the rounds' ratios (after / before) and the
load average at the job's end.

The jobs are the long paths through the session's parts: reading a native
file of 100 000 and 1 000 000 samples, reading 100 000 and drawing their data
graph, writing them back, the CSV import through the delimited-text
converter, Correlation of two 100 000-sample series, ApEn of 5 000 samples,
the automatic Quillotan analysis and Gantrelo's cluster analysis.

Usage: builds_bench.py BEFORE_BIN AFTER_BIN [--rounds N] [JOB ...]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def native_lines(count, period=37):
    return "!HANDLE = benchmark\n" + "".join(
        f"{100.25 + i % period:g}\t{1.5 + i % 5:g}\t{10 * i}\t2\t-1.E35\t-1.E35\t-1.E35\n" for i in range(count))


def csv_lines(count):
    # The samples of native_lines, as native_reader_bench.py's CSV file holds them.
    return "time,conc,sd,reps\n" + "".join(f"{10 * i},{100.25 + i % 37:g},{1.5 + i % 5:g},2\n" for i in range(count))


QUILLOTAN_ANSWERS = "5.000000E-02\n1\n2.000000E-02\n1\n5.00000\n1\n1\n60.0000\n"

# name: (files to write: name -> lines, command lines)
JOBS = {
    "read_native_100000": ({"s.dat": lambda: native_lines(100000)}, "READ_NATIVE s.dat\n"),
    "read_native_1000000": ({"s.dat": lambda: native_lines(1000000)}, "READ_NATIVE s.dat\n"),
    "read_and_draw_100000": ({"s.dat": lambda: native_lines(100000)}, "Algorithm ApEn\nREAD_NATIVE s.dat\n"),
    "write_native_100000": ({"s.dat": lambda: native_lines(100000)}, "READ_NATIVE s.dat\nWRITE_NATIVE out.dat\n"),
    "csv_import_100000": ({"s.csv": lambda: csv_lines(100000)},
                          "Algorithm ApEn\nREAD_Text\ns.csv\n0\n1\n1\n2\n3\n4\n<EOF>\n"),
    "correlation_100000": ({"a.dat": lambda: native_lines(100000), "b.dat": lambda: native_lines(100000, 41)},
                           "READ_NATIVE a.dat\nREAD_NATIVE b.dat\nAlgorithm Correlation\nCORR_CALCULATE\n1\n2\n10\n"),
    "apen_5000": ({"s.dat": lambda: native_lines(5000)},
                  "READ_NATIVE s.dat\nAlgorithm ApEn\nAPEN_CALCULATE\n0\n1\n0.2\n10\n"),
    "quillotan_razevir_pulses": ({}, "READ_NATIVE razevir_pulses.dat\nAlgorithm Quillotan\nDECON_Automatic\n"
                                 + QUILLOTAN_ANSWERS),
    "gantrelo_10000": ({"s.dat": lambda: native_lines(10000)},
                       "READ_NATIVE s.dat\nAlgorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n30\n4\n"),
}


def timed(arguments, folder, environment):
    started = time.monotonic()
    process = subprocess.Popen(arguments, cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{arguments[0]} in {folder} ended with status {status}")
    return usage.ru_utime + usage.ru_stime, time.monotonic() - started


def prepare(scratch, label, bin_folder, files, commands):
    """A fresh copy of the program folder with the job's files in its data folder; returns the command line."""
    root = os.path.join(scratch, label)
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(bin_folder, root, symlinks=True)
    data = os.path.join(root, "data")
    os.makedirs(data, exist_ok=True)
    shutil.copy(os.path.join(HERE, "..", "examples", "razevir_pulses.dat"), data)
    for name, text in files.items():
        with open(os.path.join(data, name), "w") as out:
            out.write(text)
    command_file = os.path.join(data, "job.bat")
    with open(command_file, "w") as out:
        out.write(f"cd \"{data}\"\n{commands}EXIT\n")
    return [os.path.join(root, "tervalix"), "-@", command_file], data


def run_job(name, before_bin, after_bin, rounds, scratch, environment):
    writers, commands = JOBS[name]
    files = {file: write() for file, write in writers.items()}
    sides = {label: prepare(scratch, label, folder, files, commands)
             for label, folder in (("before", before_bin), ("after", after_bin))}
    for arguments, data in sides.values():
        timed(arguments, data, environment)
    times = {"before": [], "after": []}
    ratios = []
    for _ in range(rounds):
        for label in ("before", "after"):
            times[label].append(timed(*sides[label], environment))
        ratios.append(times["after"][-1][0] / times["before"][-1][0])
    before = statistics.median(t[0] for t in times["before"])
    after = statistics.median(t[0] for t in times["after"])
    print(f"{name:28s} before {before:8.3f} s  after {after:8.3f} s  ratio {statistics.median(ratios):.3f}"
          f"  (min {min(ratios):.3f}, max {max(ratios):.3f}; load {os.getloadavg()[0]:.1f})", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("jobs", nargs="*", default=list(JOBS))
    arguments = parser.parse_intermixed_args()
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(QT_QPA_PLATFORM="offscreen", TERVALIX_SEED="12345")
    print(f"{arguments.rounds} rounds, CPU of the process tree, medians; load {os.getloadavg()[0]:.1f} at the start")
    with tempfile.TemporaryDirectory() as scratch:
        for name in arguments.jobs:
            run_job(name, os.path.abspath(arguments.before), os.path.abspath(arguments.after), arguments.rounds,
                    scratch, environment)


if __name__ == "__main__":
    main()
