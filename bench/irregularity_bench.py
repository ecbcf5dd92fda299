#!/usr/bin/python3
"""The peer of bench_irregularity: the same work in a vectorised numpy brute
force, ApEn ("apen") or cross-ApEn ("xapen") with 1000 surrogates on N = 288.
numpy compares every template pair at once; its time per kernel call is taken
over a few calls and multiplied by the 2 x 1000 + 1 calls of a calculation.
Prints the seconds of one calculation as its last word (bench/compare.py).
Usage: bench/irregularity_bench.py apen|xapen
"""
import sys
import time

import numpy as np

N = 288
CYCLES = 1000
CALLS = 2 * CYCLES + 1


def apen_numpy(y, r, cross=None):
    """ApEn(1, r), ApEn(2, r) (or the cross variant against `cross`) by
    comparing every pair of templates, in single precision like the program."""
    other = y if cross is None else cross
    phi = []
    for m in (1, 2, 3):
        t = N - m + 1
        a = np.stack([y[k:k + t] for k in range(m)], axis=1)
        b = np.stack([other[k:k + t] for k in range(m)], axis=1)
        matches = (np.abs(a[:, None, :] - b[None, :, :]).max(axis=2) <= r).sum(axis=1)
        share = np.where(matches > 0, matches, 0.5) / t
        phi.append(np.log(share).sum() / t)
    return phi[0] - phi[1], phi[1] - phi[2]


def numpy_seconds_per_calculation(cross):
    rng = np.random.default_rng(288)
    y = rng.normal(0, 1, N).astype(np.float32 if not cross else np.float64)
    z = rng.normal(0, 1, N).astype(y.dtype)
    calls = 20
    start = time.perf_counter()
    for _ in range(calls):
        surrogate = y + rng.normal(0, 0.05, N).astype(y.dtype)
        apen_numpy(surrogate, y.dtype.type(0.2), z if cross else None)
    return (time.perf_counter() - start) / calls * CALLS


def main():
    print(f"{numpy_seconds_per_calculation(sys.argv[1] == 'xapen'):.6f}")


if __name__ == "__main__":
    main()
