#!/usr/bin/python3
"""Seeded razevir series over a grid of conditions, for judging the pulse
analyses, with their truth, and the scoring of found pulses against it.

    pulse_grid.py <folder> <seed set> [condition ...]

The seed sets are "tuning" (seeds 1 to 3), "tuning_more" (seeds 4 to 9), "check"
(seeds 101 to 103), "final" (seeds 201 to 203) and "holdout" (seeds 301 to 303).
Tune only on the first two: the others are kept to judge a round's result once, at
its end, each set used up once it has been run.

For every condition and seed it writes, into <folder>:
  <condition>_<seed>.dat    a native mode data file (Y, DY, X, REPS a line)
  <condition>_<seed>.fix    the same samples as a pulse data file (" @$ ",
                            then Y, DY, X and REPS a line)
  <condition>_<seed>.json   the truth: sampling interval, half-lives and
                            fraction, basal secretion and concentration,
                            pulse SD, and every pulse's position, height,
                            peak concentration rise and signal-to-noise ratio

A condition is a sampling and a kind: the samplings are 24 h every 10 and
every 5 minutes, 12 h every 20 minutes and 6 h every 2.5 minutes; the kinds
are one half-life (one_hl), two half-lives (two_hl), pulses in close pairs
(pairs), no pulses (flat), no pulses on a slowly drifting basal secretion
(flat_drift), and pulses on a drifting basal secretion (drift); e.g.
"s10_one_hl". With no condition given, every one is written.

The series follow the pulse secretion model: a basal secretion plus Gaussian
secretion pulses of one SD, eliminated through one or two first-order
components, the concentration at time 0 the basal steady state plus a small
excess. The concentration is computed here from the exact convolution of
each pulse with each component (scipy's erfcx), not through the program.
A pulse's height is set from its signal-to-noise ratio, drawn from 2 to 15:
the largest rise it makes in the concentration over the noise SD at the
basal concentration. The noise SD of a sample is sqrt((CV C)^2 + floor^2),
CV 3 to 8 %, the floor 1 % of the basal concentration; DY is that SD.
"""
import json
import os
import sys

import numpy as np
from scipy.special import erfcx, erfc

SAMPLINGS = {  # name: hours, minutes between samples
    's10': (24.0, 10.0),
    's5': (24.0, 5.0),
    's20': (12.0, 20.0),
    's2p5': (6.0, 2.5),
}
KINDS = ['one_hl', 'two_hl', 'pairs', 'flat', 'flat_drift', 'drift']
SEED_SETS = {'tuning': (1, 2, 3), 'tuning_more': (4, 5, 6, 7, 8, 9), 'check': (101, 102, 103),
             'final': (201, 202, 203), 'holdout': (301, 302, 303)}
CONDITIONS = [f'{s}_{k}' for s in SAMPLINGS for k in KINDS]


def burst(t, T, sd, k):
    """Concentration at times t of a unit-height Gaussian secretion pulse at
    T (SD sd) through a component of rate k, secretion counted from time 0."""
    t = np.asarray(t, dtype=float)
    a = sd * k / np.sqrt(2.0)
    w = sd * np.sqrt(2.0)
    z_hi = (t - T) / w - a
    z_lo = (0.0 - T) / w - a
    # sd sqrt(pi/2) e^(a^2 - k (t - T)) (erfc(-z_hi) - erfc(-z_lo)), in a form
    # that neither overflows nor cancels: erfc(x) = erfcx(x) e^(-x^2).
    out = np.zeros_like(t)
    after = t > 0.0
    tt, zh = t[after], z_hi[after]
    e = a * a - k * (tt - T)
    near = zh > -5.0
    hi = np.empty_like(zh)
    hi[near] = np.exp(e[near]) * erfc(-zh[near])
    hi[~near] = np.exp(e[~near] - zh[~near] ** 2) * erfcx(-zh[~near])
    lo = np.exp(e) * erfc(-z_lo) if z_lo > -5.0 else np.exp(e - z_lo * z_lo) * erfcx(-z_lo)
    out[after] = sd * np.sqrt(np.pi / 2.0) * (hi - lo)
    return out


def pulse_shape(t, T, sd, rates, fractions):
    return sum(f * burst(t, T, sd, k) for f, k in zip(fractions, rates))


def pulse_positions(rng, kind, span, interval):
    """Pulse centres: gaps of 40 minutes and more (a gamma law on top),
    or, for "pairs", pairs 20 to 30 minutes apart with gaps between pairs."""
    if kind in ('flat', 'flat_drift'):
        return []
    edge = max(15.0, 2.0 * interval)
    where, t = [], rng.uniform(edge, edge + 40.0)
    while t < span - edge:
        where.append(t)
        if kind == 'pairs' and rng.uniform() < 0.6:
            second = t + rng.uniform(20.0, 30.0)
            if second < span - edge:
                where.append(second)
            t = second
        t += 40.0 + rng.gamma(2.0, 30.0)
    return where


def drift_factor(rng, times):
    """A slow change of the basal secretion: a trend of up to 40 % over the
    series with a slow wave (period one to two spans) on it."""
    span = times[-1] if times[-1] > 0 else 1.0
    trend = rng.uniform(-0.4, 0.4) * times / span
    period = span * rng.uniform(1.0, 2.0)
    wave = rng.uniform(0.1, 0.25) * np.sin(2 * np.pi * times / period + rng.uniform(0, 2 * np.pi))
    return 1.0 + trend + wave


def basal_concentration(times, basal, rates, fractions, factor):
    """Concentration from the basal secretion basal * factor(t), the
    factor given on a fine grid, eliminated from the steady state at 0."""
    if factor is None:
        return np.full(times.shape, sum(f * basal / k for f, k in zip(fractions, rates)))
    step = 0.05
    grid = np.arange(0.0, times[-1] + step, step)
    secretion = basal * np.interp(grid, times, factor)
    total = np.zeros(grid.shape)
    for f, k in zip(fractions, rates):
        decay = np.exp(-k * step)
        c = np.empty(grid.shape)
        c[0] = secretion[0] / k
        for i in range(1, len(grid)):
            c[i] = c[i - 1] * decay + 0.5 * step * (secretion[i - 1] * decay + secretion[i])
        total += f * c
    return np.interp(times, grid, total)


def make_series(condition, seed):
    sampling, kind = condition.split('_', 1)
    hours, interval = SAMPLINGS[sampling]
    rng = np.random.default_rng([CONDITIONS.index(condition), seed])
    times = interval * np.arange(int(round(hours * 60.0 / interval)) + 1)
    if kind == 'two_hl':
        half_lives = [rng.uniform(20.0, 40.0), rng.uniform(70.0, 120.0)]
        fractions = [None, rng.uniform(0.3, 0.7)]
        fractions[0] = 1.0 - fractions[1]
    else:
        half_lives, fractions = [rng.uniform(20.0, 120.0)], [1.0]
    rates = [np.log(2.0) / h for h in half_lives]
    level = rng.uniform(2.0, 6.0)  # the basal concentration
    basal = level / sum(f / k for f, k in zip(fractions, rates))
    cv = rng.uniform(0.03, 0.08)
    floor = 0.01 * level
    sd = rng.uniform(3.0, 8.0)
    noise_at_basal = np.hypot(cv * level, floor)
    factor = drift_factor(rng, times) if kind in ('drift', 'flat_drift') else None
    c = basal_concentration(times, basal, rates, fractions, factor)
    excess = level * rng.uniform(0.0, 0.3)
    c = c + sum(f * excess * np.exp(-k * times) for f, k in zip(fractions, rates))
    pulses = []
    fine = np.arange(0.0, times[-1] + 1.0, 0.25)
    for T in pulse_positions(rng, kind, times[-1], interval):
        snr = rng.uniform(2.0, 15.0)
        peak_per_height = pulse_shape(fine, T, sd, rates, fractions).max()
        height = snr * noise_at_basal / peak_per_height
        c = c + height * pulse_shape(times, T, sd, rates, fractions)
        pulses.append({'position': T, 'height': height, 'log_height': float(np.log10(height)),
                       'rise': snr * noise_at_basal, 'snr': snr})
    dy = np.hypot(cv * c, floor)
    y = c + dy * rng.standard_normal(len(times))
    truth = {'condition': condition, 'seed': seed, 'interval': interval, 'half_lives': half_lives,
             'fractions': fractions, 'basal_secretion': basal, 'basal_concentration': level,
             'drift': factor is not None, 'conc_t0_excess': excess, 'pulse_sd': sd, 'cv': cv,
             'pulses': pulses}
    return times, y, dy, truth


def write_series(folder, condition, seed):
    times, y, dy, truth = make_series(condition, seed)
    name = os.path.join(folder, f'{condition}_{seed}')
    with open(name + '.dat', 'w') as f:
        f.write(f'!HANDLE = razevir {condition} seed {seed}\n!FILETYPE = razevir ng/ml\n')
        for yi, di, t in zip(y, dy, times):
            f.write(f'{yi:.6g} {di:.6g} {t:g} 1 -1.E35 -1.E35 -1.E35\n')
    with open(name + '.fix', 'w') as f:
        f.write(' @$ \n')
        for yi, di, t in zip(y, dy, times):
            f.write('%15.5E%15.5E%15.5E%15.5E\n' % (yi, di, t, 1.0))
    with open(name + '.json', 'w') as f:
        json.dump(truth, f, indent=1)
    return name


def series_names(seed_set, conditions=None):
    """(condition, seed) of every series of a seed set."""
    return [(c, s) for c in (conditions or CONDITIONS) for s in SEED_SETS[seed_set]]


def match_window(interval):
    """A found pulse counts for a true one within this many minutes."""
    return max(2.0 * interval, 15.0)


def score(truth, found):
    """Matches found pulse positions to true ones, nearest first, each true
    pulse taking at most one: returns (matched true indices, false count)."""
    window = match_window(truth['interval'])
    true = [p['position'] for p in truth['pulses']]
    pairs = sorted((abs(t - f), i, j) for i, t in enumerate(true) for j, f in enumerate(found)
                   if abs(t - f) <= window)
    used_t, used_f = set(), set()
    for _, i, j in pairs:
        if i not in used_t and j not in used_f:
            used_t.add(i)
            used_f.add(j)
    return used_t, len(found) - len(used_f)


def find_peaks_baseline(path):
    """The positions a user would get from scipy.signal.find_peaks with a
    prominence of 3 DY (the median DY of the series) on a .dat file."""
    from scipy.signal import find_peaks
    rows = [line.split() for line in open(path) if not line.startswith('!') and line.strip()]
    y, dy, x = (np.array([float(r[i]) for r in rows]) for i in range(3))
    peaks, _ = find_peaks(y, prominence=3.0 * np.median(dy))
    return list(x[peaks])


def summarise(results, strong=4.0):
    """A markdown table by sampling and kind, and over all series, from one
    dict per series: 'truth' (as written), 'found' (positions), and where the
    analysis gives them 'half_life' (its first half-life) and 'basal'
    (its basal concentration). Columns: true pulses of SNR >= strong found,
    all found, false, false per pulse-free series, the median and largest
    relative half-life error on one-half-life series, the median relative
    basal error."""
    groups = {}
    for r in results:
        sampling, kind = r['truth']['condition'].split('_', 1)
        for key in (sampling, kind, 'all'):
            groups.setdefault(key, []).append(r)
    lines = ['| condition | series | SNR >= %g found | all found | false | false per pulse-free series | '
             'HL error median, max | basal error median |' % strong, '|---|---|---|---|---|---|---|---|']
    for key in list(SAMPLINGS) + KINDS + ['all']:
        rows = groups.get(key, [])
        if not rows:
            continue
        n_strong = n_strong_found = n_true = n_found = n_false = 0
        hl_err, basal_err, free_false, free = [], [], 0, 0
        for r in rows:
            truth = r['truth']
            matched, false = score(truth, r['found'])
            strong_idx = [i for i, p in enumerate(truth['pulses']) if p['snr'] >= strong]
            n_strong += len(strong_idx)
            n_strong_found += sum(1 for i in strong_idx if i in matched)
            n_true += len(truth['pulses'])
            n_found += len(matched)
            n_false += false
            if not truth['pulses']:
                free += 1
                free_false += false
            if r.get('half_life') is not None and len(truth['half_lives']) == 1 and truth['pulses']:
                hl_err.append(abs(r['half_life'] / truth['half_lives'][0] - 1.0))
            if r.get('basal') is not None and not truth['drift']:
                basal_err.append(abs(r['basal'] / truth['basal_concentration'] - 1.0))
        pct = lambda a, b: '%d/%d (%.0f %%)' % (a, b, 100.0 * a / b) if b else '-'
        hl = '%.1f %%, %.1f %%' % (100 * np.median(hl_err), 100 * max(hl_err)) if hl_err else '-'
        basal = '%.1f %%' % (100 * np.median(basal_err)) if basal_err else '-'
        lines.append('| %s | %d | %s | %s | %d | %s | %s | %s |' % (
            key, len(rows), pct(n_strong_found, n_strong), pct(n_found, n_true), n_false,
            '%.2f' % (free_false / free) if free else '-', hl, basal))
    return '\n'.join(lines)


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in SEED_SETS:
        sys.exit(__doc__)
    folder, seed_set = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for condition, seed in series_names(seed_set, sys.argv[3:] or None):
        write_series(folder, condition, seed)


if __name__ == '__main__':
    main()
