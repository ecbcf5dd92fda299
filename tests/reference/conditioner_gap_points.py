#!/usr/bin/python3
"""Expected interpolated points for the data conditioner's gap test.

A 10-minute series with a 20-minute gap (one point inserted in its middle)
and a 30-minute gap (two points at one and two thirds), computed in single
precision with numpy. The values printed here are those committed in
tests/data/data_conditioner_test.cpp (kGapSeries and kExpectedInserted).
"""
import numpy as np

f = np.float32
t = [0, 10, 20, 40, 50, 60, 90, 100]
y = [3.1, 4.7, 5.3, 7.9, 6.2, 5.5, 2.9, 3.3]
dy = [0.31, 0.52, 0.45, 0.61, 0.5, 0.47, 0.33, 0.29]
T, Y, DY = (np.array(v, dtype=f) for v in (t, y, dy))
third = f(0.3333333)  # the conditioner's third (0.33333331), one step below f(1) / f(3)

# One point in the middle of the 20..40 gap: means of X and Y, sum of DY.
a, b = 2, 3
print("%.9g %.9g %.9g" % ((T[a] + T[b]) * f(0.5), (Y[a] + Y[b]) * f(0.5), DY[a] + DY[b]))
# Two points in the 60..90 gap.
a, b = 5, 6
print("%.9g %.9g %.9g" % ((f(2) * T[a] + T[b]) * third, (f(2) * Y[a] + Y[b]) * third, f(2) * DY[a] + DY[b]))
print("%.9g %.9g %.9g" % ((T[a] + f(2) * T[b]) * third, (Y[a] + f(2) * Y[b]) * third, DY[a] + f(2) * DY[b]))
