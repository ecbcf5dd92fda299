#!/usr/bin/python3
"""Razevir series of the benchmarks' generator whose fit from the benchmark's
start is hard, for the deconvolution fit tests.

Each is a series of bench/pulse_grid.py with the start bench/deconv_fit_bench.py
grid gives it (the true pulses moved, SD 5, half-life 50, or 25 and 75 with
fraction 0.5 for two half-lives). The weighted least-squares optimum of all
its parameters comes from scipy.optimize.least_squares on the benchmark's
numpy model from that start, every tolerance 1e-15.

- flat_valley_series.txt: s20_one_hl, seed 4 (a tuning seed): 12 h sampled
  every 20 minutes, six pulses, one half-life. Its optimum lies along a long
  flat valley of the SD, the half-life and the basal secretion.
- two_paths_series.txt: 8 h sampled every 10 minutes, two half-lives, four
  pulses: the generator with that sampling added as condition
  "s10h8_two_hl" (its 26th, after "s10h8_pairs"), seed 11; no seed set of the
  benchmarks. From the start, least-squares steps part for two minima 0.9 %
  apart in chi2 as their trust-region steps are taken closer to the radius.

Writes each into tests/deconv/reference/: a line with the start, a line with
the optimum and its weighted chi2, then one line per sample: time,
concentration, uncertainty (as the program reads them, in single precision).
Run it from anywhere: /usr/bin/python3 tests/reference/deconv_grid_fit_series.py
"""
import os
import sys

import numpy as np
from scipy import optimize

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import deconv_fit_bench  # noqa: E402
import pulse_grid  # noqa: E402

pulse_grid.SAMPLINGS["s10h8"] = (8.0, 10.0)
pulse_grid.CONDITIONS += ["s10h8_pairs", "s10h8_two_hl"]
SERIES = {"flat_valley_series.txt": ("s20_one_hl", 4), "two_paths_series.txt": ("s10h8_two_hl", 11)}


def write(name, condition, seed):
    t, y, dy, truth = pulse_grid.make_series(condition, seed)
    y = np.float32(y).astype(np.float64)
    dy = np.float32(dy).astype(np.float64)
    start = deconv_fit_bench.grid_start(condition, seed, t, y, truth)
    components = len(truth["half_lives"])
    fit = optimize.least_squares(lambda p: (y - deconv_fit_bench.concentration(p, t, components)) / dy, start,
                                 ftol=1e-15, xtol=1e-15, gtol=1e-15)
    with open(os.path.join(HERE, "..", "deconv", "reference", name), "w") as out:
        out.write(" ".join(f"{v:.9g}" for v in start) + "\n")
        out.write(" ".join(f"{v:.9g}" for v in fit.x) + f" {np.sum(fit.fun ** 2):.10g}\n")
        for ti, yi, di in zip(t, y, dy):
            out.write(f"{ti:.9g} {yi:.9g} {di:.9g}\n")


def main():
    for name, (condition, seed) in SERIES.items():
        write(name, condition, seed)


if __name__ == "__main__":
    main()
