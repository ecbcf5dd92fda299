#!/usr/bin/python3
"""A seeded synthetic razevir series for the deconvolution fit tests.

One secretion pulse on a basal secretion, eliminated with one half-life,
sampled every 10 minutes; the concentration is the model's integral taken
numerically (scipy quad), not through the program's closed form, and each
value gets Gaussian noise of 1.5 % of the concentration (numpy, fixed seed).
The weighted least-squares optimum of the six parameters for these samples
comes from scipy's least_squares on the model written with scipy's exact erf.

Writes tests/deconv/reference/one_pulse_series.txt: a line with the true
parameters (basal, C0, SD, half-life, position, log height), a line with the
least-squares optimum and its RMS weighted residual, then one line per
sample: time, concentration, uncertainty.
Run it from anywhere: /usr/bin/python3 tests/reference/deconv_one_pulse_series.py
"""
import math
import os

import numpy as np
from scipy import optimize, special

from pulse_model_reference import pulse_integral

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference", "one_pulse_series.txt")

BASAL, C0, SD, HALF_LIFE, POSITION, LOG_HEIGHT = 0.05, 3.0, 4.0, 45.0, 213.0, 0.5
CV = 0.015


def concentration(t):
    k = math.log(2.0) / HALF_LIFE
    value = BASAL / k + C0 * math.exp(-k * t)
    value += 10.0 ** LOG_HEIGHT * pulse_integral(t, SD, POSITION, k)
    return value


def closed_form(p, t):
    basal, c0, sd, half_life, position, log_height = p
    k = math.log(2.0) / half_life
    a = sd * k / math.sqrt(2.0)
    G = lambda z: math.sqrt(math.pi) / 2.0 * (1.0 + special.erf(z))
    z1 = (t - position) / (sd * math.sqrt(2.0)) - a
    z0 = -position / (sd * math.sqrt(2.0)) - a
    pulse = 10.0 ** log_height * sd * math.sqrt(2.0) * np.exp(a * a - k * (t - position)) * (G(z1) - G(z0))
    return basal / k + c0 * np.exp(-k * t) + np.where(t > 0, pulse, 0.0)


def least_squares_optimum(t, y, dy):
    residual = lambda p: (y - closed_form(p, t)) / dy
    start = [BASAL, C0, SD, HALF_LIFE, POSITION, LOG_HEIGHT]
    fit = optimize.least_squares(residual, start, xtol=1e-15, ftol=1e-15, gtol=1e-15)
    return list(fit.x), math.sqrt(np.mean(fit.fun ** 2))


def main():
    rng = np.random.default_rng(20261214)
    times = np.arange(0.0, 600.0 + 1e-9, 10.0)
    ys, dys = [], []
    for t in times:
        c = concentration(float(t))
        dys.append(CV * c)
        ys.append(c + rng.normal(0.0, CV * c))
    # The samples as the test reads them, in single precision.
    y = np.array(["%.6f" % v for v in ys], dtype=np.float32).astype(float)
    dy = np.array(["%.6f" % v for v in dys], dtype=np.float32).astype(float)
    optimum, rms = least_squares_optimum(times, y, dy)
    lines = [" ".join("%r" % v for v in (BASAL, C0, SD, HALF_LIFE, POSITION, LOG_HEIGHT)),
             " ".join("%.9g" % v for v in optimum + [rms])]
    for t, yi, dyi in zip(times, ys, dys):
        lines.append("%.1f %.6f %.6f" % (t, yi, dyi))
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
