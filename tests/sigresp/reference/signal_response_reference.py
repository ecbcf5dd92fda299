#!/usr/bin/python3
"""Reference values for the signal-response tests, from an independent numpy
transcription of the model and from scipy's fitters.

The synthetic case: input A = 5 + 3 sin(2 pi X / 360) every 10 minutes for
24 hours; a linear transform with slope 2 and Y0 0; basal secretion 1.5; one
exponential with half-life 45; C(0) 20; step size 0.2 (grid spacing 2).
The response is the model at the input times; the noisy response adds
normal noise of SD 0.5 (numpy seed 20261214).

The constrained values a fit varies are slope (as is), and log10 of basal,
half-life and C(0). scipy's least_squares and curve_fit fit those four to
the noisy response with weights 1/0.5.

Writes signal_response_reference.txt beside this script:
  input X A            the input series
  clean Y              the noise-free response
  noisy Y              the noisy response
  lsq c1 c2 c3 c4      least_squares estimates of the constrained values
  se  s1 s2 s3 s4      curve_fit standard errors (absolute_sigma=False)
  corr r11 r12 .. r44  the correlations of those estimates (curve_fit's
                       covariance over the products of their errors), row
                       by row
  nm_quadratic x1 x2   scipy Nelder-Mead minimum of (x1-3)^2 + 4 (x2+1)^2
  nm_rosenbrock x1 x2  scipy Nelder-Mead minimum of Rosenbrock from (-1.2, 1)
  acf a1 .. a15        statsmodels autocorrelation (denominator n) of the
                       residuals r(i) = sin(0.7 i) + 0.3 cos(2.1 i), i = 1..25
  acf_se s1 .. s15     each lag's standard error, |a(k)| over the square root
                       of its term of statsmodels' Ljung-Box statistic
  acf_p p1 .. p15      scipy's one-sided normal tail of that term's root
"""
import os

import numpy as np
from scipy.optimize import curve_fit, least_squares, minimize
from scipy.stats import norm
from statsmodels.tsa.stattools import acf

LN2 = 0.69314718
DT = 10.0
STEP = 0.2
H = STEP * DT
X = np.arange(0.0, 1440.0 + DT / 2, DT)
A = 5.0 + 3.0 * np.sin(2.0 * np.pi * X / 360.0)
SD = 0.5


def model(slope, basal, half_life, c0):
    n = int(np.trunc((X[-1] - X[0]) / H + 1.0))
    t = X[0] + np.arange(n) * H
    x = np.interp(t, X, A)
    secretion = (x - 0.0) * slope + basal
    k1 = LN2 / half_life
    lags = []
    for j in range(1, n + 1):
        e = -(j * DT * STEP * k1)
        if e < -14.0:
            break
        lags.append(np.exp(e))
    kernel = np.array([1.0] + lags)
    conc = np.zeros(n)
    for k in range(n):
        js = np.arange(0, min(len(kernel) - 1, k) + 1)
        conc[k] = H * np.sum(kernel[js] * secretion[k - js])
    conc[: len(lags)] += c0 * np.array(lags)
    return np.interp(X, t, conc)


def constrained_model(_x, c1, c2, c3, c4):
    return model(c1, 10.0 ** c2, 10.0 ** c3, 10.0 ** c4)


def main():
    clean = model(2.0, 1.5, 45.0, 20.0)
    rng = np.random.default_rng(20261214)
    noisy = clean + rng.normal(0.0, SD, size=clean.size)
    start = [1.0, 0.0, np.log10(30.0), 1.0]
    lsq = least_squares(lambda c: (constrained_model(X, *c) - noisy) / SD, start, xtol=1e-15, ftol=1e-15,
                        gtol=1e-15)
    popt, pcov = curve_fit(constrained_model, X, noisy, p0=lsq.x, sigma=np.full(X.size, SD),
                           absolute_sigma=False)
    quadratic = minimize(lambda v: (v[0] - 3.0) ** 2 + 4.0 * (v[1] + 1.0) ** 2, [0.0, 0.0],
                         method="Nelder-Mead", options={"xatol": 1e-10, "fatol": 1e-14, "maxiter": 20000})
    rosen = minimize(lambda v: 100.0 * (v[1] - v[0] ** 2) ** 2 + (1.0 - v[0]) ** 2, [-1.2, 1.0],
                     method="Nelder-Mead", options={"xatol": 1e-10, "fatol": 1e-14, "maxiter": 20000})
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "signal_response_reference.txt")
    with open(out, "w") as f:
        for x, a in zip(X, A):
            f.write(f"input {x:.17g} {a:.17g}\n")
        for y in clean:
            f.write(f"clean {y:.17g}\n")
        for y in noisy:
            f.write(f"noisy {y:.17g}\n")
        f.write("lsq " + " ".join(f"{v:.17g}" for v in lsq.x) + "\n")
        se = np.sqrt(np.diag(pcov))
        f.write("se " + " ".join(f"{v:.17g}" for v in se) + "\n")
        f.write("corr " + " ".join(f"{v:.17g}" for v in (pcov / np.outer(se, se)).ravel()) + "\n")
        f.write("nm_quadratic " + " ".join(f"{v:.17g}" for v in quadratic.x) + "\n")
        f.write("nm_rosenbrock " + " ".join(f"{v:.17g}" for v in rosen.x) + "\n")
        i = np.arange(1, 26)
        residuals = np.sin(0.7 * i) + 0.3 * np.cos(2.1 * i)
        a, q, _ = acf(residuals, nlags=15, fft=False, qstat=True)
        terms = np.diff(np.concatenate(([0.0], q)))
        f.write("acf " + " ".join(f"{v:.17g}" for v in a[1:]) + "\n")
        f.write("acf_se " + " ".join(f"{v:.17g}" for v in np.abs(a[1:]) / np.sqrt(terms)) + "\n")
        f.write("acf_p " + " ".join(f"{v:.17g}" for v in norm.sf(np.sqrt(terms))) + "\n")


if __name__ == "__main__":
    main()
