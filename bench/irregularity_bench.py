#!/usr/bin/python3
"""The peer of bench_irregularity: the same work in plain vectorised numpy,
ApEn ("apen") or cross-ApEn ("xapen") with 1000 surrogates on N = 288.
numpy builds the N x N matrix of single-point matches once and the matches of
longer templates from its shifted diagonals (O(N^2) work and memory per
call, into buffers kept between calls, so that no call pays for fresh
pages); its time per kernel call is taken over a few calls and multiplied by
the 2 x 1000 + 1 calls of a calculation.
Prints the mean real and CPU seconds of one calculation (bench/peer_timing.py).
Usage: bench/irregularity_bench.py apen|xapen
"""
import sys

import numpy as np

from peer_timing import mean_times, report

N = 288
CYCLES = 1000
CALLS = 2 * CYCLES + 1
SAMPLE_CALLS = 20


_buffers = {}


def _buffer(shape, dtype):
    return _buffers.setdefault((shape, np.dtype(dtype)), np.empty(shape, dtype))


def apen_numpy(y, r, cross=None):
    """ApEn(1, r), ApEn(2, r) (or the cross variant against `cross`) by
    counting, for templates of length 1, 2 and 3, the pairs whose points all
    lie within r, in single precision like the program."""
    other = y if cross is None else cross
    difference = np.subtract(y[:, None], other[None, :], out=_buffer((N, N), y.dtype))
    close = np.less_equal(np.abs(difference, out=difference), r, out=_buffer((N, N), bool))
    matches = close
    phi = []
    for m in (1, 2, 3):
        if m > 1:
            matches = matches[:-1, :-1] & close[m - 1:, m - 1:]
        t = N - m + 1
        counts = matches.sum(axis=1)
        share = np.where(counts > 0, counts, 0.5) / t
        phi.append(np.log(share).sum() / t)
    return phi[0] - phi[1], phi[1] - phi[2]


def main():
    cross = sys.argv[1] == "xapen"
    rng = np.random.default_rng(288)
    y = rng.normal(0, 1, N).astype(np.float32 if not cross else np.float64)
    z = rng.normal(0, 1, N).astype(y.dtype)

    def one_call():
        surrogate = y + rng.normal(0, 0.05, N).astype(y.dtype)
        apen_numpy(surrogate, y.dtype.type(0.2), z if cross else None)

    real, cpu = mean_times(one_call, repeat=SAMPLE_CALLS)
    report(real * CALLS, cpu * CALLS)


if __name__ == "__main__":
    main()
