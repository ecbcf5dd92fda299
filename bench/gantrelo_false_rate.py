#!/usr/bin/python3
"""The false pulses that Gantrelo's cluster method implies on a series
without pulses, at its dialog's defaults (2 points for a peak and for a
nadir, T-scores 2 and 2, minimum peak size 0), and the program beside them.

    gantrelo_false_rate.py [<program> <seed set>]

1. The rate of one candidate test, from the method's pooled t statistic:
   with p = q = 2 and every sample of REPS 1 (DF 1, weight 2), W_A = W_B = 4
   and s^2 = sum(DF DY^2) / (W_A + W_B - 2) = 4 DY^2 / 6, so that
   t = (mean_A - mean_B) / (DY sqrt(1/3)). For independent samples whose SD
   is DY the difference of the two means has SD DY: t = sqrt(3) Z. For the
   duplicates the method assumes (REPS 2, DY the SD of the two replicates)
   it is t = sqrt(6/4) T_4 (Student's t with 4 degrees of freedom).
2. The false pulses per series, by Monte Carlo of the method on series of
   white noise of the lengths of the grid's samplings, both ways.
3. With a program and a seed set: the method (transcribed below) and the
   program on every pulse-free series of pulse_grid.py (kinds flat and
   flat_drift), series by series.
"""
import os
import sys
import tempfile

import numpy as np
from scipy import stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402

P = Q = 2
T_UP = T_DOWN = 2.0


def pooled_t(y, dy, df, j, b, a):
    """The method's t at grid point j (1-based): the after-run j .. j+a-1
    against the before-run j-b .. j-1, and the two weighted means."""
    w = df + 1.0
    before, after, both = slice(j - 1 - b, j - 1), slice(j - 1, j - 1 + a), slice(j - 1 - b, j - 1 + a)
    wb, wa = w[before].sum(), w[after].sum()
    mb, ma = (w[before] * y[before]).sum() / wb, (w[after] * y[after]).sum() / wa
    s = np.sqrt((df[both] * dy[both] ** 2).sum() / (wa + wb - 2))
    return (ma - mb) / s / np.sqrt(1 / wa + 1 / wb), mb, ma


def in_pulse_marks(U, D, N):
    """Rises and falls joined into in-pulse marks (arrays 1-based, N + 2 long)."""
    P_ = np.zeros(N + 2, int)
    for i in range(1, N + 1):
        if U[i] or D[i]:
            P_[1] = D[i]
            break
    for j in range(2, N - P + 2):
        if U[j]:
            P_[j:j + P] = 1
    for j in range(2, N + 1):
        if not P_[j] and not D[j]:
            P_[j] = P_[j - 1]
    k, extending = N, True
    while True:
        k -= 1
        if k < 2:
            break
        v = P_[k]
        if v:
            extending = False
        if extending:
            P_[k] = 1 if D[k] else P_[k + 1]
        elif v and not P_[k - 1]:
            k, extending = k - Q, True
    return P_


def count_pulses(P_, N):
    """The runs of marks that the method lists as pulses."""
    pulses, k = 0, Q
    while True:
        k += 1
        s = k
        if P_[s] and not P_[s - 1]:
            e = s
            while True:
                e += 1
                if P_[e - 1] and not P_[e]:
                    break
                if e >= N - Q:
                    return pulses
            pulses += 1
            k = e
        elif s >= N - Q:
            return pulses


def method_pulses(y, dy, reps):
    """Pulses the cluster method finds, and its rise and fall marks."""
    y, dy, reps = (np.asarray(v, float) for v in (y, dy, reps))
    df = np.where(reps >= 1.5, np.floor(reps - 1), 1.0)
    N = len(y)
    U, D = np.zeros(N + 2, int), np.zeros(N + 2, int)
    for j in range(Q + 1, N - P + 2):
        t, _, ma = pooled_t(y, dy, df, j, Q, P)
        U[j] = t > T_UP and ma > 0.0
    for j in range(P + 1, N - Q + 2):
        t, mb, _ = pooled_t(y, dy, df, j, P, Q)
        D[j] = -t > T_DOWN and mb > 0.0
    return count_pulses(in_pulse_marks(U, D, N), N), U.sum(), D.sum()


def noise(rng, N, kind):
    """A pulse-free series of N samples: single samples of SD DY (REPS 1), or
    means of duplicates with DY the SD of the two (REPS 2)."""
    if kind == 'single':
        return 4.0 + 0.2 * rng.standard_normal(N), np.full(N, 0.2), np.ones(N)
    replicates = 4.0 + 0.2 * rng.standard_normal((N, 2))
    return replicates.mean(1), replicates.std(1, ddof=1), np.full(N, 2.0)


def main():
    print('Rate of one candidate test (one direction) at T = 2:')
    print('  single samples, DY their SD:  P(Z > 2/sqrt(3))      = %.4f' % stats.norm.sf(2 / np.sqrt(3)))
    print('  duplicates, DY their SD:      P(T_4 > 2/sqrt(1.5))  = %.4f' % stats.t.sf(2 / np.sqrt(1.5), 4))
    print('  Student t, 6 df:              P(T_6 > 2)            = %.4f' % stats.t.sf(2, 6))
    print('  normal deviate:               P(Z > 2)              = %.4f' % stats.norm.sf(2))
    rng = np.random.default_rng(20261215)
    print('\n| samples | candidate tests a direction | false pulses a series, single samples | duplicates |')
    print('|---|---|---|---|')
    for N in (37, 145, 289):
        means = [np.mean([method_pulses(*noise(rng, N, kind))[0] for _ in range(300)])
                 for kind in ('single', 'duplicates')]
        print('| %d | %d | %.1f | %.1f |' % (N, N - P - Q + 1, means[0], means[1]))
    if len(sys.argv) < 3:
        return
    import gantrelo_grid
    program, seed_set = os.path.abspath(sys.argv[1]), sys.argv[2]
    print('\n| series | samples | method | program |')
    print('|---|---|---|---|')
    with tempfile.TemporaryDirectory(prefix='gantrelo_rate_') as folder:
        for condition, seed in pulse_grid.series_names(seed_set):
            if condition.split('_', 1)[1] not in gantrelo_grid.PULSE_FREE:
                continue
            name = pulse_grid.write_series(folder, condition, seed)
            rows = [line.split() for line in open(name + '.dat') if not line.startswith('!')]
            y, dy, reps = ([float(r[i]) for r in rows] for i in (0, 1, 3))
            print('| %s_%d | %d | %d | %d |' % (condition, seed, len(y), method_pulses(y, dy, reps)[0],
                                               len(gantrelo_grid.gantrelo_positions(program, name + '.dat'))))


if __name__ == '__main__':
    main()
