"""The fit results graph fixture and its reference values, from numpy and statsmodels.

Writes ../fixtures/fit_results_plot_set.txt, a two-pulse Quillotan fit of 40
samples (one inserted point, one outlier, FX1 to FX4 filled), and
fit_results_plot_reference.txt beside this script: what the graph must show
for it, computed here independently in single precision where the program
works in single precision:
  outliers i ...            points (from 1) whose residual is an outlier
  residual_range lo hi      the residual axis range
  lag k AC SE significant   autocorrelation of the weighted residuals (statsmodels acf)
  secretion t S             the refined secretion curve
  secretion_range lo hi     the secretion axis range (panel options 1)
  ppi x y                   the PPI curve in the secretion panel
  marker x y                the PPI markers
Regenerate with /usr/bin/python3 fit_results_plot_reference.py
"""
import os

import numpy as np
from statsmodels.tsa.stattools import acf

HERE = os.path.dirname(os.path.abspath(__file__))
f32 = np.float32

# --- the fixture -----------------------------------------------------------
basal, sd, half_life, lag = 0.45, 4.5, 45.0, 6.25
pulses = [(95.0, 0.9), (252.5, 1.2)]
method = "QUILLOTAN HL=45.0 SD=4.5 Pulses=2"

t = np.arange(40) * 10.0
k = np.log(2.0) / half_life
conc = 2.0 + np.zeros_like(t)
for T, logH in pulses:
    after = np.clip(t - T, 0.0, None)
    conc += 10 ** logH * 4.0 * (1.0 - np.exp(-after / 6.0)) * np.exp(-k * after)
rng = np.random.default_rng(20261214)
dy = np.round(0.05 * conc + 0.1, 4)
y = np.round(conc + rng.normal(0.0, 1.0, t.size) * dy, 4)
y[17] = np.round(conc[17] + 7.5 * dy[17], 4)   # the outlier
reps = np.full(t.size, 3)
reps[30] = 0                                    # an inserted point, far off
y[30] = np.round(conc[30] + 12.0 * dy[30], 4)
fx1 = np.round(conc, 4)
fx2 = basal + np.zeros_like(t)
for T, logH in pulses:
    fx2 += 10 ** logH * np.exp(-0.5 * ((T - t) / sd) ** 2)
fx2 = np.round(fx2, 4)
fx3 = np.round(np.clip(fx2 + rng.normal(0.0, 0.3, t.size), 0.0, None), 4)
fx4 = np.clip(3.0 * np.exp(-((t - 90.0) / 12.0) ** 2) + 2.7 * np.exp(-((t - 250.0) / 12.0) ** 2)
              + 0.4 * np.sin(t / 17.0), 0.0, None)
fx4 = np.round(fx4, 4)

with open(os.path.join(HERE, "..", "fixtures", "fit_results_plot_set.txt"), "w") as out:
    out.write("# Fit results graph fixture, written by reference/fit_results_plot_reference.py\n")
    out.write(f"basal {basal}\nsd {sd}\nhalf_life {half_life}\nlag {lag}\n")
    for T, logH in pulses:
        out.write(f"pulse {T} {logH}\n")
    out.write(f"method {method}\n")
    out.write("# Y DY X REPS FX1 FX2 FX3 FX4\n")
    for row in zip(y, dy, t, reps, fx1, fx2, fx3, fx4):
        out.write("{:.4f} {:.4f} {:.1f} {:d} {:.4f} {:.4f} {:.4f} {:.4f}\n".format(*row))

# --- the reference values, from the values as the program holds them ----------
Y, DY, X, FX1, FX2, FX3, FX4 = (a.astype(f32) for a in (y, dy, t, fx1, fx2, fx3, fx4))
n = X.size
lines = []

R = (Y - FX1) / DY
measured = reps > 0
m = int(measured.sum())
SS = float(np.sum((R[measured] * R[measured]).astype(np.float64)))
others = np.sqrt(np.abs(SS - (R * R).astype(np.float64)) / (m - 1))
outliers = [i + 1 for i in range(n) if measured[i] and abs(float(R[i])) / others[i] > 4.0]
lines.append("outliers " + " ".join(str(i) for i in outliers))
lines.append(f"residual_range {min(0.0, R.min()):.7e} {max(0.0, R.max()):.7e}")

L = min(int(f32(0.75) * f32(n)), 29)
ac = acf(R.astype(np.float64), adjusted=False, nlags=L, fft=False)
for lag_k in range(1, L + 1):
    se = np.sqrt(f32(n - lag_k) / (f32(n) * f32(n + 2)))
    significant = abs(f32(ac[lag_k])) > f32(1.96) * abs(se)
    lines.append(f"lag {lag_k} {ac[lag_k]:.7e} {se:.7e} {int(significant)}")

times = list(X)
offsets = [-4, -3, -2.5, -2, -1.5, -1, -0.5, 0, 4, 3, 2.5, 2, 1.5, 1, 0.5]
for T, logH in pulses:
    for c in (f32(T + o * sd) for o in offsets):
        if X[0] < c < X[-1]:
            times.append(c)
times = np.sort(np.array(times, dtype=f32))
S = np.full(times.size, f32(basal))
for T, logH in pulses:
    H = f32(10.0 ** logH)
    e = (-0.5 * ((T - times.astype(np.float64)) / sd) ** 2).astype(f32)
    S = np.where(e > -40, S + np.exp(e) * H, S).astype(f32)
for ti, si in zip(times, S):
    lines.append(f"secretion {ti:.7e} {si:.7e}")

smin = min(0.0, float(S.min()), float(FX3.min()))
smax = max(0.0, float(S.max()), float(FX3.max()))
lines.append(f"secretion_range {smin:.7e} {smax:.7e}")

pmin, pmax = min(0.0, float(FX4.min())), max(0.0, float(FX4.max()))
for xi, p in zip(X, FX4):
    lines.append(f"ppi {xi:.7e} {smin + (smax - smin) * (0.8 + 0.2 * (p - pmin) / (pmax - pmin)):.7e}")
for i in range(n):
    before = FX4[i - 1] if i > 0 else -np.inf
    after = FX4[i + 1] if i + 1 < n else -np.inf
    if before <= FX4[i] and after < FX4[i] and FX4[i] / pmax >= 0.8:
        lines.append(f"marker {X[i] + f32(lag):.7e} {smin + 0.95 * (smax - smin):.7e}")

with open(os.path.join(HERE, "fit_results_plot_reference.txt"), "w") as out:
    out.write("\n".join(lines) + "\n")
