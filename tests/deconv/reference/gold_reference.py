#!/usr/bin/python3
"""Reference values of the Gold's-method tests, made with numpy alone.

A razevir pulse train: 144 samples every 10 minutes of the concentration
that four Gaussian secretion bursts give under first-order elimination with a
half-life of 45 minutes. Its deconvolution is then computed by a numpy version of
the multiplicative (Gold) iteration written from the formulas: kernels over
the lag times, the forward model dt * sum source(j) kernel(i - j), the ratio
update, and the stopping tests of the main and the uncertainty iteration.

Writes gold_reference.txt beside this script: one key and its numbers a line.
Run: /usr/bin/python3 gold_reference.py
"""
import os

import numpy as np

N = 144
DT = 10.0
HALF_LIFE = 45.0
BURST_SD = 8.0
BURSTS = [(205.0, 40.0), (505.0, 25.0), (855.0, 60.0), (1195.0, 30.0)]  # centre, mass


def pulse_train():
    """Concentrations at the sample times: the secretion rate of the bursts at
    each sample time, held for one sampling interval, each interval's amount
    decaying with the half-life from the sample on (the discrete model of the
    method, built here with numpy's own convolution)."""
    x = DT * np.arange(1, N + 1)
    rate = np.zeros(N)
    for centre, mass in BURSTS:
        rate += mass * np.exp(-0.5 * ((x - centre) / BURST_SD) ** 2) / (BURST_SD * np.sqrt(2 * np.pi))
    decay = np.exp(-np.log(2.0) * DT * np.arange(N) / HALF_LIFE)
    y = DT * np.convolve(rate, decay)[:N]
    dy = 0.02 + 0.05 * y
    return x, y, dy


def gold_kernel(x, shape, sd, hl, dt):
    """The kernel over lags -n..n as an array with lag k at index k + n,
    and its window."""
    n = len(x)
    lag_time = np.concatenate(([0.0], x - x[0] + dt))
    ln2 = float(np.float32(0.6931472))

    def kept(exponent):
        keep = np.nonzero(~(exponent >= -14.0))[0]
        return n if len(keep) == 0 else keep[0] - 1

    gauss = np.zeros(2 * n + 1)
    expo = np.zeros(2 * n + 1)
    if shape in (1, 3):
        a = -0.5 * (lag_time / sd) ** 2
        mg = kept(a)
        g = np.exp(a[: mg + 1])
        gauss[n : n + mg + 1] = g
        gauss[n - mg : n + 1] = g[::-1]
        gauss /= gauss.sum()
        gauss /= dt
    if shape in (2, 3):
        a = -lag_time * ln2 / hl
        me = kept(a)
        expo[n : n + me + 1] = np.exp(a[: me + 1])
    if shape == 1:
        return gauss, -mg, mg
    if shape == 2:
        return expo, 0, me
    full = np.convolve(gauss[n - mg : n + mg + 1], expo[n : n + me + 1])  # lags -mg .. mg + me
    hi = min(mg + me, n)
    kernel = np.zeros(2 * n + 1)
    kernel[n - mg : n + hi + 1] = full[: mg + hi + 1]
    return kernel, -mg, hi


def forward(source, kernel, lo, hi, base, dt):
    n = len(source)
    target = np.full(n, base, dtype=float)
    # Each model value takes its terms from the earliest source point on.
    for k in range(hi, lo - 1, -1):
        w = kernel[n + k]
        if k >= 0:
            target[k:] += dt * source[: n - k] * w
        else:
            target[: n + k] += dt * source[-k:] * w
    return target


def iterate(start, observed, weights, kernel, lo, hi, base, dt, most, factor, floor):
    est = start.copy()
    r_value, stalls = 1.0e100, 0
    for iteration in range(1, most + 1):
        model = forward(est, kernel, lo, hi, base, dt)
        resid = model - observed
        if weights is not None:
            resid = resid / weights
        ms = np.cumsum(resid**2)[-1] / len(resid)  # summed in point order
        est = np.where(model != 0.0, est * observed / np.where(model != 0.0, model, 1.0), est)
        if ms < factor * r_value and r_value > floor:
            r_value, stalls = ms, 0
        else:
            stalls += 1
        if stalls >= 5 and iteration > 100:
            return est, model, iteration, True
    return est, model, most, False


def deconvolve(x, y, dy, shape, sd, hl, basal):
    dt = float(np.float32(x[1] - x[0]))
    kernel, lo, hi = gold_kernel(x, shape, sd, hl, dt)
    sec, conc, it_main, ok = iterate(0.001 * y, y, dy, kernel, lo, hi, basal, dt, 2000,
                                     float(np.float32(0.9999)), 1.0e-10)
    err = np.zeros_like(y)
    it_err = 0
    if ok:
        start = dy * (sec.sum() / y.sum())
        err, _, it_err, _ = iterate(start, dy, None, kernel, lo, hi, 0.0, dt, 1000,
                                    float(np.float32(0.999999)), -np.inf)
    return sec, conc, err, it_main, it_err, lo, hi


def line(key, values):
    return key + " " + " ".join(repr(float(v)) for v in np.atleast_1d(values)) + "\n"


def main():
    x, y, dy = pulse_train()
    # Single precision, as the data set holds the points.
    x, y, dy = (np.float32(v).astype(float) for v in (x, y, dy))
    out = [line("train_x", x), line("train_y", y), line("train_dy", dy),
           line("train_burst_times", [c for c, _ in BURSTS]),
           line("train_total_secretion", sum(m for _, m in BURSTS))]
    for shape, sd, hl in ((2, 8.0, HALF_LIFE), (3, 8.0, HALF_LIFE), (1, 12.0, HALF_LIFE)):
        sec, conc, err, it_main, it_err, lo, hi = deconvolve(x, y, dy, shape, sd, hl, 0.0)
        key = "shape%d" % shape
        out += [line(key + "_window", [lo, hi]), line(key + "_iterations", [it_main, it_err]),
                line(key + "_sec", sec), line(key + "_conc", conc), line(key + "_dy", err)]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "gold_reference.txt"), "w") as f:
        f.writelines(out)


if __name__ == "__main__":
    main()
