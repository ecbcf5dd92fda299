#!/usr/bin/python3
"""A short razevir series for the variance-of-fit triage tests, with the
probability each of its pulses is not needed, from scipy and statsmodels.

The model: basal secretion 0.1, C(0) 2, SD 4, one half-life of 40 and two
pulses, the second small, sampled every 10 minutes from 0 to 130 (14 points,
8 parameters: 6 degrees of freedom left). The concentration is the model's
integral taken numerically (scipy quad, through pulse_model_reference); each
sample gets Gaussian noise of half its uncertainty (5 % of the
concentration; numpy, fixed seed), so that the fit's residual variance lies
below 1 and the F test of the two sums decides.

For each pulse, its log height set to -10: the weighted residual sums with
(SS) and without it (SSp) over the samples as the test reads them (single
precision), F = ((SSp - SS) / 2) / (SS / nu2) with nu2 = 14 - 8, its level
from scipy's F(2, nu2) distribution, the chi-square level 1 - exp(-(SSp -
SS) / 2 * (1 - rho) / (1 + rho)) with rho = S / (1 + S), S the sum of the
residuals' autocorrelations about 0 (statsmodels acovf, not demeaned) from
lag 1 while they stay above 0; each level held between 0.495 and 0.9951, the
larger taken, and P = 1 - level.

Writes tests/deconv/reference/triage_level_series.txt: the model (basal, C0,
SD, half-life, position 1, log height 1, position 2, log height 2), a line
of each pulse's P, then one line per sample: time, concentration,
uncertainty. triage_level_between.txt holds the same series with the second
pulse larger (log height -0.65), whose level lies between 0.95 and 0.99.
Run it from anywhere: /usr/bin/python3 tests/reference/triage_level_series.py
"""
import math
import os

import numpy as np
from scipy import stats
from statsmodels.tsa.stattools import acovf

from pulse_model_reference import concentration

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference")

BASAL, C0, SD, HALF_LIFE = 0.1, 2.0, 4.0, 40.0
SERIES = {"triage_level_series.txt": [(30.0, 0.8), (90.0, -0.9)],
          "triage_level_between.txt": [(30.0, 0.8), (90.0, -0.65)]}
TIMES = np.arange(0.0, 130.0 + 1e-9, 10.0)
LOWEST_LEVEL, HIGHEST_LEVEL = 0.495, 0.9951


def model(pulses):
    return np.array([concentration(float(t), BASAL, C0, SD, [HALF_LIFE], [], pulses) for t in TIMES])


def serial_correlation(r):
    c = acovf(r, adjusted=False, demean=False, fft=False)
    S = 0.0
    for k in range(1, len(r)):
        if not c[k] > 0.0:
            break
        S += c[k] / c[0]
    return S / (1.0 + S)


def level(y, dy, pulses, p):
    with_pulse = (y - model(pulses)) / dy
    tested = list(pulses)
    tested[p] = (tested[p][0], -10.0)
    without = (y - model(tested)) / dy
    SS, SSp = float(np.sum(with_pulse ** 2)), float(np.sum(without ** 2))
    nu2 = len(y) - (4 + 2 * len(pulses))
    F = 0.5 * nu2 * (SSp / SS - 1.0)
    by_f = min(max(stats.f.cdf(F, 2, nu2), LOWEST_LEVEL), HIGHEST_LEVEL)
    rho = min(max(serial_correlation(with_pulse), 0.0), 0.999)
    known = 1.0 - math.exp(-0.5 * (SSp - SS) * (1.0 - rho) / (1.0 + rho))
    by_uncertainties = min(max(known, LOWEST_LEVEL), HIGHEST_LEVEL)
    return max(by_f, by_uncertainties), by_f, by_uncertainties


def write_series(name, pulses):
    rng = np.random.default_rng(20261216)
    truth = model(pulses)
    dys = np.maximum(0.05 * truth, 0.01)
    ys = truth + rng.normal(0.0, 0.5, size=truth.size) * dys
    # The samples as the test reads them, in single precision.
    y = np.array(["%.6f" % v for v in ys], dtype=np.float32).astype(float)
    dy = np.array(["%.6f" % v for v in dys], dtype=np.float32).astype(float)
    levels = [level(y, dy, pulses, p) for p in range(len(pulses))]
    lines = [" ".join("%r" % v for v in [BASAL, C0, SD, HALF_LIFE] + [x for p in pulses for x in p]),
             " ".join("%.9f" % (1.0 - l[0]) for l in levels)]
    for t, yi, dyi in zip(TIMES, ys, dys):
        lines.append("%.1f %.6f %.6f" % (t, yi, dyi))
    with open(os.path.join(OUT, name), "w") as out:
        out.write("\n".join(lines) + "\n")
    for l in levels:
        print("%s: level %.6f (F %.6f, chi-square %.6f)" % ((name,) + l))


def main():
    for name, pulses in SERIES.items():
        write_series(name, pulses)


if __name__ == "__main__":
    main()
