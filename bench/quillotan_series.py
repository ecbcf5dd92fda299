#!/usr/bin/python3
"""Writes the seeded razevir series of quillotan_bench.cpp into bench/data/:
quillotan_n144_<seed>.dat (144 samples every 10 minutes, 6 to 14 pulses) and
quillotan_n288_<seed>.dat (288 every 5 minutes, 6 to 16 pulses) for seeds 1
to 3, from the designs of tests/reference/pulse_benchmark_series.py, as
native data files (Y, DY, X, REPS). Run it again only to change them:
/usr/bin/python3 bench/quillotan_series.py
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "reference"))
import pulse_benchmark_series  # noqa: E402


def main():
    with tempfile.TemporaryDirectory() as folder:
        for design in ("n144", "n288"):
            for seed in (1, 2, 3):
                pulse_benchmark_series.write_series(folder, design, seed)
                with open(os.path.join(folder, f"{design}_{seed}.fix")) as f:
                    rows = [line.split() for line in f.read().split("\n")[1:] if line.strip()]
                with open(os.path.join(HERE, "data", f"quillotan_{design}_{seed}.dat"), "w") as out:
                    out.write(f"!HANDLE = razevir {design} seed {seed}\n!FILETYPE = razevir ng/ml\n")
                    for y, dy, x, reps in rows:
                        out.write(f"{float(y):.6g} {float(dy):.6g} {float(x):g} {int(float(reps))} -1.E35 -1.E35 -1.E35\n")


if __name__ == "__main__":
    main()
