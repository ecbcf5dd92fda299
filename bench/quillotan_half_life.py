#!/usr/bin/python3
"""The automatic Quillotan analysis's half-life, series by series, beside the
oracle's on the same series.

    quillotan_half_life.py <folder> [<folder> ...] [--all] [--jobs N]

Reads the series (<name>.json) and the analysis's models (<name>.found) that
quillotan_grid.py left in each folder and prints, for every one-half-life
series with pulses (the series of the half-life median), the true half-life
and SD, the analysis's half-life, SD, residual variance and pulses (SNR >= 4
found of those, false), its relative half-life error, the oracle's (the
weighted least-squares fit of the true model with the half-life scanned,
pulse_grid.oracle_half_life), on drifting series the same oracle's with a
constant basal concentration in place of the drift, and the free fit's: the
weighted least-squares fit of the model the analysis fits (a constant basal
concentration, the excess at time 0 decaying, one half-life) with the true
number of pulses and every parameter free, positions, SD and half-life (up
to the span, as the analysis holds it) too, started at the truth, with its weighted residual sum beside the analysis's
and the P at which the analysis's pulses more than the truth's lower the sum
below the free fit's (a chi-square of 2 degrees of freedom a pulse). Then
the median errors by kind and sampling, and how many series of
each kind lie above the goal of the median (1.5 x the oracle's median + 2
points). Only the series above that goal are listed, unless --all.
"""
import concurrent.futures
import json
import os
import sys

import numpy as np
from scipy.optimize import least_squares
from scipy.stats import chi2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402

STRONG = 4.0


def analysis_model(p, times, count):
    """The analysis's model at p: basal concentration, excess at time 0, log
    half-life, log SD, then each pulse's position and log10 height."""
    k = np.log(2.0) / np.exp(p[2])
    c = p[0] + p[1] * np.exp(-k * times)
    for i in range(count):
        c = c + 10.0 ** p[5 + 2 * i] * pulse_grid.burst(times, p[4 + 2 * i], np.exp(p[3]), k)
    return c


def linear_fit(times, y, dy, positions, sd, half_life):
    """The weighted least-squares fit of the analysis's model at the given
    positions, SD and half-life, its basal concentration, excess at time 0
    and heights linear: (those coefficients, the weighted residual sum)."""
    k = np.log(2.0) / half_life
    columns = [np.ones_like(times), np.exp(-k * times)] + [pulse_grid.burst(times, T, sd, k) for T in positions]
    X = np.array(columns).T / dy[:, None]
    b, *_ = np.linalg.lstsq(X, y / dy, rcond=None)
    return b, float(np.sum((y / dy - X @ b) ** 2))


def free_fit(condition, seed):
    """The half-life and weighted residual sum of the free fit started at the
    truth (its heights and the two baseline terms from a linear fit at the
    true positions, SD and half-life)."""
    times, y, dy, truth, _ = pulse_grid.series_parts(condition, seed)
    half_life, sd = truth['half_lives'][0], truth['pulse_sd']
    positions = [p['position'] for p in truth['pulses']]
    b, _ = linear_fit(times, y, dy, positions, sd, half_life)
    start = [b[0], b[1], np.log(half_life), np.log(sd)]
    for T, h in zip(positions, b[2:]):
        start += [T, np.log10(max(h, 1e-4))]
    # The half-life within the span, as the analysis holds it.
    lower = np.full(len(start), -np.inf)
    upper = np.full(len(start), np.inf)
    upper[2] = np.log(max(times[-1] - times[0], half_life))
    with np.errstate(over='ignore', invalid='ignore'):
        fit = least_squares(lambda p: (y - analysis_model(p, times, len(positions))) / dy, np.array(start),
                            bounds=(lower, upper), x_scale='jac', max_nfev=4000)
    return float(np.exp(fit.x[2])), float(np.sum(fit.fun ** 2))


def constant_basal_half_life(condition, seed):
    """The oracle's half-life scanned as pulse_grid.oracle_half_life scans it,
    with a constant basal concentration."""
    times, y, dy, truth, _ = pulse_grid.series_parts(condition, seed)
    positions = [p['position'] for p in truth['pulses']]
    return pulse_grid.scan_half_life(lambda h: linear_fit(times, y, dy, positions, truth['pulse_sd'], h)[1])


def series_row(base):
    """The row of the series whose files start with base; None when it is not
    a one-half-life series with pulses."""
    with open(base + '.json') as f:
        truth = json.load(f)
    if len(truth['half_lives']) != 1 or not truth['pulses']:
        return None
    with open(base + '.found') as f:
        found = json.load(f)
    condition, seed = truth['condition'], truth['seed']
    true_hl = truth['half_lives'][0]
    error = lambda half_life: abs(half_life / true_hl - 1.0)
    matched, false = pulse_grid.score(truth, found['found'])
    strong = [i for i, p in enumerate(truth['pulses']) if p['snr'] >= STRONG]
    free_hl, free_ss = free_fit(condition, seed)
    # The analysis's fit beside the free fit: its pulses more than the truth's
    # judged as the group they add up to, by the chi-square of 2 degrees of
    # freedom a pulse of the weighted sum they take away (as the significance
    # test judges the uncertainties).
    ss = found['variance'] * len(pulse_grid.series_parts(condition, seed)[0])
    more = len(found['found']) - len(truth['pulses'])
    more_p = float(chi2.sf(free_ss - ss, 2 * more)) if more > 0 and free_ss > ss else None
    return {'name': os.path.basename(base), 'condition': condition, 'true_hl': true_hl,
            'true_sd': truth['pulse_sd'], 'hl': found['half_life'], 'sd': found['sd'],
            'variance': found['variance'], 'strong': len(strong),
            'strong_found': sum(1 for i in strong if i in matched), 'false': false,
            'err': error(found['half_life']), 'oracle_err': error(pulse_grid.oracle_half_life(condition, seed)),
            'constant_err': error(constant_basal_half_life(condition, seed)) if truth['drift'] else None,
            'free_err': error(free_hl), 'ss': ss, 'free_ss': free_ss, 'more': more, 'more_p': more_p}


def series_rows(folders, jobs):
    bases = [os.path.join(folder, name[:-len('.found')]) for folder in folders
             for name in sorted(os.listdir(folder)) if name.endswith('.found')]
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        return [r for r in pool.map(series_row, bases) if r is not None]


def percent(x):
    return '-' if x is None else '%.1f' % (100.0 * x)


def main():
    args = sys.argv[1:]
    jobs = int(pulse_grid.option(args, '--jobs', '3'))
    every = '--all' in args
    folders = [a for a in args if a != '--all']
    if not folders:
        sys.exit(__doc__)
    rows = series_rows(folders, jobs)
    median = float(np.median([r['err'] for r in rows]))
    oracle_median = float(np.median([r['oracle_err'] for r in rows]))
    goal = 1.5 * oracle_median + 0.02
    print('%d series: half-life error median %.1f %% (oracle %.1f %%, goal %.1f %%)\n' % (
        len(rows), 100 * median, 100 * oracle_median, 100 * goal))
    print('| series | true HL, SD | HL, SD | variance | SNR >= 4 found | false | HL error % | oracle % | '
          'oracle, constant basal % | free fit % | SS, free fit\'s | pulses more, their P |')
    print('|---|---|---|---|---|---|---|---|---|---|---|---|')
    for r in sorted(rows, key=lambda r: -r['err']):
        if not every and r['err'] <= goal:
            continue
        print('| %s | %.0f, %.1f | %.0f, %.1f | %.2f | %d/%d | %d | %s | %s | %s | %s | %.1f, %.1f | %d, %s |' % (
            r['name'], r['true_hl'], r['true_sd'], r['hl'], r['sd'], r['variance'], r['strong_found'],
            r['strong'], r['false'], percent(r['err']), percent(r['oracle_err']), percent(r['constant_err']),
            percent(r['free_err']), r['ss'], r['free_ss'], r['more'],
            '-' if r['more_p'] is None else '%.3f' % r['more_p']))
    print('\n| group | series | HL error median % | oracle % | oracle, constant basal % | free fit % | '
          'above the goal |')
    print('|---|---|---|---|---|---|---|')
    groups = {}
    for r in rows:
        sampling, kind = r['condition'].split('_', 1)
        for key in (kind, sampling, 'all') + (() if kind == 'drift' else ('all but drifting',)):
            groups.setdefault(key, []).append(r)
    for key, group in groups.items():
        constant = [r['constant_err'] for r in group if r['constant_err'] is not None]
        print('| %s | %d | %s | %s | %s | %s | %d |' % (
            key, len(group), percent(np.median([r['err'] for r in group])),
            percent(np.median([r['oracle_err'] for r in group])),
            percent(np.median(constant)) if constant else '-', percent(np.median([r['free_err'] for r in group])),
            sum(1 for r in group if r['err'] > goal)))


if __name__ == '__main__':
    main()
