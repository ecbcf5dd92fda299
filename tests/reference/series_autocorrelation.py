"""Reference autocorrelations for a 40-value series, from statsmodels.

Writes series_autocorrelation.txt: the line "x" followed by the 40 values,
then the line "acf" followed by the autocorrelations at lags 1 to 29
(acf with adjusted=False, the 1/n estimator). Regenerate with
/usr/bin/python3 series_autocorrelation.py > series_autocorrelation.txt
"""
import numpy as np
from statsmodels.tsa.stattools import acf

# A pulsatile series: a slow rhythm, two bursts and some irregular noise,
# rounded to two decimals so that it reads back exactly the same in C++.
t = np.arange(40)
rng = np.random.default_rng(20090124)
series = 5.0 + 2.0 * np.sin(2 * np.pi * t / 13.0) + rng.normal(0.0, 0.6, 40)
series[[7, 23]] += [4.0, 3.0]
series = np.round(series, 2)

# The values as the program holds them: single precision.
values = series.astype(np.float32).astype(np.float64)
r = acf(values, adjusted=False, nlags=29, fft=False)

print("x")
for value in series:
    print(f"{value:.2f}")
print("acf")
for value in r[1:]:
    print(f"{value:.10e}")
