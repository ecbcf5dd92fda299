"""Reference values for the irregularity kernels, from numpy, scipy and statsmodels.

Writes irregularity_reference.txt: one line per item, its key followed by its
values. Regenerate with
/usr/bin/python3 irregularity_reference.py > irregularity_reference.txt
"""
import numpy as np
from scipy.stats import kendalltau
from statsmodels.tsa.stattools import acf, ccf, pacf

rng = np.random.default_rng(20261214)


def emit(key, values):
    print(key, " ".join(repr(float(v)) for v in values))


def apen_brute(y, r):
    """ApEn(1, r) and ApEn(2, r) by comparing every template pair, in single
    precision as the program compares them; the sums of logs in double."""
    y = np.asarray(y, dtype=np.float32)
    r = np.float32(r)
    n = len(y)
    phi = []
    for m in (1, 2, 3):
        t = n - m + 1
        templates = np.stack([y[k:k + t] for k in range(m)], axis=1)
        distance = np.abs(templates[:, None, :] - templates[None, :, :]).max(axis=2)
        matches = (distance <= r).sum(axis=1)
        share = matches.astype(np.float32) / np.float32(t)
        phi.append(np.log(share).astype(np.float64).sum() / t)
    return phi[0] - phi[1], phi[1] - phi[2]


def xapen_brute(a, b, r):
    n = len(a)
    phi = []
    for m in (1, 2, 3):
        t = n - m + 1
        ta = np.stack([a[k:k + t] for k in range(m)], axis=1)
        tb = np.stack([b[k:k + t] for k in range(m)], axis=1)
        distance = np.abs(ta[:, None, :] - tb[None, :, :]).max(axis=2)
        matches = (distance <= r).sum(axis=1)
        terms = np.where(matches > 0, np.log(np.maximum(matches, 1) / t), np.log(0.5 / t))
        phi.append(terms.sum() / t)
    return phi[0] - phi[1], phi[1] - phi[2]


def zscores(x):
    return (x - x.mean()) * (1.0 / x.std(ddof=1))


# Three ApEn fixtures, all points valid: a pulsatile series, a random walk and
# white noise, rounded to two decimals so they read back exactly.
t = np.arange(144)
pulsatile = np.round(5 + 2 * np.sin(2 * np.pi * t / 36) + rng.normal(0, 0.7, 144), 2)
walk = np.round(np.cumsum(rng.normal(0, 1, 96)), 2)
noise = np.round(rng.normal(10, 3, 200), 2)
for name, series, r in (("pulsatile", pulsatile, 0.5), ("walk", walk, 1.0), ("noise", noise, 0.6)):
    emit(f"apen_{name}_y", series)
    emit(f"apen_{name}_r", [r])
    emit(f"apen_{name}", apen_brute(series.astype(np.float32), r))

# Statistics of given surrogate values (divisor n - 1).
surrogates = np.round(rng.normal(1.1, 0.05, 25), 4)
emit("moments_values", surrogates)
values32 = surrogates.astype(np.float32).astype(np.float64)
emit("moments", [values32.mean(), values32.std(ddof=1)])

# Correlations of a pair of 60-point series.
t = np.arange(60)
series_a = np.round(3 + np.sin(2 * np.pi * t / 12) + rng.normal(0, 0.4, 60), 2)
series_b = np.round(2 + 0.8 * np.roll(series_a, 3) + rng.normal(0, 0.5, 60), 2)
series_b[10] = series_b[11]  # a tie for Kendall's tau
emit("corr_a", series_a)
emit("corr_b", series_b)
lags = 12
a64 = series_a.astype(np.float32).astype(np.float64)
b64 = series_b.astype(np.float32).astype(np.float64)
emit("acf_a", acf(a64, adjusted=False, nlags=lags, fft=False))
emit("pacf_a", pacf(a64, nlags=lags, method="ldb"))
emit("acf_b", acf(b64, adjusted=False, nlags=lags, fft=False))
emit("pacf_b", pacf(b64, nlags=lags, method="ldb"))
# statsmodels' ccf(x, y)[k] pairs x(t + k) with y(t); the analysis's lag k pairs a(t) with b(t + k).
forward = ccf(b64, a64, adjusted=False, fft=False)
backward = ccf(a64, b64, adjusted=False, fft=False)
emit("ccf", [backward[-k] if k < 0 else forward[k] for k in range(-lags, lags + 1)])
a32 = series_a.astype(np.float32)
b32 = series_b.astype(np.float32)
taus = []
for k in range(-lags, lags + 1):
    x, y = (a32[-k:], b32[:len(b32) + k]) if k <= 0 else (a32[:len(a32) - k], b32[k:])
    taus.append(kendalltau(x, y, variant="b").statistic)
emit("kendall", taus)

# A cross-ApEn pair of which some templates of A find no match in B.
xa = np.round(rng.normal(0, 1, 80), 2)
xb = np.round(np.where(np.arange(80) % 9 == 0, 4.0, rng.normal(0, 1, 80)), 2)
xa[5] = 6.0  # far from every value of B
emit("xapen_a", xa)
emit("xapen_b", xb)
emit("xapen", xapen_brute(zscores(xa), zscores(xb), 0.2))
