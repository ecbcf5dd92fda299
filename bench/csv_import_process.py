#!/usr/bin/python3
"""The whole CSV import as a user meets it, timed as whole processes: the
program of a build (a copy of its program folder in a scratch folder) started
with no display on a command file that selects ApEn, imports the CSV file of
native_reader_bench.py (SAMPLES rows) through READ_Text, the installed
delimited-text converter, with its answers replayed (the data graph of every
point drawn), and exits; beside it the Python one-liner
`python3 -c "import pandas; pandas.read_csv(f)"` on the same file. The two
run in turn (ours, peer, ours, peer, ...) for ROUNDS rounds after one of each
not counted; a side's CPU time is the user and system time of its process and
of every process it started (os.wait4). Prints the medians of each side's CPU
and real seconds and the median of the rounds' CPU ratios (ours / peer).

Usage: csv_import_process.py BIN_FOLDER [ROUNDS [SAMPLES]]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from native_reader_bench import csv_lines


def timed(arguments, environment):
    started = time.monotonic()
    process = subprocess.Popen(arguments, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{arguments[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime, time.monotonic() - started


def main():
    bin_folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    samples = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    with tempfile.TemporaryDirectory() as folder:
        program_folder = os.path.join(folder, "bin")
        shutil.copytree(bin_folder, program_folder)
        csv_file = os.path.join(folder, "series.csv")
        with open(csv_file, "w") as out:
            out.write(csv_lines(samples))
        commands = os.path.join(folder, "import.bat")
        with open(commands, "w") as out:
            out.write(f"Algorithm ApEn\nREAD_Text\n{csv_file}\n0\n1\n1\n2\n3\n4\n<EOF>\nEXIT\n")
        ours = [os.path.join(program_folder, "tervalix"), "@" + commands]
        peer = ["/usr/bin/python3", "-c", f"import pandas; pandas.read_csv({csv_file!r})"]
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        timed(ours, environment)
        timed(peer, environment)
        ours_times, peer_times, ratios = [], [], []
        for _ in range(rounds):
            ours_times.append(timed(ours, environment))
            peer_times.append(timed(peer, environment))
            ratios.append(ours_times[-1][0] / peer_times[-1][0])
    for name, times in (("ours", ours_times), ("peer", peer_times)):
        cpu = statistics.median(t[0] for t in times)
        real = statistics.median(t[1] for t in times)
        print(f"{name}: {cpu:.3f} s CPU ({real:.3f} real)")
    print(f"ratio (median of {rounds} rounds): {statistics.median(ratios):.3f}; load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
