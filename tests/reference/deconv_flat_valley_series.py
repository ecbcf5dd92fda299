#!/usr/bin/python3
"""A razevir series whose fit ends in a long flat valley, for the
deconvolution fit tests.

The series is bench/pulse_grid.py's s20_one_hl with seed 4 (a tuning seed):
12 h sampled every 20 minutes, six pulses, one half-life; the start is the
one bench/deconv_fit_bench.py grid gives it (the true pulses moved, SD 5,
half-life 50). The weighted least-squares optimum of all 16 parameters comes
from scipy.optimize.least_squares on the benchmark's numpy model from that
start, every tolerance 1e-15.

Writes tests/deconv/reference/flat_valley_series.txt: a line with the start,
a line with the optimum and its weighted chi2, then one line per sample:
time, concentration, uncertainty (as the program reads them, in single
precision).
Run it from anywhere: /usr/bin/python3 tests/reference/deconv_flat_valley_series.py
"""
import os
import sys

import numpy as np
from scipy import optimize

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import deconv_fit_bench  # noqa: E402
import pulse_grid  # noqa: E402

OUT = os.path.join(HERE, "..", "deconv", "reference", "flat_valley_series.txt")
CONDITION, SEED = "s20_one_hl", 4


def main():
    t, y, dy, truth = pulse_grid.make_series(CONDITION, SEED)
    y = np.float32(y).astype(np.float64)
    dy = np.float32(dy).astype(np.float64)
    start = deconv_fit_bench.grid_start(CONDITION, SEED, t, y, truth)
    fit = optimize.least_squares(lambda p: (y - deconv_fit_bench.concentration(p, t)) / dy, start,
                                 ftol=1e-15, xtol=1e-15, gtol=1e-15)
    with open(OUT, "w") as out:
        out.write(" ".join(f"{v:.9g}" for v in start) + "\n")
        out.write(" ".join(f"{v:.9g}" for v in fit.x) + f" {np.sum(fit.fun ** 2):.10g}\n")
        for ti, yi, di in zip(t, y, dy):
            out.write(f"{ti:.9g} {yi:.9g} {di:.9g}\n")


if __name__ == "__main__":
    main()
