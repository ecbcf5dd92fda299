#!/usr/bin/python3
"""Peer of startup_bench.cpp: `python3 -c pass` started and waited for, the
least a scripting user's tool costs to start; the whole started process is
timed (its CPU time from the waited-for children's accounting).
Prints the mean real and CPU seconds of one start (bench/peer_timing.py).
Usage: startup_bench.py python
"""
import resource
import subprocess
import sys
import time

from peer_timing import report

RUNS = 10


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main():
    if sys.argv[1:] != ["python"]:
        sys.exit(__doc__)
    real_start, cpu_start = time.perf_counter(), children_cpu()
    for _ in range(RUNS):
        subprocess.run(["/usr/bin/python3", "-c", "pass"], check=True)
    report((time.perf_counter() - real_start) / RUNS, (children_cpu() - cpu_start) / RUNS)


if __name__ == "__main__":
    main()
