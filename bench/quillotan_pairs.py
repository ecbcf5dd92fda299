#!/usr/bin/python3
"""What a per-pulse removal test can keep when the pulses' positions are not
known: the oracle of quillotan_grid.py (the true model's weighted
least-squares fit, positions, SD and half-lives true) beside the same fit
with every position fitted too, each pulse then judged as the automatic
analysis judges it, by a refit without it in which the other pulses' positions
and heights move.

    quillotan_pairs.py <seed set> [condition ...]

For every series of the conditions (default s20_pairs) it prints the true
pulses of SNR >= 4 that the oracle passes, and of those the ones the fit with
free positions passes too, with each one's increase of the weighted sum at
its removal in both fits (least_squares from the truth; the fit with every
pulse taken at the lowest sum of those found, since it holds each fit
without one); then how many of them that fit keeps when it must also tell
which pulses are there (the pulse that raises the sum least taken away while
the test does not keep it, what is left scored against the truth as an
analysis's pulses are), and the counts over all series. A pulse the fit with
free positions does not keep is one that no search placing pulses where the
data show them can keep by this test: a neighbour moves into its place.
"""
import os
import sys

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import quillotan_grid  # noqa: E402


def free_position_fit(times, y, dy, truth, baseline, positions):
    """The true model (SD, half-lives, basal shape) fitted in its two baseline
    coefficients, the heights (0 or more) and the positions, from the
    positions given and the heights of the linear fit there: the weighted
    residual sum."""
    rates = [np.log(2.0) / h for h in truth['half_lives']]
    sd, fractions = truth['pulse_sd'], truth['fractions']
    base = np.array([baseline[0], sum(baseline[1:])]).T / dy[:, None]
    k = len(positions)

    def design(pos):
        return np.array([pulse_shape for pulse_shape in
                         (pulse_grid.pulse_shape(times, p, sd, rates, fractions) for p in pos)]).T / dy[:, None]

    def residuals(v):
        model = base @ v[:2]
        if k:
            model = model + design(v[2 + k:]) @ v[2:2 + k]
        return y / dy - model

    X = np.hstack([base, design(positions)]) if k else base
    b, *_ = np.linalg.lstsq(X, y / dy, rcond=None)
    start = np.concatenate([b, np.asarray(positions, float)])
    start[2:2 + k] = np.maximum(start[2:2 + k], 1.0E-9)
    lower = np.concatenate([[-np.inf, -np.inf], np.zeros(k), times[0] - 60.0 + np.zeros(k)])
    upper = np.concatenate([[np.inf, np.inf], np.full(k, np.inf), times[-1] + np.zeros(k)])
    fit = least_squares(residuals, start, bounds=(lower, upper), x_scale='jac')
    return float(np.sum(fit.fun ** 2)), list(fit.x[2 + k:])


def kept_with_free_positions(condition, seed):
    """The true pulses of SNR >= 4 that the fit with free positions keeps
    when it must also tell which are there: from all the true pulses, the one
    whose removal raises the weighted sum least is taken away while the test
    does not keep it, the others' positions refitted each time; what is left
    is scored against the truth as an analysis's pulses are."""
    times, y, dy, truth, baseline = pulse_grid.series_parts(condition, seed)
    positions = [p['position'] for p in truth['pulses']]
    nu2 = lambda k: len(times) - (2 * len(truth['half_lives']) + 2 + 2 * k)
    ss_all, fitted = free_position_fit(times, y, dy, truth, baseline, positions)
    while fitted:
        trials = [free_position_fit(times, y, dy, truth, baseline, fitted[:i] + fitted[i + 1:])
                  for i in range(len(fitted))]
        ss_all = min([ss_all] + [ss for ss, _ in trials])
        i = int(np.argmin([ss for ss, _ in trials]))
        level = quillotan_grid.removal_level(nu2(len(fitted)), trials[i][0] - ss_all, ss_all)
        if level >= 1.0 - quillotan_grid.TRIAGE_P:
            break
        ss_all, fitted = trials[i]
    matched, _ = pulse_grid.score(truth, fitted)
    return {i for i in matched if truth['pulses'][i]['snr'] >= quillotan_grid.STRONG}


def judge_series(condition, seed):
    """(rows, oracle's strong passed, free fit's strong passed): a row for
    every true pulse of SNR >= 4 the oracle passes."""
    times, y, dy, truth, baseline = pulse_grid.series_parts(condition, seed)
    pulses = truth['pulses']
    if not pulses:
        return [], 0, 0
    positions = [p['position'] for p in pulses]
    _, zs, rss = pulse_grid.oracle_fit(condition, seed)
    nu2 = len(times) - (2 * len(truth['half_lives']) + 2 + 2 * len(pulses))
    passed = quillotan_grid.quillotan_oracle(condition, seed)['passed']
    tested = [i for i, p in enumerate(pulses) if p['snr'] >= quillotan_grid.STRONG and i in passed]
    without = {i: free_position_fit(times, y, dy, truth, baseline, positions[:i] + positions[i + 1:])[0]
               for i in tested}
    # The fit with every pulse holds each fit without one (that pulse at
    # height 0): where its search from the truth stopped above one of them,
    # that one is its better minimum.
    ss_all = min([free_position_fit(times, y, dy, truth, baseline, positions)[0]] + list(without.values()))
    rows, n_oracle, n_free = [], 0, 0
    for i in tested:
        p = pulses[i]
        n_oracle += 1
        increase = without[i] - ss_all
        keeps = quillotan_grid.removal_level(nu2, increase, ss_all) >= 1.0 - quillotan_grid.TRIAGE_P
        n_free += keeps
        rows.append((p['position'], p['snr'], zs[i] ** 2, increase, keeps))
    return rows, n_oracle, n_free


def main():
    args = sys.argv[1:]
    if not args or args[0] not in pulse_grid.SEED_SETS:
        sys.exit(__doc__)
    conditions = args[1:] or ['s20_pairs']
    total_oracle = total_free = total_kept = 0
    for condition, seed in pulse_grid.series_names(args[0], conditions):
        rows, n_oracle, n_free = judge_series(condition, seed)
        kept = len(kept_with_free_positions(condition, seed))
        total_oracle += n_oracle
        total_free += n_free
        total_kept += kept
        lost = ['%.0f (SNR %.1f, oracle %.1f, free %.1f)' % (t, s, z2, inc) for t, s, z2, inc, keeps in rows
                if not keeps]
        print('%s_%d: oracle %d, free positions %d, kept with free positions %d; not passed with free positions: %s' % (
            condition, seed, n_oracle, n_free, kept, ', '.join(lost) or '-'))
    print('all: oracle passes %d of SNR >= %g, the fit with free positions %d, keeps %d (%.2f of the oracle)' % (
        total_oracle, quillotan_grid.STRONG, total_free, total_kept,
        total_kept / total_oracle if total_oracle else float('nan')))


if __name__ == '__main__':
    main()
