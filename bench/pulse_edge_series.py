#!/usr/bin/python3
"""Seeded razevir series where the pulse programs' half-life search used to end
at its edge: 10 h every 6 minutes, one half-life of 98.6 minutes, 13 pulses
of SD 6 (SNR 2 to 15), noise CV 11 %; with each program's answer at its
defaults beside the truth.

    pulse_edge_series.py <folder of the programs> [first seed] [last seed]

For each seed (default 1 to 12) and program it prints the listing's
Half-Life-1 line, the pulses of SNR >= 4 found (within 15 minutes, one found
for one true), the false ones and the weighted residual variance; then, by
program, the sums, the half-lives the listing marks as not estimated and the
half-life's median and largest error. The series are written with
pulse_grid's pulse shape (the exact convolution), not through the programs.
"""
import os
import statistics
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import pulse_programs_bench  # noqa: E402

HALF_LIFE = 98.6


def write_series(folder, seed, hours=10.0, interval=6.0, count=13, cv=0.11, sd=6.0):
    """The series of one seed as a pulse data file, and its pulses (position, SNR)."""
    rng = np.random.default_rng([77, seed])
    times = interval * np.arange(int(hours * 60 / interval) + 1)
    k = np.log(2.0) / HALF_LIFE
    level = rng.uniform(2.0, 6.0)
    c = np.full(times.shape, level) + level * rng.uniform(0.0, 0.3) * np.exp(-k * times)
    noise = np.hypot(cv * level, 0.01 * level)
    fine = np.arange(0.0, times[-1] + 1.0, 0.25)
    pulses = []
    for T in np.sort(rng.uniform(15.0, times[-1] - 15.0, count)):
        snr = rng.uniform(2.0, 15.0)
        height = snr * noise / pulse_grid.pulse_shape(fine, T, sd, [k], [1.0]).max()
        c = c + height * pulse_grid.pulse_shape(times, T, sd, [k], [1.0])
        pulses.append({'position': float(T), 'snr': float(snr)})
    dy = np.hypot(cv * c, 0.01 * level)
    y = c + dy * rng.standard_normal(len(times))
    path = os.path.join(folder, 'edge_%d.fix' % seed)
    pulse_grid.write_pulse_data(path, y, dy, times)
    return path, pulses


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    folder = tempfile.mkdtemp(prefix='pulse_edge_')
    totals = {}
    for seed in range(first, last + 1):
        path, pulses = write_series(folder, seed)
        truth = {'interval': 6.0, 'pulses': [p for p in pulses if p['snr'] >= 4.0]}
        for program in pulse_programs_bench.PROGRAMS:
            result, _, edge = pulse_programs_bench.run(sys.argv[1], program, path)
            t = totals.setdefault(program, {'found': 0, 'strong': 0, 'false': 0, 'edge': 0, 'errors': [], 'failed': 0})
            t['strong'] += len(truth['pulses'])
            if result is None:
                t['failed'] += 1
                print('%s seed %d: the run failed' % (program, seed))
                continue
            matched, _ = pulse_grid.score(truth, result['found'])
            false = len(result['found']) - len(pulse_grid.matches({'interval': 6.0, 'pulses': pulses},
                                                                   result['found']))
            t['found'] += len(matched)
            t['false'] += false
            t['edge'] += edge
            t['errors'].append(abs(result['half_life'] / HALF_LIFE - 1.0))
            print('%s seed %d: Half-Life-1 %.1f%s, %d of %d found, %d false, variance %s' % (
                program, seed, result['half_life'], ' (not estimated)' if edge else '', len(matched),
                len(truth['pulses']), false, result['variance']))
    for program, t in totals.items():
        print('%s: %d of %d found, %d false, %d not estimated, %d failed, half-life error median %.0f %%, '
              'largest %.0f %%' % (program, t['found'], t['strong'], t['false'], t['edge'], t['failed'],
                                   100 * statistics.median(t['errors']), 100 * max(t['errors'])))


if __name__ == '__main__':
    main()
