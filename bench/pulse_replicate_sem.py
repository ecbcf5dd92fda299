#!/usr/bin/python3
"""The pulse programs on series whose DY is the SEM of two replicates.

    pulse_replicate_sem.py <folder of the programs> [seed set]

Each one-half-life series of pulse_grid's seed set (default "tuning") is
taken as the mean of two replicates of each sample: the mean keeps the
series' Y, and the two replicates' half difference is drawn with the SD the
mean has (the series' DY), so that |y1 - y2| / 2, the SEM of the two, is
that SD times |Z|. Each program runs at its defaults (REPS 2) with DY:
  true    the SD of the mean (the series' own DY);
  sem2    the SEM of the two replicates, sample by sample;
  pooled  the series' pooled CV of those SEMs times Y.
It prints, by DY and program, the true pulses found, the false ones (with
their share of those found) and the runs that failed.
"""
import concurrent.futures
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import pulse_programs_bench  # noqa: E402

KINDS = ('true', 'sem2', 'pooled')


def write_variants(folder, condition, seed):
    """The three files of one series: {kind: path}, and its truth."""
    times, y, dy, truth, _ = pulse_grid.series_parts(condition, seed)
    rng = np.random.default_rng([99, seed, len(times)])
    sem2 = np.abs(dy * rng.standard_normal(len(y)))
    pooled = np.sqrt(np.mean((sem2 / y) ** 2)) * y
    paths = {}
    for kind, column in zip(KINDS, (dy, sem2, pooled)):
        paths[kind] = os.path.join(folder, '%s_%d_%s.fix' % (condition, seed, kind))
        pulse_grid.write_pulse_data(paths[kind], y, column, times, reps=2.0)
    return paths, truth


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    seed_set = sys.argv[2] if len(sys.argv) > 2 else 'tuning'
    folder = tempfile.mkdtemp(prefix='pulse_reps_')
    conditions = ['%s_one_hl' % s for s in pulse_grid.SAMPLINGS]
    runs = []
    for condition, seed in pulse_grid.series_names(seed_set, conditions):
        paths, truth = write_variants(folder, condition, seed)
        runs += [(kind, program, paths[kind], truth) for kind in KINDS for program in pulse_programs_bench.PROGRAMS]

    def one(run):
        kind, program, path, truth = run
        result, _, _ = pulse_programs_bench.run(sys.argv[1], program, path)
        found = result['found'] if result else []
        matched, false = pulse_grid.score(truth, found)
        return kind, program, len(matched), false, len(truth['pulses']), result is None

    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(one, runs))
    for kind in KINDS:
        for program in pulse_programs_bench.PROGRAMS:
            rows = [r for r in results if r[:2] == (kind, program)]
            found, false = sum(r[2] for r in rows), sum(r[3] for r in rows)
            print('DY %s, %s: %d of %d found, %d false (%.0f %% of those found), %d runs failed' % (
                kind, program, found, sum(r[4] for r in rows), false, 100.0 * false / max(found + false, 1),
                sum(r[5] for r in rows)))


if __name__ == '__main__':
    main()
