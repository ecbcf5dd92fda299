#!/usr/bin/env python3
"""Reference values for the rhythm kernels, written to rhythm_reference.txt.

Each line is a key followed by numbers. numpy gives the Cholesky solutions,
the symmetric eigen-decompositions and the singular values; scipy gives the
F quantiles and the weighted cosine fit; the period scan is weighted linear
least squares in cos and sin at each trial period.

Run: /usr/bin/python3 rhythm_reference.py > rhythm_reference.txt
"""
import numpy as np
from scipy.optimize import curve_fit
from scipy.stats import f as f_dist

TWO_PI = 6.283185307


def put(key, values):
    print(key, " ".join(repr(float(v)) for v in np.ravel(values)))


rng = np.random.default_rng(20261214)

# Symmetric positive definite matrices: A (by columns), b, the solution, the
# eigenvalues ascending and the eigenvectors (by columns, sign free).
for n in (1, 2, 3, 5):
    g = rng.normal(size=(n, n))
    a = g @ g.T + n * np.eye(n)
    b = rng.normal(size=n)
    put(f"spd{n}", a.ravel(order="F"))
    put(f"spd{n}_b", b)
    put(f"spd{n}_x", np.linalg.solve(a, b))
    w, v = np.linalg.eigh(a)
    put(f"spd{n}_eig", w)
    put(f"spd{n}_vec", v.ravel(order="F"))

# A correlation-like matrix with a repeated eigenvalue.
a = np.array([[2.0, 1.0, 0.0], [1.0, 2.0, 0.0], [0.0, 0.0, 1.0]])
put("rep3", a.ravel(order="F"))
put("rep3_eig", np.linalg.eigh(a)[0])

# F quantiles: n, m, P, f.ppf.
cases = []
for n in (1, 2, 3, 4, 5, 8, 20):
    for m in (2, 3, 4, 5, 10, 30, 100):
        for p in (0.682, 0.9, 0.95):
            cases.append((n, m, p, f_dist.ppf(p, n, m)))
put("fppf", np.array(cases))

# Singular values of random single-precision matrices (by columns), sorted
# descending.
for name, (r, c) in {"svd_tall": (7, 4), "svd_wide": (3, 9), "svd_square": (6, 6), "svd_column": (5, 1)}.items():
    a = rng.normal(size=(r, c)).astype(np.float32)
    put(name, [r, c] + list(a.ravel(order="F")))
    put(name + "_w", np.sort(np.linalg.svd(a.astype(np.float64), compute_uv=False))[::-1])

# The cosine series: hourly 0..48, Y = 10 + 5 cos(2 pi (X - 3) / 24) plus a
# fixed small disturbance, DY 0.5.
x = np.arange(49, dtype=np.float64)
noise = 0.2 * np.sin(7.3 * x + 0.4) * np.cos(3.1 * x)
y = (10.0 + 5.0 * np.cos(2.0 * np.pi * (x - 3.0) / 24.0) + noise).astype(np.float32).astype(np.float64)
dy = np.full_like(x, 0.5)
put("cos_y", y)


def cosine(xv, period, amplitude, phase, mean):
    return amplitude * np.cos(TWO_PI * (xv - phase) / period) + mean


p, cov = curve_fit(cosine, x, y, p0=[23.0, 4.0, 2.0, 9.0], sigma=dy, xtol=1e-14, ftol=1e-14)
put("cos_fit", p)
put("cos_se", np.sqrt(np.diag(cov)))

# Period scan: for each trial period X(j) - X(1), j = 4..N, weighted linear
# least squares in (cos, sin, 1); percent = 100 * variance / reference variance
# (limited to 100).
w = 1.0 / dy
mean = np.sum(y / dy**2) / np.sum(1 / dy**2)
ref_var = np.sum(((y - mean) / dy) ** 2) / (len(x) - 1)
rows = []
for j in range(3, len(x)):
    period = x[j] - x[0]
    basis = np.column_stack([np.cos(TWO_PI * x / period), np.sin(TWO_PI * x / period), np.ones_like(x)])
    coef, *_ = np.linalg.lstsq(basis * w[:, None], y * w, rcond=None)
    ssr = np.sum(((y - basis @ coef) * w) ** 2)
    rows.append((period, min(100.0 * ssr / (len(x) - 3) / ref_var, 100.0)))
put("cos_scan", np.array(rows))
# The scan's starting amplitude: the RMS deviation about the (equally
# weighted) mean.
put("cos_rms", np.std(y))

# The periodic scan of a series with unequal uncertainties: 30 samples every
# 0.5 of a six-sample cycle with a disturbance, DY repeating every five
# samples (so every phase mixes them), in single precision. Weights 1 / DY^2:
# the residual fraction about the weighted phase means at each trial m = 3..12
# (share of the weighted variance about the weighted mean), and the average
# cycle of m = 6 (weighted phase means, and the standard error of each).
i = np.arange(30)
y = (3.0 + 2.0 * np.sin(2.0 * np.pi * i / 6.0) + 0.4 * np.sin(7.3 * i + 0.4) * np.cos(3.1 * i)).astype(np.float32).astype(np.float64)
dy = np.array([0.1, 0.25, 0.5, 0.2, 0.8])[i % 5].astype(np.float32).astype(np.float64)
w = 1.0 / dy**2
put("per_y", y)
put("per_dy", dy)
v0 = np.average((y - np.average(y, weights=w)) ** 2, weights=w)
fractions = []
for m in range(3, int(30 * 0.4) + 1):
    means = np.array([np.average(y[j::m], weights=w[j::m]) for j in range(m)])
    fractions.append(np.average((y - means[i % m]) ** 2, weights=w) / v0)
put("per_fraction", fractions)
means = np.array([np.average(y[j::6], weights=w[j::6]) for j in range(6)])
put("per_m6_av_y", means)
put("per_m6_av_sd", [np.sqrt(np.sum(w[j::6] * (y[j::6] - means[j]) ** 2) / (len(y[j::6]) - 1) / np.sum(w[j::6]))
                     for j in range(6)])

# The cosine series' user fit with the period fitted too, as curve_fit fits
# it: the correlation matrix of the four parameters (by rows), and the
# searched confidence limits at P = 0.682. The limits are the extremes of the
# points where the weighted sum of squares reaches its least value times
# 1 + (4 / 45) F(4, 45, 0.682) (at most F(45, 45, 0.682)), sought along each
# eigenvector of the correlation matrix (scaled by the standard errors and
# the root of its eigenvalue) both ways, then along each parameter's axis.
from scipy.optimize import brentq

x = np.arange(49, dtype=np.float64)
y = (10.0 + 5.0 * np.cos(2.0 * np.pi * (x - 3.0) / 24.0) + 0.2 * np.sin(7.3 * x + 0.4) * np.cos(3.1 * x)).astype(
    np.float32).astype(np.float64)
dy = np.full_like(x, 0.5)
p, cov = curve_fit(cosine, x, y, p0=[24.0, 4.0, 2.0, 9.0], sigma=dy, xtol=1e-14, ftol=1e-14)
se = np.sqrt(np.diag(cov))
correlation = cov / np.outer(se, se)
put("cos_user_fit", p)
put("cos_user_corr", correlation)


def ssr(q):
    return float(np.sum(((y - cosine(x, *q)) / dy) ** 2))


least = ssr(p)
nfit, df = 4, len(x) - 4
ratio = min(1.0 + nfit / df * f_dist.ppf(0.682, nfit, df), f_dist.ppf(0.682, df, df))


def boundary(direction):
    """The point along the direction from the fit where the sum reaches the
    least sum times the ratio."""
    reach = 1.0
    while ssr(p + reach * direction) < least * ratio:
        reach *= 2.0
    t = brentq(lambda t: ssr(p + t * direction) - least * ratio, 0.0, reach, xtol=1e-14)
    return p + t * direction


eigenvalues, vectors = np.linalg.eigh(correlation)
points = []
for j in range(nfit):
    direction = se * vectors[:, j] * np.sqrt(eigenvalues[j])
    points += [boundary(direction), boundary(-direction)]
for k in range(nfit):
    axis = np.zeros(nfit)
    axis[k] = se[k]
    points += [boundary(axis), boundary(-axis)]
put("cos_user_lower", np.min(points, axis=0))
put("cos_user_upper", np.max(points, axis=0))
