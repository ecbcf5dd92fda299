#!/usr/bin/python3
"""Peer of cosine_bench.cpp: the same series (the same formula, in single
precision like the program's points) scanned with numpy: the weighted mean
and its variance, then for every trial period X(j) - X(1), j = 4..N, the
weighted linear least squares of Y on cos, sin and 1 (numpy.linalg.lstsq)
and the percent of the mean's variance that remains.
Prints the mean real and CPU seconds of one scan (bench/peer_timing.py).
Usage: cosine_bench.py numpy SAMPLES
"""
import sys

import numpy

from peer_timing import mean_times, report

TWO_PI = 6.283185307


def rhythm_series(count):
    i = numpy.arange(count)
    t = 5.0 * i
    y = 8.0 + 2.5 * numpy.cos(TWO_PI * (t - 200.0) / 1440.0) + 3.0 * numpy.exp(-numpy.fmod(t, 97.0) / 12.0) \
        + 0.4 * numpy.sin(12.9898 * i)
    dy = 0.3 + 0.05 * (i % 7)
    return (v.astype(numpy.float32).astype(numpy.float64) for v in (t, y, dy))


def scan(x, y, dy):
    n = len(x)
    weight = 1.0 / dy
    mean = numpy.sum(y * weight ** 2) / numpy.sum(weight ** 2)
    reference = numpy.sum(((y - mean) * weight) ** 2) / (n - 1)
    rows = []
    for j in range(3, n):
        period = x[j] - x[0]
        w = TWO_PI / period
        design = numpy.column_stack((numpy.cos(w * x), numpy.sin(w * x), numpy.ones(n))) * weight[:, None]
        solution = numpy.linalg.lstsq(design, y * weight, rcond=None)[0]
        remaining = numpy.sum((design @ solution - y * weight) ** 2) / (n - 3)
        rows.append((period, min(100.0 * remaining / reference, 100.0)))
    return rows


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "numpy":
        sys.exit(__doc__)
    x, y, dy = rhythm_series(int(sys.argv[2]))
    report(*mean_times(lambda: scan(x, y, dy), repeat=3))


if __name__ == "__main__":
    main()
