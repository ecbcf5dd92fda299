#!/usr/bin/python3
"""Seeded razevir series over a grid of conditions, for judging the pulse
analyses, with their truth, and the scoring of found pulses against it.

    pulse_grid.py <folder> <seed set> [condition ...]

The seed sets are "tuning" (seeds 1 to 3), "tuning_more" (seeds 4 to 9), "check"
(seeds 101 to 103), "final" (seeds 201 to 203), "holdout" (seeds 301 to 303),
"holdout_ceiling" (seeds 401 to 403), "holdout_q80" (seeds 501 to 503),
"holdout_q76" (seeds 601 to 603), "holdout_p76" (seeds 701 to 703),
"holdout_q80c" (seeds 801 to 803), "holdout_q76c" (seeds 811 to 813),
"holdout_p76c" (seeds 821 to 823), "holdout_p76d" (seeds 851 to 853), "holdout_p76g" (seeds 881
to 883), "holdout_p96" (seeds 891 to 893), "holdout_r108" (seeds 901 to 903), "holdout_r108b"
(seeds 921 to 923), "holdout_r108c" (seeds 941 to 943), "holdout_r108d" (seeds 961 to 963) and
"holdout_r108e" (seeds 981 to 983). Tune only on the first two: the others are kept to
judge a round's result once, at its end, each set used up once it has been run.

For every condition and seed it writes, into <folder>:
  <condition>_<seed>.dat    a native mode data file (Y, DY, X, REPS a line)
  <condition>_<seed>.fix    the same samples as a pulse data file (" @$ ",
                            then Y, DY, X and REPS a line)
  <condition>_<seed>.json   the truth: sampling interval, half-lives and
                            fraction, basal secretion and concentration,
                            pulse SD, and every pulse's position, height,
                            peak concentration rise and signal-to-noise ratio

A condition is a sampling and a kind: the samplings are 24 h every 10 and
every 5 minutes, 12 h every 20 minutes, 6 h every 2.5 minutes and 16 h every
8 minutes (s8, added last so that the others keep their streams); the kinds
are one half-life (one_hl), two half-lives (two_hl), pulses in close pairs
(pairs), no pulses (flat), no pulses on a slowly drifting basal secretion
(flat_drift), and pulses on a drifting basal secretion (drift); e.g.
"s10_one_hl". With no condition given, every one is written.

A second family, the ceiling conditions (CEILING_CONDITIONS, named with
"ceiling" as the only condition), samples 24 h every 15 minutes, 12 h every
7.5, 8 h every 10 and 6 h every 5 with samples left out (one in ten at random
and a run of 3 to 6); its kinds are pulses of one half-life of 20 to 100
minutes, SD 2 to 10 and SNR drawn log-uniform from 1.5 to 30 (mixed), the
same with one very large pulse (SNR 60 to 150) among them (large), and the
pulse-free flat and flat_drift. Its series are judged beside the oracle.

The oracle is the weighted least-squares fit of the true model (true
positions, pulse SD, half-lives, fractions and the basal secretion's shape)
in the basal level, the concentration at time 0 and the pulse heights, with
the samples' DY as known uncertainties: a pulse passes when its height's
Z-score reaches a program's own threshold shared out over the samples and
secretion SDs it tries. No analysis can be expected to find, at that
threshold, what this fit does not pass; the summary shows its count beside a
program's. Its half-life is the same fit's with Half-Life-1 scanned. The
oracle is given every true pulse, the small ones too, whose concentration a
program's fit without them leaves to its baseline and the pulses it has; the
summary also counts what the oracle keeps when it drops the weakest pulse
while that one does not pass (oracle_kept).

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
    's8': (16.0, 8.0),
}
KINDS = ['one_hl', 'two_hl', 'pairs', 'flat', 'flat_drift', 'drift']
SEED_SETS = {'tuning': (1, 2, 3), 'tuning_more': (4, 5, 6, 7, 8, 9), 'check': (101, 102, 103),
             'final': (201, 202, 203), 'holdout': (301, 302, 303), 'holdout_ceiling': (401, 402, 403),
             'holdout_q80': (501, 502, 503), 'holdout_q76': (601, 602, 603), 'holdout_p76': (701, 702, 703),
             'holdout_q80c': (801, 802, 803), 'holdout_q76c': (811, 812, 813),
             'holdout_p76c': (821, 822, 823), 'holdout_p76d': (851, 852, 853),
             'holdout_p76g': (881, 882, 883), 'holdout_p96': (891, 892, 893),
             'holdout_r108': (901, 902, 903), 'holdout_r108b': (921, 922, 923),
             'holdout_r108c': (941, 942, 943), 'holdout_r108d': (961, 962, 963),
             'holdout_r108e': (981, 982, 983)}
CONDITIONS = [f'{s}_{k}' for s in SAMPLINGS for k in KINDS]
CEILING_SAMPLINGS = {  # name: hours, minutes between samples
    'c15': (24.0, 15.0),
    'c7p5': (12.0, 7.5),
    'c10': (8.0, 10.0),
    'c5gaps': (6.0, 5.0),  # samples left out
}
CEILING_KINDS = ['mixed', 'large', 'flat', 'flat_drift']
CEILING_CONDITIONS = [f'{s}_{k}' for s in CEILING_SAMPLINGS for k in CEILING_KINDS]
# The random stream of a ceiling condition starts past those of CONDITIONS.
CEILING_STREAM = 1000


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


def condition_stream(condition):
    if condition in CONDITIONS:
        return CONDITIONS.index(condition)
    return CEILING_STREAM + CEILING_CONDITIONS.index(condition)


def sampling_of(condition):
    sampling = condition.split('_', 1)[0]
    return SAMPLINGS[sampling] if sampling in SAMPLINGS else CEILING_SAMPLINGS[sampling]


def sample_times(rng, sampling, hours, interval):
    """Every interval over the hours; with gaps, one sample in ten left out at
    random and a run of 3 to 6 (never the first or the last)."""
    times = interval * np.arange(int(round(hours * 60.0 / interval)) + 1)
    if not sampling.endswith('gaps'):
        return times
    keep = rng.uniform(size=len(times)) >= 0.1
    run = int(rng.integers(3, 7))
    start = int(rng.integers(1, len(times) - run - 1))
    keep[start:start + run] = False
    keep[0] = keep[-1] = True
    return times[keep]


def series_parts(condition, seed):
    """The series and its truth, with the columns of the true model's
    baseline: the basal concentration's shape (drift included) over its level,
    and the decay of the excess at time 0 in each component."""
    sampling, kind = condition.split('_', 1)
    hours, interval = sampling_of(condition)
    ceiling = condition in CEILING_CONDITIONS
    rng = np.random.default_rng([condition_stream(condition), seed])
    times = sample_times(rng, sampling, hours, interval)
    if kind == 'two_hl':
        half_lives = [rng.uniform(20.0, 40.0), rng.uniform(70.0, 120.0)]
        fractions = [None, rng.uniform(0.3, 0.7)]
        fractions[0] = 1.0 - fractions[1]
    elif ceiling:
        half_lives, fractions = [rng.uniform(20.0, 100.0)], [1.0]
    else:
        half_lives, fractions = [rng.uniform(20.0, 120.0)], [1.0]
    rates = [np.log(2.0) / h for h in half_lives]
    level = rng.uniform(2.0, 6.0)  # the basal concentration
    basal = level / sum(f / k for f, k in zip(fractions, rates))
    cv = rng.uniform(0.03, 0.08)
    floor = 0.01 * level
    sd = rng.uniform(2.0, 10.0) if ceiling else rng.uniform(3.0, 8.0)
    noise_at_basal = np.hypot(cv * level, floor)
    factor = drift_factor(rng, times) if kind in ('drift', 'flat_drift') else None
    c = basal_concentration(times, basal, rates, fractions, factor)
    basal_shape = c / level
    excess = level * rng.uniform(0.0, 0.3)
    decays = [f * np.exp(-k * times) for f, k in zip(fractions, rates)]
    c = c + excess * sum(decays)
    pulses = []
    fine = np.arange(0.0, times[-1] + 1.0, 0.25)
    positions = pulse_positions(rng, kind, times[-1], interval)
    large = int(rng.integers(len(positions))) if kind == 'large' and positions else -1
    for i, T in enumerate(positions):
        if i == large:
            snr = rng.uniform(60.0, 150.0)
        elif ceiling:
            snr = float(np.exp(rng.uniform(np.log(1.5), np.log(30.0))))
        else:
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
    return times, y, dy, truth, [basal_shape] + decays


def make_series(condition, seed):
    return series_parts(condition, seed)[:4]


def write_pulse_data(path, y, dy, times, reps=1.0):
    """A pulse data file: " @$ ", then Y, DY, X and REPS a line."""
    with open(path, 'w') as f:
        f.write(' @$ \n')
        for yi, di, t in zip(y, dy, times):
            f.write('%15.5E%15.5E%15.5E%15.5E\n' % (yi, di, t, reps))


def write_series(folder, condition, seed, dy_scale=1.0):
    """The series' files; with dy_scale every DY written is the true SD times it."""
    times, y, dy, truth = make_series(condition, seed)
    dy = dy * dy_scale
    name = os.path.join(folder, f'{condition}_{seed}')
    with open(name + '.dat', 'w') as f:
        f.write(f'!HANDLE = razevir {condition} seed {seed}\n!FILETYPE = razevir ng/ml\n')
        for yi, di, t in zip(y, dy, times):
            f.write(f'{yi:.6g} {di:.6g} {t:g} 1 -1.E35 -1.E35 -1.E35\n')
    write_pulse_data(name + '.fix', y, dy, times)
    with open(name + '.json', 'w') as f:
        json.dump(truth, f, indent=1)
    return name


def option(args, name, default):
    """The value after the option name in the arguments, taken out of them; the default when absent."""
    if name in args:
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
        return value
    return default


def series_names(seed_set, conditions=None):
    """(condition, seed) of every series of a seed set; the condition
    "ceiling" stands for every ceiling condition."""
    if conditions == ['ceiling']:
        conditions = CEILING_CONDITIONS
    return [(c, s) for c in (conditions or CONDITIONS) for s in SEED_SETS[seed_set]]


def match_window(interval):
    """A found pulse counts for a true one within this many minutes."""
    return max(2.0 * interval, 15.0)


def matches(truth, found):
    """Matches found pulse positions to true ones, nearest first, each true
    pulse taking at most one: {true index: found index}."""
    window = match_window(truth['interval'])
    true = [p['position'] for p in truth['pulses']]
    pairs = sorted((abs(t - f), i, j) for i, t in enumerate(true) for j, f in enumerate(found)
                   if abs(t - f) <= window)
    matched = {}
    for _, i, j in pairs:
        if i not in matched and j not in matched.values():
            matched[i] = j
    return matched


def score(truth, found):
    """(matched true indices, false count) of the found pulse positions."""
    matched = matches(truth, found)
    return set(matched), len(found) - len(matched)


def find_peaks_baseline(path):
    """The positions a user would get from scipy.signal.find_peaks with a
    prominence of 3 DY (the median DY of the series) on a .dat file."""
    from scipy.signal import find_peaks
    rows = [line.split() for line in open(path) if not line.startswith('!') and line.strip()]
    y, dy, x = (np.array([float(r[i]) for r in rows]) for i in range(3))
    peaks, _ = find_peaks(y, prominence=3.0 * np.median(dy))
    return list(x[peaks])


def shared_threshold(z, samples, sds):
    """A program's threshold for a pulse's height: the normal quantile of
    P(Z <= z)^(1 / places), a place for every sample at every secretion SD
    tried."""
    from scipy.stats import norm
    return float(norm.ppf(norm.cdf(z) ** (1.0 / (samples * sds))))


def oracle_fit(condition, seed, half_life=None, pulses=None):
    """The weighted least-squares fit of the true model, Half-Life-1 replaced
    when given, with only the true pulses of the indices pulses when given:
    (heights, their Z-scores with the DY as known uncertainties, the weighted
    residual sum of squares)."""
    times, y, dy, truth, baseline = series_parts(condition, seed)
    half_lives = list(truth['half_lives'])
    if half_life is not None:
        half_lives[0] = half_life
        baseline = baseline[:1] + [f * np.exp(-np.log(2.0) / h * times)
                                   for f, h in zip(truth['fractions'], half_lives)]
    rates = [np.log(2.0) / h for h in half_lives]
    columns = [baseline[0], sum(baseline[1:])]
    columns += [pulse_shape(times, p['position'], truth['pulse_sd'], rates, truth['fractions'])
                for i, p in enumerate(truth['pulses']) if pulses is None or i in pulses]
    X = np.array(columns).T / dy[:, None]
    b, *_ = np.linalg.lstsq(X, y / dy, rcond=None)
    rss = float(np.sum((y / dy - X @ b) ** 2))
    se = np.sqrt(np.diag(np.linalg.inv(X.T @ X)))
    return b[2:], b[2:] / se[2:], rss


def oracle_half_life(condition, seed):
    """Half-Life-1 of the oracle's fit scanned from 5 to 400 minutes."""
    return scan_half_life(lambda half_life: oracle_fit(condition, seed, half_life)[2])


def scan_half_life(rss_at):
    """The half-life from 5 to 400 minutes with the least weighted residual
    sum of squares rss_at(half-life): on a log grid refined by a
    golden-section search."""
    from scipy.optimize import minimize_scalar
    rss = lambda log_h: rss_at(float(np.exp(log_h)))
    grid = np.linspace(np.log(5.0), np.log(400.0), 60)
    values = [rss(g) for g in grid]
    i = int(np.argmin(values))
    lo, hi = grid[max(i - 1, 0)], grid[min(i + 1, len(grid) - 1)]
    return float(np.exp(minimize_scalar(rss, bounds=(lo, hi), method='bounded').x))


def oracle(condition, seed, z, sds):
    """What the oracle passes at a program's threshold z (before it is shared
    out over the samples and the sds secretion SDs the program tries):
    {'passed': indices of the true pulses, 'half_life': the scanned
    Half-Life-1 (one-half-life series with pulses, else None)}."""
    times, _, _, truth, _ = series_parts(condition, seed)
    if not truth['pulses']:
        return {'passed': set(), 'kept': set(), 'half_life': None}
    _, zs, _ = oracle_fit(condition, seed)
    threshold = shared_threshold(z, len(times), sds)
    passed = {i for i, value in enumerate(zs) if value >= threshold}
    half_life = oracle_half_life(condition, seed) if len(truth['half_lives']) == 1 else None
    return {'passed': passed, 'kept': oracle_kept(condition, seed, threshold), 'half_life': half_life}


def oracle_kept(condition, seed, threshold):
    """The true pulses the oracle keeps when it must also tell which pulses
    are there: from all of them, the weakest dropped while its Z-score lies
    below the threshold, the fit made again each time. The pulses too small
    to pass leave their concentration to the baseline and the others, and
    may take some that pass with them beside them."""
    kept = list(range(len(series_parts(condition, seed)[3]['pulses'])))
    while kept:
        zs = oracle_fit(condition, seed, pulses=set(kept))[1]
        weakest = int(np.argmin(zs))
        if zs[weakest] >= threshold:
            break
        del kept[weakest]
    return set(kept)


def summarise(results, strong=4.0):
    """A markdown table by sampling and kind, and over all series, from one
    dict per series: 'truth' (as written), 'found' (positions), and where the
    analysis gives them 'half_life' (its first half-life) and 'basal'
    (its basal concentration), and where the oracle was run 'oracle' (as
    oracle() gives it). Columns: true pulses of SNR >= strong found, all
    found, false (and their share of the pulses found), false per pulse-free
    series, the median and largest relative half-life error on one-half-life
    series, the median relative basal error; with the oracle, its SNR >=
    strong pulses passed, the program's found over those, the oracle's
    half-life median error, and the same two counts for the pulses the oracle
    keeps when it must also tell which are there (oracle_kept; 0 where the
    oracle given has no 'kept')."""
    with_oracle = any('oracle' in r for r in results)
    groups = {}
    for r in results:
        sampling, kind = r['truth']['condition'].split('_', 1)
        for key in (sampling, kind, 'all'):
            groups.setdefault(key, []).append(r)
    head = ('| condition | series | SNR >= %g found | all found | false | false per pulse-free series | '
            'HL error median, max | basal error median |' % strong)
    rule = '|---|---|---|---|---|---|---|---|'
    if with_oracle:
        head += (' oracle SNR >= %g | found / oracle | oracle HL error median | kept by the oracle SNR >= %g | '
                 'found / kept |' % (strong, strong))
        rule += '---|---|---|---|---|'
    lines = [head, rule]
    keys = list(SAMPLINGS) + list(CEILING_SAMPLINGS) + KINDS + [k for k in CEILING_KINDS if k not in KINDS]
    for key in keys + ['all']:
        rows = groups.get(key, [])
        if not rows:
            continue
        n_strong = n_strong_found = n_true = n_found = n_false = n_oracle = n_kept = 0
        hl_err, oracle_hl_err, basal_err, free_false, free = [], [], [], 0, 0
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
            one_hl = len(truth['half_lives']) == 1 and truth['pulses']
            if r.get('half_life') is not None and one_hl:
                hl_err.append(abs(r['half_life'] / truth['half_lives'][0] - 1.0))
            if r.get('basal') is not None and not truth['drift']:
                basal_err.append(abs(r['basal'] / truth['basal_concentration'] - 1.0))
            if 'oracle' in r:
                n_oracle += sum(1 for i in strong_idx if i in r['oracle']['passed'])
                n_kept += sum(1 for i in strong_idx if i in r['oracle'].get('kept', ()))
                if r['oracle']['half_life'] is not None and one_hl:
                    oracle_hl_err.append(abs(r['oracle']['half_life'] / truth['half_lives'][0] - 1.0))
        pct = lambda a, b: '%d/%d (%.0f %%)' % (a, b, 100.0 * a / b) if b else '-'
        hl = '%.1f %%, %.1f %%' % (100 * np.median(hl_err), 100 * max(hl_err)) if hl_err else '-'
        basal = '%.1f %%' % (100 * np.median(basal_err)) if basal_err else '-'
        reported = n_found + n_false
        false = '%d (%.1f %%)' % (n_false, 100.0 * n_false / reported) if reported else '%d' % n_false
        line = '| %s | %d | %s | %s | %s | %s | %s | %s |' % (
            key, len(rows), pct(n_strong_found, n_strong), pct(n_found, n_true), false,
            '%.2f' % (free_false / free) if free else '-', hl, basal)
        if with_oracle:
            line += ' %d | %s | %s | %d | %s |' % (
                n_oracle, '%.2f' % (n_strong_found / n_oracle) if n_oracle else '-',
                '%.1f %%' % (100 * np.median(oracle_hl_err)) if oracle_hl_err else '-',
                n_kept, '%.2f' % (n_strong_found / n_kept) if n_kept else '-')
        lines.append(line)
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
