#!/usr/bin/python3
# Writes tests/pulsedetect/data/razevir_pulses.dat: 72 razevir samples every
# 10 minutes of a one-half-life pulse model (half-life 50, secretion SD 5,
# basal secretion 0.05, concentration 3 at time 0) with four pulses between
# the samples, each concentration integrated numerically by scipy (not by the
# program's own model) and given 1 % noise from a fixed seed.
import os
import numpy as np
from scipy.integrate import quad

HL, SD, BASAL, C0 = 50.0, 5.0, 0.05, 3.0
PULSES = [(104.0, 0.5), (263.0, 0.3), (436.0, 0.6), (598.0, 0.4)]  # position, log10 height
k = np.log(2) / HL


def concentration(t):
    c = BASAL / k + C0 * np.exp(-k * t)
    for T, L in PULSES:
        c += 10 ** L * quad(lambda s: np.exp(-0.5 * ((s - T) / SD) ** 2 - k * (t - s)), 0, t, limit=200)[0]
    return c


rng = np.random.RandomState(7)
out = os.path.join(os.path.dirname(__file__), '..', 'pulsedetect', 'data', 'razevir_pulses.dat')
with open(out, 'w') as f:
    f.write('!HANDLE = razevir pulses\n!FILETYPE = razevir ng/ml\n')
    for t in np.arange(0, 720, 10.0):
        c = concentration(t)
        y = c * (1 + 0.01 * rng.standard_normal())
        f.write('%.5f %.5f %g 2 -1.E35 -1.E35 -1.E35\n' % (y, 0.01 * c + 0.02, t))
