#!/usr/bin/env python3
"""The open-limit cases of the cosine test (CosineLimits,
AMeanSideIsOpenExactlyWhereItsProfileStaysUnderTheCriticalSum): 8 hourly
razevir samples, the period held at 24 h and amplitude, phase and mean fitted
(k = 3 of n = 8). With the period held the model is linear in (cos, sin, 1),
so the profile of the mean is exact: SS(m) = SS_min + q (m - m_hat)^2. The
critical sum is SS_min times min(1 + (k / (n - k)) F(k, n - k), F(n - k,
n - k)) at P = 0.682 (the quotient k / (n - k) in single precision). For each
row the distance d puts SS(m_hat + 3 d) at the row's multiple of SS_min;
a side at m_hat +- d is open when that sum (and those at 1.5 d and 2 d) stays
at most the critical sum.

Regenerate with /usr/bin/python3 cosine_open_limits.py
"""
import numpy as np
from scipy.stats import f

P, n, k, period = 0.682, 8, 3, 24.0
rng = np.random.default_rng(110)
t = np.arange(n, dtype=np.float64)
y = (10 + 0.6 * np.cos(2 * np.pi * (t - 8) / period) + rng.normal(0, 0.8, n)).astype(np.float32)
dy = np.float32(0.8)

X = np.column_stack([np.cos(2 * np.pi * t / period), np.sin(2 * np.pi * t / period), np.ones(n)])
w = 1 / float(dy) ** 2
A = X.T @ (w * X)
coef = np.linalg.solve(A, X.T @ (w * y.astype(np.float64)))
ss_min = float(w * np.sum((y - X @ coef) ** 2))
q = 1 / np.linalg.inv(A)[2, 2]
df = n - k
ratio = min(1 + float(np.float32(np.float32(k) / np.float32(df))) * f.ppf(P, k, df), f.ppf(P, df, df))
print("y:", ", ".join(f"{v!r}f" for v in y.tolist()))
print(f"mean {coef[2]!r} ss_min {ss_min!r} critical ratio {ratio!r}")
print(f"with n - k - 1 degrees: {(df - 1) / df * min(1 + (k / (df - 1)) * f.ppf(P, k, df - 1), f.ppf(P, df - 1, df - 1))!r}")
for multiple in (ratio - 0.01, ratio + 0.01):
    d = np.sqrt((multiple - 1) * ss_min / q) / 3
    sums = [ss_min + q * (times * d) ** 2 for times in (1.5, 2, 3)]
    print(f"multiple {multiple!r}: d {d!r} open {int(all(s <= ratio * ss_min for s in sums))}")
