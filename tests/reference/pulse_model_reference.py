#!/usr/bin/python3
"""Reference values for the pulse model tests, from scipy, numpy and statsmodels.

Writes into tests/model/reference/:
  quad_concentrations.csv  the model concentration integrated numerically
                           (scipy quad) over a grid of times, SDs, half-lives,
                           fractions and pulses, large SD/half-life ratios
                           included;
  simplex_minima.txt       scipy's Nelder-Mead minima of the two test functions;
  fixture_statistics.txt   the statistics of the three-pulse fixture
                           (three_pulse_fixture.txt) that the summary and the
                           residual tests print.
Run it from anywhere: /usr/bin/python3 tests/reference/pulse_model_reference.py
"""
import math
import os

import numpy as np
from scipy import integrate, optimize, stats
from statsmodels.sandbox.stats.runs import Runs
from statsmodels.tsa.stattools import acf

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "model", "reference")


def pulse_integral(t, sd, centre, k):
    """Integral over s from 0 to t of exp(-(s-centre)^2/(2 sd^2)) exp(-k (t-s))."""
    if t <= 0:
        return 0.0
    f = lambda s: math.exp(-((s - centre) ** 2) / (2 * sd * sd) - k * (t - s))
    pts = [p for p in (centre - sd, centre, centre + sd) if 0 < p < t]
    value, _ = integrate.quad(f, 0.0, t, points=pts or None, epsabs=0.0, epsrel=1e-12, limit=500)
    return value


def concentration(t, P1, P2, sd, half_lives, fractions, pulses):
    f = [np.float32(x) for x in fractions]
    f1 = np.float32(1.0)
    for x in f:
        f1 = np.float32(f1 - x)
    weights = [f1] + f
    total = 0.0
    for w, hl in zip(weights, half_lives):
        k = math.log(2.0) / hl
        total += float(w) * (P1 / k + P2 * math.exp(-k * t))
        for centre, log_height in pulses:
            total += float(w) * 10.0 ** log_height * pulse_integral(t, sd, centre, k)
    return total


def write_quad_grid():
    # (P1, P2, SD, half-lives, fractions of components 2.., pulses, times)
    cases = [
        (0.5, 2.0, 5.0, [60.0], [], [(100.0, 1.0)], [0.0, 50.0, 90.0, 100.0, 110.0, 200.0, 400.0]),
        (0.2, 1.0, 8.0, [3.5, 45.0], [0.4], [(30.0, 0.7), (95.0, 1.3)], [5.0, 25.0, 31.0, 60.0, 97.0, 150.0]),
        (0.1, 0.0, 4.0, [2.0, 12.0, 80.0], [0.25, 0.35], [(20.0, 1.0), (70.0, 0.5)], [1.0, 18.0, 22.0, 75.0, 140.0]),
        # a pulse centred before time 0 leaves only its tail
        (0.0, 0.0, 6.0, [30.0], [], [(-15.0, 1.0)], [0.5, 3.0, 10.0, 40.0]),
        # SD large against the half-life: e^E huge and G tiny
        (0.0, 0.0, 20.0, [2.0], [], [(100.0, 1.0)], [55.0, 70.0, 90.0, 100.0, 115.0, 160.0]),
        (0.0, 0.0, 30.0, [5.0], [], [(150.0, 0.5)], [110.0, 140.0, 150.0, 170.0, 230.0]),
        (0.01, 0.0, 12.0, [1.5, 6.0], [0.5], [(60.0, 1.2)], [50.0, 60.0, 72.0, 95.0]),
    ]
    with open(os.path.join(OUT, "quad_concentrations.csv"), "w") as out:
        out.write("# P1 P2 SD nHL HL1 F2 HL2 F3 HL3 nPk T1 L1 T2 L2 t concentration\n")
        for P1, P2, sd, hls, fracs, pulses, times in cases:
            hl_cols = (hls + [0.0] * 3)[:3]
            fr_cols = (fracs + [0.0] * 2)[:2]
            pk_cols = [v for p in (pulses + [(0.0, 0.0)] * 2)[:2] for v in p]
            for t in times:
                c = concentration(t, P1, P2, sd, hls, fracs, pulses)
                cols = [P1, P2, sd, len(hls), hl_cols[0], fr_cols[0], hl_cols[1], fr_cols[1], hl_cols[2],
                        len(pulses)] + pk_cols + [t, c]
                out.write(" ".join(repr(float(v)) if not isinstance(v, int) else str(v) for v in cols) + "\n")


def rosenbrock(x):
    return 100.0 * (x[1] - x[0] ** 2) ** 2 + (1.0 - x[0]) ** 2


QUADRATIC_CENTRE = np.array([1.0, -2.0, 3.0, 0.5, 10.0, -4.0])
QUADRATIC_WEIGHTS = np.array([1.0, 2.0, 0.5, 3.0, 1.5, 4.0])


def quadratic(x):
    return 1.0 + float(np.sum(QUADRATIC_WEIGHTS * (np.asarray(x) - QUADRATIC_CENTRE) ** 2))


def write_simplex_minima():
    options = {"xatol": 1e-10, "fatol": 1e-14, "maxiter": 200000, "maxfev": 200000}
    r = optimize.minimize(rosenbrock, [-1.2, 1.0], method="Nelder-Mead", options=options)
    q = optimize.minimize(quadratic, [2.0, -1.0, 2.0, 1.0, 12.0, -3.0], method="Nelder-Mead", options=options)
    with open(os.path.join(OUT, "simplex_minima.txt"), "w") as out:
        out.write("rosenbrock " + " ".join(repr(float(v)) for v in r.x) + "\n")
        out.write("quadratic " + " ".join(repr(float(v)) for v in q.x) + "\n")


def read_fixture():
    rows = []
    with open(os.path.join(HERE, "..", "model", "three_pulse_fixture.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rows.append([float(v) for v in line.split()])
    return rows


def write_fixture_statistics():
    header = {}
    points = []
    for row in read_fixture():
        points.append(row)
    # The fixture's model: SD 5, pulses at 10, 70 and 100 (log heights below).
    sd = np.float64(5.0)
    log_heights = [0.8, 1.1, 0.9]
    positions = np.array([10.0, 70.0, 100.0], dtype=np.float32)
    heights = np.array([np.float32(10.0 ** h) for h in log_heights], dtype=np.float32)
    masses = np.array([np.float32(float(h) * sd * 2.5066273) for h in heights], dtype=np.float32)
    intervals = np.diff(positions).astype(np.float64)
    lines = []

    def sample(name, values):
        v = np.asarray(values, dtype=np.float64)
        lines.append(f"{name}_mean {np.mean(v)!r}")
        lines.append(f"{name}_sd {np.std(v)!r}")
        lines.append(f"{name}_skewness {stats.skew(v, bias=True)!r}")
        lines.append(f"{name}_kurtosis {stats.kurtosis(v, fisher=True, bias=True)!r}")
        lines.append(f"{name}_median {np.median(v)!r}")

    sample("height", heights)
    sample("mass", masses)
    sample("interval", intervals)

    y = np.array([p[0] for p in points], dtype=np.float32)
    dy = np.array([p[1] for p in points], dtype=np.float32)
    x = np.array([p[2] for p in points], dtype=np.float32)
    reps = np.array([int(p[3]) for p in points])
    fx1 = np.array([p[4] for p in points], dtype=np.float32)
    r = ((y - fx1) / dy).astype(np.float32)
    counted = reps != 0
    N = int(np.sum(counted))
    SS = float(np.sum(r[counted].astype(np.float64) ** 2))
    k = 9
    Q = N * math.log(SS / N)
    lines.append(f"area {float(x[1] - x[0]) * float(np.sum(y.astype(np.float64)))!r}")
    lines.append(f"average {float(np.mean(y.astype(np.float64)))!r}")
    lines.append(f"aic {2 * k + Q!r}")
    lines.append(f"aicc {2 * k * N / (N - k - 1) + Q!r}")
    lines.append(f"bic {k + k * math.log(N) + Q!r}")
    lines.append(f"sbc {k * math.log(N) + Q!r}")

    runs = Runs((r >= 0).astype(int))
    n = len(r)
    pos = int(np.sum(r >= 0))
    neg = n - pos
    mean_runs = 2.0 * pos * neg / n + 1.0
    sd_runs = math.sqrt(2.0 * pos * neg * (2.0 * pos * neg - n) / (n * n * (n - 1.0)))
    lines.append(f"runs {runs.runs.size!r}")
    lines.append(f"runs_mean {mean_runs!r}")
    lines.append(f"runs_sd {sd_runs!r}")
    # statsmodels' own expectation and variance of the number of runs
    z_statsmodels, _ = runs.runs_test(correction=False)
    lines.append(f"runs_z_uncorrected {z_statsmodels!r}")
    correlations = acf(r.astype(np.float64), nlags=15, adjusted=False, fft=False)
    for lag in range(1, 16):
        lines.append(f"acf_{lag} {correlations[lag]!r}")
        se = math.sqrt((n - lag) / (n * (n + 2.0)))
        lines.append(f"acf_p_{lag} {stats.norm.sf(abs(correlations[lag]) / se)!r}")
    with open(os.path.join(OUT, "fixture_statistics.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_quad_grid()
    write_simplex_minima()
    write_fixture_statistics()
