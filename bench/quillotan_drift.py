#!/usr/bin/python3
"""Why the automatic analysis keeps pulses on pulse-free drifting series:
the pulses it found there, judged with the true half-life and SD by its own
significance test in two weighted least-squares fits of the same samples.

    quillotan_drift.py <folder>

<folder> is one that quillotan_grid.py has run (its .json truths and .found
models). For every pulse-free series with a drifting basal secretion
(flat_drift) and pulses found, it fits the found positions with the true
half-life and SD twice, in the basal level, the concentration at time 0 and
the heights: with the model's constant basal secretion, and with the
basal secretion's true drift (pulse_grid's oracle). It prints, a series a
line, the pulses found, how many of them the significance test keeps in
each fit (quillotan_grid.removal_level at P 0.05, each pulse's removal
raising the weighted sum by its height's Z squared), and how much the
constant basal secretion without pulses raises the weighted sum over the
drift's (the misfit the pulses are there to take up).
"""
import glob
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import quillotan_grid  # noqa: E402


def weighted_fit(columns, y, dy):
    """Weighted least squares: (Z-scores of the coefficients, residual sum)."""
    X = np.array(columns).T / dy[:, None]
    b, *_ = np.linalg.lstsq(X, y / dy, rcond=None)
    rss = float(np.sum((y / dy - X @ b) ** 2))
    se = np.sqrt(np.diag(np.linalg.inv(X.T @ X)))
    return b / se, rss


def kept(zs, rss, n, pulses):
    """The pulses of the Z-scores that the test keeps in a fit whose weighted
    sum is rss: each one's removal raises that sum by its Z squared."""
    nu2 = n - (4 + 2 * pulses)
    return sum(1 for z in zs if quillotan_grid.removal_level(nu2, z * z, rss) >= 1.0 - quillotan_grid.TRIAGE_P)


def judge(condition, seed, found):
    times, y, dy, truth, baseline = pulse_grid.series_parts(condition, seed)
    rates = [np.log(2.0) / h for h in truth['half_lives']]
    decay = sum(baseline[1:])
    shapes = [pulse_shape for pulse_shape in
              (pulse_grid.pulse_shape(times, T, truth['pulse_sd'], rates, truth['fractions']) for T in found)]
    constant = np.ones_like(times)
    z_const, rss_const = weighted_fit([constant, decay] + shapes, y, dy)
    z_drift, rss_drift = weighted_fit([baseline[0], decay] + shapes, y, dy)
    _, free_const = weighted_fit([constant, decay], y, dy)
    _, free_drift = weighted_fit([baseline[0], decay], y, dy)
    n, k = len(times), len(found)
    return (kept(z_const[2:], rss_const, n, k), kept(z_drift[2:], rss_drift, n, k), free_const - free_drift)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print('| series | found | kept, constant basal | kept, true drift | misfit of a constant basal |')
    print('|---|---|---|---|---|')
    totals = [0, 0, 0, 0]
    for path in sorted(glob.glob(os.path.join(sys.argv[1], '*_flat_drift_*.found'))):
        with open(path) as f:
            found = json.load(f)['found']
        with open(path[:-len('.found')] + '.json') as f:
            truth = json.load(f)
        if not found:
            continue
        by_constant, by_drift, misfit = judge(truth['condition'], truth['seed'], found)
        totals = [t + v for t, v in zip(totals, (1, len(found), by_constant, by_drift))]
        print('| %s_%d | %d | %d | %d | %.1f |' % (truth['condition'], truth['seed'], len(found), by_constant,
                                                  by_drift, misfit))
    print('| all (%d series) | %d | %d | %d | |' % tuple(totals))


if __name__ == '__main__':
    main()
