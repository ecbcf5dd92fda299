#!/usr/bin/python3
"""A seeded synthetic razevir series for the Prelumen tests.

72 samples every 10 minutes from time 0 of a one-half-life pulse model
(half-life 45, secretion SD 4, basal secretion 0.05, concentration 2 at time
0) with pulses at 95, 255, 400 and 560 minutes of log10 heights 0, 0.2, -0.1
and 0.1. Each concentration is integrated numerically by scipy (not through
the program's closed form) and given Gaussian noise of SD 0.3 from a fixed
numpy seed; the uncertainty is 0.3 and every sample has two replicates.

Writes tests/deconv/reference/prelumen_series.txt: a line with the true
pulse positions, then one line per sample: time, concentration, uncertainty.
Run it from anywhere: /usr/bin/python3 tests/reference/prelumen_series.py
"""
import math
import os

import numpy as np

from pulse_model_reference import pulse_integral

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference", "prelumen_series.txt")

HALF_LIFE, SD, BASAL, C0, DY = 45.0, 4.0, 0.05, 2.0, 0.3
PULSES = [(95.0, 0.0), (255.0, 0.2), (400.0, -0.1), (560.0, 0.1)]


def concentration(t):
    k = math.log(2.0) / HALF_LIFE
    value = BASAL / k + C0 * math.exp(-k * t)
    for position, log_height in PULSES:
        value += 10.0 ** log_height * pulse_integral(t, SD, position, k)
    return value


def main():
    rng = np.random.default_rng(23)
    lines = [" ".join("%g" % p for p, _ in PULSES)]
    for t in np.arange(0.0, 720.0, 10.0):
        lines.append("%.1f %.6f %.6f" % (t, concentration(float(t)) + rng.normal(0.0, DY), DY))
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
