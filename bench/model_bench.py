#!/usr/bin/python3
"""Peer of model_bench.cpp's ModelCurve144Points20Pulses: the pulse model's
concentration at 144 samples taken every 10 minutes with 20 pulses, written
with numpy and scipy.special over the whole samples x pulses grid at once
(the same parameters: basal secretion 0.5, concentration at time 0 2.0,
pulse SD 5, half-life 45).

Prints the mean real and CPU seconds of one evaluation (bench/peer_timing.py).
Usage: model_bench.py numpy
"""
import sys

import numpy
from scipy.special import erfc, erfcx

from peer_timing import mean_times, report

POINTS, STEP, PULSES = 144, 10.0, 20
P1, P2, SD, HL = 0.5, 2.0, 5.0, 45.0
LN2, HALF_ROOT_PI = numpy.log(2.0), numpy.sqrt(numpy.pi) / 2.0

t = numpy.arange(POINTS)[:, None] * STEP
positions = (30.0 + numpy.arange(PULSES) * (POINTS * STEP - 60.0) / PULSES)[None, :]
heights = (10.0 ** (0.6 + 0.05 * (numpy.arange(PULSES) % 7)))[None, :]


def lower_tail(E, z):
    """e^E G(z) for z < 0, G(z) = integral of e^(-u^2) up to z."""
    return HALF_ROOT_PI * erfcx(-z) * numpy.exp(E - z * z)


def concentration():
    k = LN2 / HL
    a = SD * LN2 / numpy.sqrt(2.0) / HL
    w = SD * numpy.sqrt(2.0)
    E = a * a - k * (t - positions)
    z_hi = (t - positions) / w - a
    z_lo = -positions / w - a
    upper = numpy.where(z_hi < 0.0, lower_tail(E, numpy.minimum(z_hi, 0.0)),
                        numpy.exp(E) * HALF_ROOT_PI * (2.0 - erfc(z_hi)))
    burst = w * (upper - lower_tail(E, z_lo))
    active = (t > 0.0) & (t >= positions - 6.0 * SD) & (E >= -40.0)
    pulses = numpy.where(active, heights * burst, 0.0).sum(axis=1)
    return P1 * HL / LN2 + P2 * numpy.exp(-k * t[:, 0]) + pulses


def main():
    if sys.argv[1:] != ["numpy"]:
        sys.exit("usage: model_bench.py numpy")
    report(*mean_times(concentration, repeat=7, number=100))


if __name__ == "__main__":
    main()
