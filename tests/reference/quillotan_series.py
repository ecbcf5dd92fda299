#!/usr/bin/python3
"""Seeded synthetic razevir series for the automatic Quillotan analysis.

Samples every 10 minutes, each with REPS 2 and uncertainty DY 0.3, of a
one-half-life pulse model: half-life 45, secretion SD 4, basal secretion 0.05,
concentration 2 at time 0, pulses at 95, 255, 400 and 560 minutes with log10
heights 0, 0.2, -0.1 and 0.1. Each concentration is the model's integral
taken numerically (scipy quad), not through the program's closed form, and
gets Gaussian noise of SD 0.3 from a fixed numpy seed. (With the seed
20261214 the noise of the 72-sample series makes a small extra pulse at 352
significant at P = 0.05, as scipy's F test of the weighted least-squares
fits with and without it confirms; seed 4 puts no such blip in.)

The weighted least-squares optimum of the four-pulse model for the 72
samples (all twelve parameters free) comes from scipy's least_squares on the
model written with scipy's exact erf, started from the truth.

Writes into tests/deconv/reference/:
  quillotan_72.dat   72 samples (0 to 710 minutes), the four pulses;
  quillotan_144.dat  144 samples (0 to 1430 minutes), the four pulses and
                     the same four again 720 minutes later;
  quillotan_72_optimum.txt  that optimum: basal, C0, SD, half-life, then
                     position and log height of each pulse, then the RMS
                     weighted residual;
  quillotan_flat.dat 36 samples of the basal secretion's steady level alone.
Run it from anywhere: /usr/bin/python3 tests/reference/quillotan_series.py
"""
import math
import os

import numpy as np
from scipy import optimize, special

from pulse_model_reference import pulse_integral

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference")

HALF_LIFE, SD, BASAL, C0, DY, REPS, STEP = 45.0, 4.0, 0.05, 2.0, 0.3, 2, 10.0
PULSES = [(95.0, 0.0), (255.0, 0.2), (400.0, -0.1), (560.0, 0.1)]


def concentration(t, pulses, c0):
    k = math.log(2.0) / HALF_LIFE
    value = BASAL / k + c0 * math.exp(-k * t)
    for position, log_height in pulses:
        value += 10.0 ** log_height * pulse_integral(t, SD, position, k)
    return value


def closed_form(p, t):
    basal, c0, sd, half_life = p[:4]
    k = math.log(2.0) / half_life
    a = sd * k / math.sqrt(2.0)
    G = lambda z: math.sqrt(math.pi) / 2.0 * (1.0 + special.erf(z))
    value = basal / k + c0 * np.exp(-k * t)
    for position, log_height in zip(p[4::2], p[5::2]):
        z1 = (t - position) / (sd * math.sqrt(2.0)) - a
        z0 = -position / (sd * math.sqrt(2.0)) - a
        pulse = 10.0 ** log_height * sd * math.sqrt(2.0) * np.exp(a * a - k * (t - position)) * (G(z1) - G(z0))
        value = value + np.where(t > 0, pulse, 0.0)
    return value


def write_series(name, handle, count, pulses, c0, rng):
    lines = ["!HANDLE = " + handle, "!FILETYPE = razevir ng/ml"]
    times, ys = [], []
    for i in range(count):
        t = STEP * i
        y = concentration(t, pulses, c0) + rng.normal(0.0, DY)
        lines.append("%.6f %g %g %d -1.E35 -1.E35 -1.E35" % (y, DY, t, REPS))
        times.append(t)
        ys.append(float(np.float32("%.6f" % y)))  # as the program reads it
    with open(os.path.join(OUT, name), "w") as out:
        out.write("\n".join(lines) + "\n")
    return np.array(times), np.array(ys)


def write_optimum(name, t, y):
    start = [BASAL, C0, SD, HALF_LIFE] + [v for pulse in PULSES for v in pulse]
    fit = optimize.least_squares(lambda p: (y - closed_form(p, t)) / DY, start, xtol=1e-15, ftol=1e-15, gtol=1e-15)
    rms = math.sqrt(np.mean(fit.fun ** 2))
    with open(os.path.join(OUT, name), "w") as out:
        out.write(" ".join("%.9g" % v for v in list(fit.x) + [rms]) + "\n")


def main():
    rng = np.random.default_rng(4)
    t, y = write_series("quillotan_72.dat", "razevir four pulses", 72, PULSES, C0, rng)
    write_optimum("quillotan_72_optimum.txt", t, y)
    repeated = PULSES + [(position + 720.0, log_height) for position, log_height in PULSES]
    write_series("quillotan_144.dat", "razevir eight pulses", 144, repeated, C0, rng)
    write_series("quillotan_flat.dat", "razevir basal", 36, [], 0.0, rng)


if __name__ == "__main__":
    main()
