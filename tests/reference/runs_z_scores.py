#!/usr/bin/env python3
"""Writes runs_z_scores.txt: the runs test of residual series from
statsmodels' runstest_1samp (cutoff 0, continuity correction) and scipy's
normal distribution, one line "name runs mean sd z P" each, P the normal
probability below |z|.

Regenerate with /usr/bin/python3 runs_z_scores.py
"""
from pathlib import Path

import numpy as np
from scipy.stats import norm
from statsmodels.sandbox.stats.runs import runstest_1samp

series = {
    # More runs than expected: twelve residuals alternating in sign.
    "alternating12": np.array([1.0 if i % 2 == 0 else -1.0 for i in range(12)]),
}
lines = []
for name, x in series.items():
    positive = np.count_nonzero(x >= 0)
    negative = len(x) - positive
    runs = 1 + np.count_nonzero((x[1:] >= 0) != (x[:-1] >= 0))
    twice = 2.0 * positive * negative
    mean = twice / len(x) + 1.0
    sd = np.sqrt(twice * (twice - len(x)) / (len(x) ** 2 * (len(x) - 1)))
    z = abs(runstest_1samp(x, cutoff=0, correction=True)[0])
    lines.append(f"{name} {runs} {mean!r} {sd!r} {z!r} {norm.cdf(z)!r}")
Path(__file__).with_suffix(".txt").write_text("\n".join(lines) + "\n")
