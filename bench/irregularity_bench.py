#!/usr/bin/python3
"""The peer of bench_irregularity: the same work in plain vectorised numpy,
ApEn ("apen") or cross-ApEn ("xapen") of N samples with its surrogates
(N = 288, 1000, 3000 or 10 000, with 1000, 1000, 100 and 10 surrogates of
each kind, as the benchmark's table).
numpy compares every pair of points, a block of rows at a time: the block's
rows x N matrix of single-point matches (its two rows past the block too),
and the matches of longer templates from its shifted diagonals (O(N^2)
work per call, O(block x N) memory, into buffers kept between calls, so
that no call pays for fresh pages). A block holds about 2^20 matches
(2^20 / N rows, at least 64): the whole matrix up to N = 1000, 349 rows at
N = 3000, 104 at N = 10 000. Chosen from `irregularity_bench.py blocks`
(every N with blocks of 16 to 2048 rows and the whole matrix, at a load of
15 to 20 on 8 cores): up to N = 1000 the whole matrix was fastest (blocks of
64 rows took twice its time at N = 288, where numpy's cost per call
dominates); at 3000 and 10 000 every block from 32 rows to the whole matrix
took the same time within the load's noise (about a fifth), 64 rows the
least more often than not. The time per kernel call is taken over a few
calls and multiplied by the 2 x surrogates + 1 calls of a calculation.
Prints the mean real and CPU seconds of one calculation (bench/peer_timing.py).
Usage: bench/irregularity_bench.py apen|xapen [N]
       bench/irregularity_bench.py blocks   (the time of a call by N and block)
       bench/irregularity_bench.py check    (blocks beside the whole matrix)
"""
import sys

import numpy as np

from peer_timing import mean_times, report

SURROGATES = {288: 1000, 1000: 1000, 3000: 100, 10000: 10}
BLOCK_MATCHES = 1 << 20
SAMPLE_CALLS = {288: 20, 1000: 10, 3000: 5, 10000: 3}


_buffers = {}


def _buffer(shape, dtype):
    return _buffers.setdefault((shape, np.dtype(dtype)), np.empty(shape, dtype))


def block_rows(n):
    return max(64, BLOCK_MATCHES // n)


def apen_numpy(y, r, cross=None, block=None):
    """ApEn(1, r), ApEn(2, r) (or the cross variant against `cross`) by
    counting, for templates of length 1, 2 and 3, the pairs whose points all
    lie within r, in single precision like the program."""
    n = len(y)
    block = block or block_rows(n)
    other = y if cross is None else cross
    counts = [np.empty(n - m + 1) for m in (1, 2, 3)]
    for first in range(0, n, block):
        last = min(first + block, n)
        rows = min(last + 2, n) - first
        difference = np.subtract(y[first:first + rows, None], other[None, :],
                                 out=_buffer((rows, n), y.dtype))
        close = np.less_equal(np.abs(difference, out=difference), r, out=_buffer((rows, n), bool))
        matches = close
        for m in (1, 2, 3):
            if m > 1:
                matches = np.logical_and(matches[:-1, :-1], close[m - 1:, m - 1:],
                                         out=_buffer((rows - m + 1, n - m + 1), bool))
            templates = min(last, n - m + 1) - first
            counts[m - 1][first:first + templates] = matches[:templates].sum(axis=1)
    phi = []
    for m, count in zip((1, 2, 3), counts):
        t = n - m + 1
        share = np.where(count > 0, count, 0.5) / t
        phi.append(np.log(share).sum() / t)
    return phi[0] - phi[1], phi[1] - phi[2]


def series(n, cross):
    rng = np.random.default_rng(288)
    dtype = np.float32 if not cross else np.float64
    return rng, rng.normal(0, 1, n).astype(dtype), rng.normal(0, 1, n).astype(dtype)


def call_time(n, cross, block, calls):
    """Mean CPU seconds of one kernel call on a noise-added surrogate."""
    rng, y, z = series(n, cross)

    def one_call():
        surrogate = y + rng.normal(0, 0.05, n).astype(y.dtype)
        apen_numpy(surrogate, y.dtype.type(0.2), z if cross else None, block)

    one_call()
    _, cpu = mean_times(one_call, repeat=calls)
    return cpu


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "blocks":
        for n in SURROGATES:
            times = {block: call_time(n, False, block, 3) for block in (16, 64, 128, 256, 512, 1024, 2048, n)}
            best = min(times, key=times.get)
            print(n, " ".join(f"{block}:{seconds * 1e3:.2f}ms" for block, seconds in times.items()), "best", best)
        return
    if len(sys.argv) >= 2 and sys.argv[1] == "check":
        for n in (288, 1000, 3000):
            _, y, z = series(n, False)
            whole = apen_numpy(y, np.float32(0.2), None, n)
            print(n, whole, apen_numpy(y, np.float32(0.2), None, 64), apen_numpy(y, np.float32(0.2), z, 64),
                  apen_numpy(y, np.float32(0.2), z, n))
        return
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in ("apen", "xapen"):
        sys.exit(__doc__)
    cross = sys.argv[1] == "xapen"
    n = int(sys.argv[2]) if len(sys.argv) == 3 else 288
    rng, y, z = series(n, cross)
    calls = 2 * SURROGATES[n] + 1

    def one_call():
        surrogate = y + rng.normal(0, 0.05, n).astype(y.dtype)
        apen_numpy(surrogate, y.dtype.type(0.2), z if cross else None)

    one_call()  # the buffers' pages are touched before the timing
    real, cpu = mean_times(one_call, repeat=SAMPLE_CALLS[n])
    report(real * calls, cpu * calls)


if __name__ == "__main__":
    main()
