#!/usr/bin/python3
"""Writes sheet_statistics.txt: reference values of the sheet statistics from
scipy. Lines "betai a b x I" hold scipy.special.betainc; a line "pair n"
begins a case of two untied series of n single-precision values, followed by
"x ..." and "y ..." and the line "stats r p_r rho p_rho tau p_tau" from
pearsonr, spearmanr and kendalltau(method="asymptotic")."""
from pathlib import Path

import numpy as np
from scipy.special import betainc
from scipy.stats import kendalltau, pearsonr, spearmanr

rows = []
for a, b, x in [(0.5, 0.5, 0.2), (1.5, 0.5, 0.9), (2.0, 3.0, 0.4), (5.0, 0.5, 0.667),
                (10.0, 0.5, 0.95), (0.5, 0.5, 0.999), (25.0, 0.5, 0.8), (3.0, 7.0, 0.05),
                (48.5, 0.5, 0.97), (1.0, 0.5, 0.5), (7.5, 2.5, 0.73), (0.8, 4.0, 0.01)]:
    a, b, x = (np.float32(v) for v in (a, b, x))
    rows.append(f"betai {a!r} {b!r} {x!r} {betainc(float(a), float(b), float(x)):.9g}")

rng = np.random.default_rng(20261214)
for n, coupling in [(5, 0.9), (6, -0.5), (8, 0.3), (13, 0.7), (30, 0.1), (30, -0.8), (100, 0.25)]:
    while True:
        x = rng.normal(10.0, 3.0, n).astype(np.float32)
        y = (coupling * x + rng.normal(0.0, 2.0, n)).astype(np.float32)
        if len(set(x.tolist())) == n and len(set(y.tolist())) == n:
            break
    xd, yd = x.astype(float), y.astype(float)
    r, p_r = pearsonr(xd, yd)
    rho, p_rho = spearmanr(xd, yd)
    tau, p_tau = kendalltau(xd, yd, method="asymptotic")
    rows.append(f"pair {n}")
    rows.append("x " + " ".join(f"{v!r}" for v in x.tolist()))
    rows.append("y " + " ".join(f"{v!r}" for v in y.tolist()))
    rows.append(f"stats {r:.9g} {p_r:.9g} {rho:.9g} {p_rho:.9g} {tau:.9g} {p_tau:.9g}")
Path(__file__).with_suffix(".txt").write_text("\n".join(rows) + "\n")
