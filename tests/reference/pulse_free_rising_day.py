#!/usr/bin/python3
"""A razevir series without secretion pulses that rises in a straight line
from 3 to 8 over 24 hours, sampled every 10 minutes (145 samples, DY 0.2,
Gaussian noise of SD 0.2 from a fixed seed, after the 145 draws of a flat
series made with it). The automatic Quillotan analysis fits it a half-life
far beyond the series' span, and its fits with the half-life held at the
span are refused (no pulse is left for the fitted secretion SD): the
analysis has no result to store.
Run it from anywhere: /usr/bin/python3 tests/reference/pulse_free_rising_day.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "deconv", "reference", "pulse_free_rising_day.dat")

rng = random.Random(3)
for _ in range(145):
    rng.gauss(0.0, 0.2)
lines = ["!HANDLE = pulse_free_rising_day", "!FILETYPE = razevir ng/ml"]
for i in range(145):
    t = 10.0 * i
    lines.append("%.4f 0.2 %.1f 2 -1.E35 -1.E35 -1.E35" % (3.0 + 5.0 * t / 1440.0 + rng.gauss(0.0, 0.2), t))
with open(OUT, "w") as out:
    out.write("\n".join(lines) + "\n")
