#!/usr/bin/python3
# Seeded razevir series for judging the pulse programs, with their truth.
#
#   pulse_benchmark_series.py <folder> [first seed] [last seed] [design ...]
#
# For every design and seed it writes <design>_<seed>.fix, a pulse data file
# (" @$ ", then Y, DY, X and REPS a line), and beside it <design>_<seed>.truth:
# the line "half-lives" with one or two half-lives, the line "fraction" with
# the second component's fraction, then one line "pulse <position> <mass>"
# for every secretion burst.
#
# The series follows the system's pulse model: a basal secretion plus Gaussian
# bursts of one SD, eliminated through one or two first-order components, the
# concentration at time 0 the basal steady state plus a small excess. The
# concentration is integrated here on a 0.05-minute grid (exact exponential
# steps of a trapezoid rule), not through the program's own model. The noise
# is multiplicative: Y = C (1 + CV e) with e standard normal, and DY = CV C,
# the assay SD the data set would carry.
import os
import sys
import numpy as np

# name: samples, minutes between samples, pulse counts, half-lives, fraction
DESIGNS = {
    'n72': (72, 10.0, (3, 5), None, 0.0),
    'n144': (144, 10.0, (6, 14), None, 0.0),
    'n288': (288, 5.0, (6, 16), None, 0.0),
    'two_hl': (144, 10.0, (6, 12), (20.0, 80.0), 0.5),
    'flat': (144, 10.0, (0, 0), None, 0.0),
    'flat288': (288, 5.0, (0, 0), None, 0.0),
    'long': (20000, 5.0, (1000, 1000), None, 0.0),
}
DEFAULT_DESIGNS = ['n72', 'n144', 'n288', 'two_hl', 'flat', 'flat288']
MIN_GAP = 50.0  # minutes between two bursts, at least
STEP = 0.05


def positions(rng, count, span):
    if count == 0:
        return np.array([])
    # Intervals of a gamma law, rescaled into the span when they overrun it.
    gaps = MIN_GAP + rng.gamma(2.0, 25.0, size=count)
    start = rng.uniform(15.0, 40.0)
    p = start + np.concatenate(([0.0], np.cumsum(gaps[1:])))
    if p[-1] > span - 20.0:
        p = start + (p - start) * (span - 20.0 - start) / (p[-1] - start)
    return p


def concentration(times, basal, c0_excess, sd, bursts, half_lives, fraction):
    grid = np.arange(0.0, times[-1] + STEP, STEP)
    secretion = np.full(grid.shape, basal)
    for T, mass in bursts:
        near = slice(max(0, int((T - 10 * sd) / STEP)), int((T + 10 * sd) / STEP) + 1)
        secretion[near] += mass / (sd * np.sqrt(2 * np.pi)) * np.exp(-0.5 * ((grid[near] - T) / sd) ** 2)
    fractions = [1.0 - fraction, fraction] if len(half_lives) == 2 else [1.0]
    total = np.zeros(grid.shape)
    for f, hl in zip(fractions, half_lives):
        k = np.log(2) / hl
        decay = np.exp(-k * STEP)
        c = np.empty(grid.shape)
        c[0] = basal / k + c0_excess
        for i in range(1, len(grid)):
            c[i] = c[i - 1] * decay + 0.5 * STEP * (secretion[i - 1] * decay + secretion[i])
        total += f * c
    return np.interp(times, grid, total)


def write_series(folder, design, seed):
    n, interval, counts, half_lives, fraction = DESIGNS[design]
    rng = np.random.RandomState(1000 * (list(DESIGNS).index(design) + 1) + seed)
    times = interval * np.arange(n)
    if half_lives is None:
        half_lives = (rng.uniform(40.0, 60.0),)
    level = rng.uniform(2.0, 6.0)  # basal concentration
    k_mean = sum(f * np.log(2) / h for f, h in zip([1.0 - fraction, fraction] if len(half_lives) == 2 else [1.0],
                                                   half_lives))
    basal = level * k_mean
    cv = rng.uniform(0.03, 0.08)
    sd = rng.uniform(4.0, 8.0)
    count = rng.randint(counts[0], counts[1] + 1)
    where = positions(rng, count, times[-1])
    masses = level * rng.uniform(0.4, 1.5, size=len(where))
    bursts = list(zip(where, masses))
    c = concentration(times, basal, level * rng.uniform(0.0, 0.3), sd, bursts, half_lives, fraction)
    y = c * (1.0 + cv * rng.standard_normal(n))
    name = os.path.join(folder, '%s_%d' % (design, seed))
    with open(name + '.fix', 'w') as f:
        f.write(' @$ \n')
        for yi, ci, t in zip(y, c, times):
            f.write('%15.5E%15.5E%15.5E%15.5E\n' % (yi, cv * ci, t, 2.0))
    with open(name + '.truth', 'w') as f:
        f.write('half-lives %s\n' % ' '.join('%.4f' % h for h in half_lives))
        f.write('fraction %.4f\n' % (fraction if len(half_lives) == 2 else 0.0))
        for T, mass in bursts:
            f.write('pulse %.4f %.5f\n' % (T, mass))


def main():
    folder = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    last = int(sys.argv[3]) if len(sys.argv) > 3 else first + 3
    designs = sys.argv[4:] or DEFAULT_DESIGNS
    os.makedirs(folder, exist_ok=True)
    for design in designs:
        for seed in range(first, last + 1):
            write_series(folder, design, seed)


if __name__ == '__main__':
    main()
