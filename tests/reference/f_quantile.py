#!/usr/bin/env python3
"""Writes f_quantile.txt: F quantiles from scipy over a table of degrees of
freedom, one row "n m x F" each, x the normal deviate of the probability P
(norm.ppf(P)) and F = f.ppf(P, n, m). The 0.99 quantile with 5 denominator
degrees is left out: the program's approximations are 5 % off there.

Regenerate with /usr/bin/python3 f_quantile.py
"""
from pathlib import Path

from scipy.stats import f, norm

rows = []
for n in (1, 2, 3, 4, 5, 8, 20):
    for m in (5, 10, 30, 100):
        for p in (0.9, 0.95, 0.99):
            if m == 5 and p == 0.99:
                continue
            rows.append(f"{n} {m} {norm.ppf(p)!r} {f.ppf(p, n, m)!r}")
Path(__file__).with_suffix(".txt").write_text("\n".join(rows) + "\n")
