#!/usr/bin/python3
"""The half-life of the automatic Quillotan analysis and of the pulse
programs, series by series, beside the oracle's and sound fits' on the same
series.

    quillotan_half_life.py <folder or rows> [...] [--all] [--jobs N] [--save FILE] [--summary]

Reads the series (<name>.json) of each folder and the answers left beside
them: the analysis's models (<name>.found, from quillotan_grid.py) and the
pulse programs' (<name>.<program>.found, from pulse_programs_bench.py
--keep). For every answer on a one-half-life series with pulses (the series
of the half-life median) it prints, under the program's name, the true
half-life and SD, the answer's half-life and SD, its pulses (SNR >= 4 found
of those, the weaker true pulses missed, false) and its relative half-life
error beside these fits' errors:
- the oracle's: the weighted least-squares fit of the true model with the
  half-life scanned (pulse_grid.oracle_half_life);
- on drifting series, the same oracle's with a constant basal concentration
  in place of the drift;
- the oracle's with only the true pulses it keeps when it must tell which
  are there (pulse_grid.oracle_kept at the program's threshold: a pulse
  program's own, shared out over its samples and SDs; the analysis's
  chi-square of 2 degrees of freedom at its P), half-life scanned;
- the free fit's: the weighted least-squares fit of one model for all (a
  constant basal concentration, the excess at time 0 decaying, one
  half-life) with every parameter free, positions, SD and half-life (up to
  the span) too, started at the truth with every true pulse;
- the same free fit with only the pulses the oracle keeps;
- the same free fit started from the answer (its positions, SD and
  half-life);
- on drifting series, the fit at the true positions and SD with a slow
  polynomial drift of the baseline in place of the constant basal
  concentration, of the degree the pulse programs give it at their defaults
  (one degree for every four half-lives given, 50 minutes), half-life
  scanned.
Beside them the weighted residual sum of the answer (its heights refitted at
its positions, SD and half-life, so that every program's is reckoned alike)
and of the free fit, and the P at which the answer's pulses more than the
truth's lower the sum below the free fit's (a chi-square of 2 degrees of
freedom a pulse). Then, for each program, the median errors by kind and
sampling, how many series of each kind lie above the goal of the median
(1.5 x the oracle's median + 2 points), the program's median over the
oracle's, and whether a fit that holds only the pulses the program's
threshold passes (the oracle's with the kept pulses or the free fit with
them, the better) comes within 1.5 x the oracle's median. Only the series
above that goal are listed, unless --all.

With --save the rows are also written to FILE (JSON), and an argument that
names such a file (<name>.json) is read in place of a folder, so that sets
measured apart are pooled without fitting them again. With --summary only
one table is printed: by sampling and over all, the oracle's median error
and, for each program, its own, the oracle's with the kept pulses, the free
fit's with them, the free fit's from the answer, its own over the oracle's,
and whether a kept-pulse fit reaches 1.5 x the oracle's.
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
import pulse_programs_bench  # noqa: E402
import quillotan_grid  # noqa: E402

STRONG = 4.0
ANALYSIS = 'quillotan'  # the name the analysis's answers (<name>.found) are listed under
# The pulse programs' drift of the baseline at their defaults: one degree for
# every four half-lives given (50 minutes) of the span, 1 to 5.
DRIFT_SCALE = 4 * 50.0
MOST_DRIFT_DEGREE = 5


def analysis_model(p, times, count):
    """The analysis's model at p: basal concentration, excess at time 0, log
    half-life, log SD, then each pulse's position and log10 height."""
    k = np.log(2.0) / np.exp(p[2])
    c = p[0] + p[1] * np.exp(-k * times)
    for i in range(count):
        c = c + 10.0 ** p[5 + 2 * i] * pulse_grid.burst(times, p[4 + 2 * i], np.exp(p[3]), k)
    return c


def analysis_jacobian(p, times, count):
    """The analysis's model's derivatives at p, a column a parameter: the
    half-life's and SD's by forward differences of the whole model, a pulse's
    position's by those of its own burst alone (each pulse's parameters touch
    no other's burst), the rest exact."""
    k = np.log(2.0) / np.exp(p[2])
    sd = np.exp(p[3])
    J = np.empty((len(times), len(p)))
    J[:, 0] = 1.0
    J[:, 1] = np.exp(-k * times)
    at_p = analysis_model(p, times, count)
    for j in (2, 3):
        step = 1e-7
        moved = np.array(p, dtype=float)
        moved[j] += step
        J[:, j] = (analysis_model(moved, times, count) - at_p) / step
    for i in range(count):
        T, height = p[4 + 2 * i], 10.0 ** p[5 + 2 * i]
        at_T = pulse_grid.burst(times, T, sd, k)
        step = 1e-7 * max(1.0, abs(T))
        J[:, 4 + 2 * i] = height * (pulse_grid.burst(times, T + step, sd, k) - at_T) / step
        J[:, 5 + 2 * i] = np.log(10.0) * height * at_T
    return J


def drift_columns(times, degree):
    """Legendre polynomials of degree 1 to degree over the span, as the
    programs' drift."""
    u = 2.0 * (times - times[0]) / (times[-1] - times[0]) - 1.0
    return list(np.polynomial.legendre.legvander(u, degree)[:, 1:].T)


def linear_fit(times, y, dy, positions, sd, half_life, drift=0):
    """The weighted least-squares fit of the analysis's model at the given
    positions, SD and half-life, its basal concentration, excess at time 0
    and heights linear, with a drift of that degree after the heights:
    (those coefficients, the weighted residual sum)."""
    k = np.log(2.0) / half_life
    columns = [np.ones_like(times), np.exp(-k * times)] + [pulse_grid.burst(times, T, sd, k) for T in positions]
    X = np.array(columns + drift_columns(times, drift)).T / dy[:, None]
    b, *_ = np.linalg.lstsq(X, y / dy, rcond=None)
    return b, float(np.sum((y / dy - X @ b) ** 2))


def free_fit(times, y, dy, positions, sd, half_life):
    """The half-life and weighted residual sum of the free fit started at
    these positions, SD and half-life (its heights and the two baseline terms
    from a linear fit there)."""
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
                            jac=lambda p: -analysis_jacobian(p, times, len(positions)) / dy[:, None],
                            bounds=(lower, upper), x_scale='jac', max_nfev=4000)
    return float(np.exp(fit.x[2])), float(np.sum(fit.fun ** 2))


def drift_degree(times):
    """The degree of the drift the pulse programs fit over these times."""
    return int(np.clip(np.ceil((times[-1] - times[0]) / DRIFT_SCALE), 1, MOST_DRIFT_DEGREE))


def keep_threshold(program, samples):
    """The Z-score of its height at which the program keeps a pulse: a pulse
    program's own, shared out over the samples and the SDs it tries; the
    analysis's, the chi-square of 2 degrees of freedom of a pulse's removal
    at its P (the F test, whose larger level it also takes, left aside)."""
    if program in pulse_programs_bench.KEEP_Z:
        return pulse_grid.shared_threshold(pulse_programs_bench.KEEP_Z[program], samples,
                                           pulse_programs_bench.SDS_TRIED[program])
    return float(np.sqrt(chi2.isf(quillotan_grid.TRIAGE_P, 2)))


def kept_fits(condition, seed, threshold):
    """The oracle's half-life with the true pulses it keeps at threshold, and
    the free fit's (half-life, weighted sum) with those pulses, started at
    the truth."""
    times, y, dy, truth, _ = pulse_grid.series_parts(condition, seed)
    kept = sorted(pulse_grid.oracle_kept(condition, seed, threshold))
    oracle_hl = pulse_grid.scan_half_life(lambda h: pulse_grid.oracle_fit(condition, seed, h, set(kept))[2])
    positions = [truth['pulses'][i]['position'] for i in kept]
    return oracle_hl, free_fit(times, y, dy, positions, truth['pulse_sd'], truth['half_lives'][0])


def answer_files(folders):
    """{series base: {program: its answer file}} of the answers the folders
    hold: <name>.found the analysis's, <name>.<program>.found a pulse
    program's."""
    answers = {}
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if name.endswith('.found'):
                series, _, program = name[:-len('.found')].partition('.')
                answers.setdefault(os.path.join(folder, series), {})[program or ANALYSIS] = os.path.join(folder, name)
    return answers


def series_rows(base, files):
    """The rows of every answer on the series whose files start with base;
    none when it is not a one-half-life series with pulses."""
    with open(base + '.json') as f:
        truth = json.load(f)
    if len(truth['half_lives']) != 1 or not truth['pulses']:
        return []
    condition, seed = truth['condition'], truth['seed']
    times, y, dy, _, _ = pulse_grid.series_parts(condition, seed)
    true_hl, true_sd = truth['half_lives'][0], truth['pulse_sd']
    error = lambda half_life: None if half_life is None else abs(half_life / true_hl - 1.0)
    true_positions = [p['position'] for p in truth['pulses']]
    free_hl, free_ss = free_fit(times, y, dy, true_positions, true_sd, true_hl)
    common = {'name': os.path.basename(base), 'condition': condition, 'true_hl': true_hl, 'true_sd': true_sd,
              'oracle_err': error(pulse_grid.oracle_half_life(condition, seed)), 'free_err': error(free_hl),
              'free_ss': free_ss, 'constant_err': None, 'drift_err': None}
    if truth['drift']:
        scan = lambda drift: pulse_grid.scan_half_life(
            lambda h: linear_fit(times, y, dy, true_positions, true_sd, h, drift)[1])
        common['constant_err'] = error(scan(0))
        common['drift_err'] = error(scan(drift_degree(times)))
    kept = {}
    rows = []
    strong = [i for i, p in enumerate(truth['pulses']) if p['snr'] >= STRONG]
    for program, path in sorted(files.items()):
        with open(path) as f:
            answer = json.load(f)
        threshold = keep_threshold(program, len(times))
        if threshold not in kept:
            kept[threshold] = kept_fits(condition, seed, threshold)
        oracle_kept_hl, (free_kept_hl, _) = kept[threshold]
        matched, false = pulse_grid.score(truth, answer['found'])
        row = dict(common, program=program, hl=answer['half_life'], sd=answer['sd'], false=false,
                   strong=len(strong), strong_found=sum(1 for i in strong if i in matched),
                   weak_missed=sum(1 for i in range(len(true_positions)) if i not in strong and i not in matched),
                   err=error(answer['half_life']), oracle_kept_err=error(oracle_kept_hl),
                   free_kept_err=error(free_kept_hl), answer_free_err=None, ss=None, more=0, more_p=None)
        if answer['half_life'] is not None and answer['sd'] is not None:
            start = (answer['found'], answer['sd'], answer['half_life'])
            row['ss'] = linear_fit(times, y, dy, *start)[1]
            row['answer_free_err'] = error(free_fit(times, y, dy, *start)[0])
            # The answer beside the free fit: its pulses more than the truth's
            # judged as the group they add up to, by the chi-square of 2
            # degrees of freedom a pulse of the weighted sum they take away
            # (as the significance test judges the uncertainties).
            row['more'] = len(answer['found']) - len(true_positions)
            if row['more'] > 0 and free_ss > row['ss']:
                row['more_p'] = float(chi2.sf(free_ss - row['ss'], 2 * row['more']))
        rows.append(row)
    return rows


def all_rows(folders, jobs):
    answers = answer_files(folders)
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        return [r for rows in pool.map(series_rows, answers.keys(), answers.values()) for r in rows]


def percent(x):
    return '-' if x is None else '%.1f' % (100.0 * x)


def median(values):
    values = [v for v in values if v is not None]
    return float(np.median(values)) if values else None


ERRORS = [('oracle %', 'oracle_err'), ('oracle, constant basal %', 'constant_err'),
          ('oracle, kept pulses %', 'oracle_kept_err'), ('free fit %', 'free_err'),
          ('free fit, kept pulses %', 'free_kept_err'), ('free fit from the answer %', 'answer_free_err'),
          ('drift fit %', 'drift_err')]


def series_table(rows, goal, every):
    print('| series | true HL, SD | HL, SD | SNR >= 4 found | weaker missed | false | HL error %% | %s | '
          'SS, free fit\'s | pulses more, their P |' % ' | '.join(title for title, _ in ERRORS))
    print('|---' * (9 + len(ERRORS)) + '|')
    for r in sorted(rows, key=lambda r: -(r['err'] or 0)):
        if not every and r['err'] is not None and r['err'] <= goal:
            continue
        print('| %s | %.0f, %.1f | %s, %s | %d/%d | %d | %d | %s | %s | %s, %.1f | %d, %s |' % (
            r['name'], r['true_hl'], r['true_sd'], '-' if r['hl'] is None else '%.0f' % r['hl'],
            '-' if r['sd'] is None else '%.1f' % r['sd'], r['strong_found'], r['strong'], r['weak_missed'],
            r['false'], percent(r['err']), ' | '.join(percent(r[key]) for _, key in ERRORS),
            '-' if r['ss'] is None else '%.1f' % r['ss'], r['free_ss'], r['more'],
            '-' if r['more_p'] is None else '%.3f' % r['more_p']))


# The fits that hold only the pulses the program's threshold can pass.
KEPT_FITS = ('oracle_kept_err', 'free_kept_err')
# The goal of the median beside the oracle's.
GOAL_RATIO = 1.5


def ratio(value, oracle):
    return '-' if value is None or not oracle else '%.1f' % (value / oracle)


def kept_fit_reaches(group):
    """Whether the median of a fit with only the pulses the program's
    threshold passes lies within GOAL_RATIO of the oracle's, the better of
    the two such fits."""
    oracle = median(r['oracle_err'] for r in group)
    kept = [m for m in (median(r[k] for r in group) for k in KEPT_FITS) if m is not None]
    if oracle is None or not kept:
        return '-'
    return 'yes' if min(kept) <= GOAL_RATIO * oracle else 'no'


def group_table(rows, goal):
    print('| group | series | HL error median %% | %s | above the goal | x oracle | a kept-pulse fit within '
          '%.1f x the oracle |' % (' | '.join(t for t, _ in ERRORS), GOAL_RATIO))
    print('|---' * (5 + len(ERRORS)) + '|')
    groups = {}
    for r in rows:
        sampling, kind = r['condition'].split('_', 1)
        for key in (kind, sampling, 'all') + (() if kind == 'drift' else ('all but drifting',)):
            groups.setdefault(key, []).append(r)
    order = (pulse_grid.KINDS + pulse_grid.CEILING_KINDS + list(pulse_grid.SAMPLINGS)
             + list(pulse_grid.CEILING_SAMPLINGS) + ['all but drifting', 'all'])
    for key, group in sorted(groups.items(), key=lambda item: order.index(item[0])):
        error = median(r['err'] for r in group)
        print('| %s | %d | %s | %s | %d | %s | %s |' % (
            key, len(group), percent(error), ' | '.join(percent(median(r[k] for r in group)) for _, k in ERRORS),
            sum(1 for r in group if r['err'] is not None and r['err'] > goal),
            ratio(error, median(r['oracle_err'] for r in group)), kept_fit_reaches(group)))


def summary_table(by_program):
    """One row a sampling and one over all: the oracle's median error, then
    for each program its own / the oracle's with the kept pulses / the free
    fit's with them / the free fit's from the answer, its own over the
    oracle's, and whether a kept-pulse fit reaches GOAL_RATIO x the
    oracle's."""
    programs = sorted(by_program)
    print('| sampling | series | oracle %% | %s |' % ' | '.join(
        '%s: its / oracle, kept / free, kept / from the answer %%, x oracle, kept fit within %.1f x' % (p, GOAL_RATIO)
        for p in programs))
    print('|---' * (3 + len(programs)) + '|')
    samplings = [s for s in list(pulse_grid.SAMPLINGS) + list(pulse_grid.CEILING_SAMPLINGS)
                 if any(r['condition'].startswith(s + '_') for rows in by_program.values() for r in rows)]
    for sampling in samplings + ['all']:
        cells = []
        oracle = count = None
        for program in programs:
            group = [r for r in by_program[program] if sampling == 'all' or r['condition'].startswith(sampling + '_')]
            oracle, count = median(r['oracle_err'] for r in group), len(group)
            error = median(r['err'] for r in group)
            fits = [percent(median(r[key] for r in group)) for key in KEPT_FITS + ('answer_free_err',)]
            cells.append('%s / %s, %s, %s' % (percent(error), ' / '.join(fits), ratio(error, oracle),
                                               kept_fit_reaches(group)))
        print('| %s | %d | %s | %s |' % (sampling, count, percent(oracle), ' | '.join(cells)))


def read_rows(sources, jobs):
    """The rows of the folders' answers, fitted here, and of the rows files
    (.json) saved before."""
    rows = []
    for source in sources:
        if source.endswith('.json'):
            with open(source) as f:
                rows += json.load(f)
    folders = [s for s in sources if not s.endswith('.json')]
    return rows + (all_rows(folders, jobs) if folders else [])


def main():
    args = sys.argv[1:]
    if '-h' in args or '--help' in args:
        print(__doc__)
        return
    jobs = int(pulse_grid.option(args, '--jobs', '3'))
    save = pulse_grid.option(args, '--save', None)
    every = '--all' in args
    summary = '--summary' in args
    sources = [a for a in args if a not in ('--all', '--summary')]
    if not sources:
        sys.exit(__doc__)
    rows = read_rows(sources, jobs)
    if save:
        with open(save, 'w') as f:
            json.dump(rows, f)
    by_program = {}
    for r in rows:
        by_program.setdefault(r['program'], []).append(r)
    if summary:
        summary_table(by_program)
        return
    for program, rows in sorted(by_program.items()):
        oracle_median = median(r['oracle_err'] for r in rows)
        goal = 1.5 * oracle_median + 0.02
        print('## %s\n\n%d series: half-life error median %s %% (oracle %.1f %%, goal %.1f %%)\n' % (
            program, len(rows), percent(median(r['err'] for r in rows)), 100 * oracle_median, 100 * goal))
        series_table(rows, goal, every)
        print()
        group_table(rows, goal)
        print()


if __name__ == '__main__':
    main()
