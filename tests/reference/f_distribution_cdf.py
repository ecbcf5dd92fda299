#!/usr/bin/env python3
"""Writes f_distribution_cdf.txt: the cumulative F(2, nu2) distribution from
scipy at the F values the deconvolution's significance tests meet, one row
"nu2 F cdf" each."""
from pathlib import Path

from scipy.stats import f

rows = []
for nu2 in (10, 20, 50):
    for F in (1.1, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0):
        rows.append(f"{nu2} {F} {f.cdf(F, 2, nu2):.9f}")
Path(__file__).with_suffix(".txt").write_text("\n".join(rows) + "\n")
