#!/usr/bin/python3
"""Peer of cosine_bench.cpp: the same series (the same formula, in single
precision like the program's points) scanned with numpy: the weighted mean
and its variance, then for every trial period X(j) - X(1), j = 4..N, the
weighted linear least squares of Y on cos, sin and 1 and the percent of the
mean's variance that remains, all periods at once as a user who writes it
for speed would: a block of periods x samples of cosines and sines at a
time (about 65 536, 512 KB an array, which fit the processor's cache: the
fastest of 2^14 to 2^21 on this machine), the normal equations of every
period of the block from vectorised sums, solved as one stack of 3 x 3
systems by numpy.linalg.solve.
Prints the mean real and CPU seconds of one scan (bench/peer_timing.py).
Usage: cosine_bench.py numpy SAMPLES
       cosine_bench.py check SAMPLES   (the vectorised scan beside a loop of
                                        one numpy.linalg.lstsq a period)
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


def reference_variance(y, dy):
    """The weighted mean's variance, with N - 1 degrees of freedom."""
    weight = 1.0 / dy ** 2
    mean = numpy.sum(y * weight) / numpy.sum(weight)
    return numpy.sum((y - mean) ** 2 * weight) / (len(y) - 1)


def scan_loop(x, y, dy):
    """The scan one trial period at a time, one lstsq each (kept to check
    the vectorised scan against)."""
    n = len(x)
    weight = 1.0 / dy
    reference = reference_variance(y, dy)
    rows = []
    for j in range(3, n):
        period = x[j] - x[0]
        w = TWO_PI / period
        design = numpy.column_stack((numpy.cos(w * x), numpy.sin(w * x), numpy.ones(n))) * weight[:, None]
        solution = numpy.linalg.lstsq(design, y * weight, rcond=None)[0]
        remaining = numpy.sum((design @ solution - y * weight) ** 2) / (n - 3)
        rows.append((period, min(100.0 * remaining / reference, 100.0)))
    return numpy.array(rows)


def scan(x, y, dy, block_elements=1 << 16):
    """The scan of every trial period at once: the cosines and sines of a
    block of periods x samples, the weighted normal equations of all its
    periods from matrix-vector products, solved as one stack, and the
    remaining sum of squares y'Wy - b'A'Wy of each."""
    n = len(x)
    weight = 1.0 / dy ** 2
    weighted_y = weight * y
    total = numpy.sum(weight)
    total_y = numpy.sum(weighted_y)
    total_yy = numpy.sum(weighted_y * y)
    reference = reference_variance(y, dy)
    periods = x[3:] - x[0]
    percents = numpy.empty(len(periods))
    block = max(1, block_elements // n)
    for start in range(0, len(periods), block):
        w = TWO_PI / periods[start:start + block]
        angle = numpy.multiply.outer(w, x)
        c, s = numpy.cos(angle), numpy.sin(angle)
        cw, sw = c * weight, s * weight
        normal = numpy.empty((len(w), 3, 3))
        normal[:, 0, 0] = numpy.einsum("ij,ij->i", cw, c)
        normal[:, 0, 1] = normal[:, 1, 0] = numpy.einsum("ij,ij->i", cw, s)
        normal[:, 1, 1] = numpy.einsum("ij,ij->i", sw, s)
        normal[:, 0, 2] = normal[:, 2, 0] = cw.sum(axis=1)
        normal[:, 1, 2] = normal[:, 2, 1] = sw.sum(axis=1)
        normal[:, 2, 2] = total
        right = numpy.stack((c @ weighted_y, s @ weighted_y, numpy.full(len(w), total_y)), axis=1)
        solution = numpy.linalg.solve(normal, right[:, :, None])[:, :, 0]
        remaining = (total_yy - numpy.einsum("ij,ij->i", solution, right)) / (n - 3)
        percents[start:start + block] = numpy.minimum(100.0 * remaining / reference, 100.0)
    return numpy.column_stack((periods, percents))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("numpy", "check"):
        sys.exit(__doc__)
    x, y, dy = rhythm_series(int(sys.argv[2]))
    if sys.argv[1] == "check":
        fast, loop = scan(x, y, dy), scan_loop(x, y, dy)
        print("largest difference of the percents:", numpy.max(numpy.abs(fast[:, 1] - loop[:, 1])))
        print("best period:", fast[numpy.argmin(fast[:, 1]), 0], loop[numpy.argmin(loop[:, 1]), 0])
        return
    report(*mean_times(lambda: scan(x, y, dy), repeat=3))


if __name__ == "__main__":
    main()
