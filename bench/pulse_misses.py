#!/usr/bin/python3
"""Where a pulse program misses pulses the oracle passes, whether its own
criterion could have told: its answer's fit beside the true model's.

    pulse_misses.py <folder of the programs> <program> <seed set> <condition ...> [--false] [--jobs N]

Runs the program at its dialog's defaults (as pulse_programs_bench.py does)
on every series of the one-half-life conditions given (pulse_grid's names,
e.g. s10_pairs c15_large), and for each series on which it misses pulses of
SNR >= 4 that the oracle passes prints the weighted least-squares fits
(basal concentration, concentration at time 0 decaying, heights;
quillotan_half_life.linear_fit) of the true model with every true pulse, of the true
model with the pulses the oracle keeps, and of the program's answer (its
positions, secretion SD and half-life): pulses, weighted residual sum of
squares and Bayesian information criterion with each pulse's time counted
beside its height, as the programs count it. Where the answer's criterion is
the lowest, no search by that criterion would have found the missed pulses.

With --false it prints the series on which the program reports pulses that
match no true one, with the fit of the answer's true pulses alone beside the
others (at the answer's half-life and the SD of the programs' grid, steps
of 1.5 through the answer's, that fits them best). Where the answer's
criterion is the lowest, its false pulses lower the residual sum by more
than they cost.

On drifting series, which this model cannot fit, the true model's fits are
left out ("-"): the answer is set against its own true pulses alone, and
against nothing where it misses pulses (not counted as the lowest).
"""
import concurrent.futures
import math
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import pulse_programs_bench  # noqa: E402
from quillotan_half_life import linear_fit  # noqa: E402

STRONG = 4.0


def criterion(rss, samples, pulses):
    """Basal, C0 and a height and a time for every pulse."""
    return samples * math.log(rss / samples) + (2 + 2 * pulses) * math.log(samples)


def fitted(times, y, dy, positions, sd, half_life):
    """(pulses, weighted residual sum, criterion) of the linear fit there."""
    _, rss = linear_fit(times, y, dy, positions, sd, half_life)
    return len(positions), rss, criterion(rss, len(times), len(positions))


def one_series(program_folder, program, work, false_mode, condition, seed):
    """The line of one series, or None where the program misses nothing the
    oracle passes (with false_mode: reports no false pulse)."""
    path = pulse_grid.write_series(work, condition, seed)
    times, y, dy, truth = (np.asarray(v) if i < 3 else v for i, v in enumerate(pulse_grid.make_series(condition, seed)))
    answer, _, _ = pulse_programs_bench.run(program_folder, program, path + '.fix')
    oracle = pulse_grid.oracle(condition, seed, pulse_programs_bench.KEEP_Z[program],
                               pulse_programs_bench.SDS_TRIED[program])
    matched = pulse_grid.matches(truth, answer['found'])
    strong = {i for i, p in enumerate(truth['pulses']) if p['snr'] >= STRONG}
    count = len(answer['found']) - len(matched) if false_mode else len((oracle['passed'] & strong) - set(matched))
    if not count:
        return None
    true = [p['position'] for p in truth['pulses']]
    kept = [true[i] for i in sorted(oracle['kept'])]
    cells = [None, None] if truth['drift'] else [
        fitted(times, y, dy, positions, truth['pulse_sd'], truth['half_lives'][0]) for positions in (true, kept)]
    if false_mode:
        # The answer's true pulses alone, at the SD of the programs' grid
        # (steps of 1.5 through the answer's) that fits them best.
        real = [answer['found'][j] for j in sorted(matched.values())]
        cells.append(min((fitted(times, y, dy, real, answer['sd'] * 1.5 ** k, answer['half_life'])
                          for k in range(-6, 7)), key=lambda c: c[2]))
    cells.append(fitted(times, y, dy, answer['found'], answer['sd'], answer['half_life']))
    return condition, seed, count, cells, (answer['sd'], truth['pulse_sd'])


def main():
    args = sys.argv[1:]
    jobs = int(pulse_grid.option(args, '--jobs', '3'))
    false_mode = '--false' in args
    args = [a for a in args if a != '--false']
    if len(args) < 4 or args[1] not in pulse_programs_bench.PROGRAMS or args[2] not in pulse_grid.SEED_SETS:
        sys.exit(__doc__)
    program_folder, program, seed_set, conditions = args[0], args[1], args[2], args[3:]
    names = pulse_grid.series_names(seed_set, conditions)
    work = tempfile.mkdtemp(prefix='pulse_misses_')
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        lines = [r for r in pool.map(one_series, *zip(*[(program_folder, program, work, false_mode, c, s)
                                                         for c, s in names]))
                 if r]
    counted, without = ('false', ' | without its false pulses') if false_mode else ('missed', '')
    print('| series | %s | every true pulse: pulses, RSS, BIC | kept by the oracle%s | %s\'s answer | SD %s / true |'
          % (counted, without, program, program))
    print('|---|---|---|---|%s---|---|' % ('---|' if false_mode else ''))
    lowest = 0
    for condition, seed, count, cells, sds in lines:
        others = [c[2] for c in cells[:-1] if c]
        lowest += bool(others) and cells[-1][2] <= min(others)
        print('| %s %d | %d | %s | %.1f / %.1f |' % (condition, seed, count,
                                                   ' | '.join('%d, %.1f, %.1f' % c if c else '-' for c in cells), *sds))
    print('\n%d of the %d series %s; the answer has the lowest criterion on %d of them.'
          % (len(lines), len(names), 'hold false pulses' if false_mode else 'miss pulses the oracle passes', lowest))


if __name__ == '__main__':
    main()
