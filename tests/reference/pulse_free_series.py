#!/usr/bin/python3
"""Seeded razevir series without secretion pulses, for the automatic
Quillotan analysis that finds no event and repeats itself once.

Each series has a known uncertainty DY at every sample and Gaussian noise of
exactly that SD from a fixed numpy seed, so that a model that fits the data
leaves a weighted chi-square per point near 1:
  pulse_free_flat_10.dat   48 samples every 10 minutes at a level of 9.7, DY 0.5;
  pulse_free_flat_2.dat    36 samples every 20 minutes at a level of 2.0, DY 0.1;
  pulse_free_rising.dat    48 samples every 15 minutes rising from 8 to 12
                           along an exponential approach (time constant 600
                           minutes), DY 0.4;
  pulse_free_falling.dat   48 samples every 15 minutes falling from 12 towards
                           7 (time constant 300 minutes), DY 0.4.
The rising and falling levels are what a constant basal secretion gives from
another start: the one-half-life model without pulses holds them exactly.
Run it from anywhere: /usr/bin/python3 tests/reference/pulse_free_series.py
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference")
REPS = 2


def write_series(name, handle, times, levels, dy, rng):
    lines = ["!HANDLE = " + handle, "!FILETYPE = razevir ng/ml"]
    for t, level in zip(times, levels):
        y = level + rng.normal(0.0, dy)
        lines.append("%.6f %g %g %d -1.E35 -1.E35 -1.E35" % (y, dy, t, REPS))
    with open(os.path.join(OUT, name), "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    rng = np.random.default_rng(20261216)
    t = 10.0 * np.arange(48)
    write_series("pulse_free_flat_10.dat", "razevir flat 9.7", t, np.full(t.size, 9.7), 0.5, rng)
    t = 20.0 * np.arange(36)
    write_series("pulse_free_flat_2.dat", "razevir flat 2.0", t, np.full(t.size, 2.0), 0.1, rng)
    t = 15.0 * np.arange(48)
    write_series("pulse_free_rising.dat", "razevir rising", t, 12.0 - 4.0 * np.exp(-t / 600.0), 0.4, rng)
    write_series("pulse_free_falling.dat", "razevir falling", t, 7.0 + 5.0 * np.exp(-t / 300.0), 0.4, rng)


if __name__ == "__main__":
    main()
