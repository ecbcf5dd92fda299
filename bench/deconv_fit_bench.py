#!/usr/bin/python3
"""The Deconv fit with every parameter free, and its peer.

`series` writes the three razevir series of deconv_fit_bench.cpp into
bench/data/ (run it again only to change them): 72 samples every 10 minutes
with 4 pulses, 144 every 10 with 8, 288 every 5 with 16 (basal secretion,
concentration at time 0, pulse SD, half-life and a position and log height
per pulse: 12, 20 and 36 parameters). Each file starts with the truth and the
start values of the fit (the truth moved: the SD and basal up by a fifth, the
half-life down by 15 %, each position 4 minutes late, each log height 0.1
low), then one line per sample: time, concentration, uncertainty. The
concentration is the closed-form model plus a fixed pattern of noise (no
random generator, so the files never change), rounded as the program reads
it.

`N` (72, 144 or 288) fits the same weighted residuals (y - model) / dy of the N-
sample series from the same start with scipy.optimize.least_squares (model in
numpy and scipy.special over the samples x pulses grid) and prints the
optimum's RMS weighted residual and parameters, then the mean real and CPU
seconds of one fit as bench/peer_timing.py reports them.

Usage: deconv_fit_bench.py series | 72 | 144 | 288
"""
import os
import sys

import numpy
from scipy import optimize
from scipy.special import erfc, erfcx

import peer_timing

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
LN2, HALF_ROOT_PI = numpy.log(2.0), numpy.sqrt(numpy.pi) / 2.0
DESIGNS = {72: (10.0, 4), 144: (10.0, 8), 288: (5.0, 16)}
BASAL, C0, SD, HALF_LIFE, DY = 0.05, 2.0, 5.0, 45.0, 0.3


def series_path(n):
    return os.path.join(DATA, f"deconv_fit_{n}.dat")


def lower_tail(E, z):
    """e^E G(z) for z < 0, G(z) = integral of e^(-u^2) up to z."""
    return HALF_ROOT_PI * erfcx(-z) * numpy.exp(E - z * z)


def concentration(p, t):
    basal, c0, sd, half_life = p[:4]
    positions = numpy.asarray(p[4::2])[None, :]
    heights = (10.0 ** numpy.asarray(p[5::2]))[None, :]
    tt = t[:, None]
    k = LN2 / half_life
    a = sd * LN2 / numpy.sqrt(2.0) / half_life
    w = sd * numpy.sqrt(2.0)
    E = numpy.clip(a * a - k * (tt - positions), -700.0, 700.0)
    z_hi = (tt - positions) / w - a
    z_lo = -positions / w - a
    upper = numpy.where(z_hi < 0.0, lower_tail(E, numpy.minimum(z_hi, 0.0)),
                        numpy.exp(E) * HALF_ROOT_PI * (2.0 - erfc(z_hi)))
    burst = w * (upper - lower_tail(E, numpy.minimum(z_lo, 0.0)))
    active = (tt > 0.0) & (tt >= positions - 6.0 * sd)
    pulses = numpy.where(active, heights * burst, 0.0).sum(axis=1)
    return basal * half_life / LN2 + c0 * numpy.exp(-k * t) + pulses


def truth(n):
    step, pulses = DESIGNS[n]
    span = n * step
    p = [BASAL, C0, SD, HALF_LIFE]
    for i in range(pulses):
        p += [span * (i + 0.5) / pulses + 7.0 * ((i * 5) % 3 - 1), 0.1 * ((i * 7) % 5) - 0.2]
    return p


def start_of(p):
    s = [p[0] * 1.2, p[1], p[2] * 1.2, p[3] * 0.85]
    for position, log_height in zip(p[4::2], p[5::2]):
        s += [position + 4.0, log_height - 0.1]
    return s


def write_series():
    os.makedirs(DATA, exist_ok=True)
    for n, (step, _) in DESIGNS.items():
        p = truth(n)
        t = numpy.arange(n) * step
        y = concentration(p, t) + DY * ((numpy.arange(n) * 37) % 11 - 5) / 6.25
        with open(series_path(n), "w") as out:
            out.write("truth " + " ".join(f"{v:.6f}" for v in p) + "\n")
            out.write("start " + " ".join(f"{v:.6f}" for v in start_of(p)) + "\n")
            for ti, yi in zip(t, y):
                out.write(f"{ti:.1f} {yi:.6f} {DY}\n")


def read_series(n):
    with open(series_path(n)) as f:
        lines = f.read().split("\n")
    start = [float(v) for v in lines[1].split()[1:]]
    rows = numpy.array([[float(v) for v in line.split()] for line in lines[2:] if line.strip()])
    # The program reads the values in single precision.
    rows = rows.astype(numpy.float32).astype(numpy.float64)
    return start, rows[:, 0], rows[:, 1], rows[:, 2]


def fit(n):
    start, t, y, dy = read_series(n)
    return optimize.least_squares(lambda p: (y - concentration(p, t)) / dy, start)


def main():
    if sys.argv[1:] == ["series"]:
        write_series()
        return
    if len(sys.argv) != 2 or sys.argv[1] not in [str(n) for n in DESIGNS]:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    result = fit(n)
    rms = numpy.sqrt(numpy.mean(result.fun ** 2))
    print(f"status {result.status}, rms {rms:.6f}, parameters " + " ".join(f"{v:.6g}" for v in result.x))
    peer_timing.report(*peer_timing.mean_times(lambda: fit(n)))


if __name__ == "__main__":
    main()
