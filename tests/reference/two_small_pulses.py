#!/usr/bin/python3
"""A short razevir series on which the pulse programs cannot tell half-lives
apart: 6 h every 20 minutes, a basal level of 2, two Gaussian secretion
pulses (SD 5 min) at minutes 100 and 250 with masses 0.8 and 0.6, half-life
50 min, noise SD 5 % of the level plus 0.05 (DY that SD), numpy seed 0.

Writes tests/pulsedetect/data/benchmark/two_small_pulses_6h.fix.
Run it from anywhere: /usr/bin/python3 tests/reference/two_small_pulses.py
"""
import os

import numpy as np
from scipy.special import erfc


def pulse(t, at, sd, half_life, mass):
    """The concentration of one Gaussian secretion pulse eliminated at the half-life."""
    k = np.log(2) / half_life
    u = (t - at) / sd
    return mass * 0.5 * np.exp(-k * (t - at) + 0.5 * (k * sd) ** 2) * erfc((k * sd - u) / np.sqrt(2))


def main():
    rng = np.random.default_rng(0)
    t = np.arange(0, 361, 20.0)
    c = 2 + pulse(t, 100, 5, 50, 0.8) + pulse(t, 250, 5, 50, 0.6)
    sd = 0.05 * c + 0.05
    y = c + rng.normal(0, sd)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'pulsedetect', 'data', 'benchmark',
                        'two_small_pulses_6h.fix')
    with open(path, 'w') as f:
        f.write(' @$ \n')
        for a, b, x in zip(y, sd, t):
            f.write('%15.5E%15.5E%15.5E%15.5E\n' % (a, b, x, 1))


if __name__ == '__main__':
    main()
