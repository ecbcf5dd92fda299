#!/usr/bin/env python3
"""The Gantrelo model sized Calculate after Calculate, each started from the
basal secretion and C0 the one before stored (Calculate, Store Results,
Calculate, ...), as the method's steps give it: the model of the pulses found
(position halfway between a pulse's first point and its top, log height of
the rise from the point before it), one pass of equal sums and of the
least-squares line of the data on the model over the pulses' stretch, the
heights scaled by its slope and a positive intercept taken as the whole
basal secretion. The pulse model is evaluated as the program's is (one
half-life of 45, the secretion SD 0.5 dt, the error function of Abramowitz
and Stegun 7.1.28). Only the pulses found are taken from the program: the
table of its log. The AIC of each Calculate counts no parameter.

Run with /usr/bin/python3 gantrelo_stored_start.py razevir_pulses.dat <log>,
the log of examples/razevir_pulses.dat with the arguments 2 2 2 2 0 45 4
(the test GantreloDriver.ACalculateFromTheStoredModelSizesItAsTheMethodsStepsDo).
"""
import math, re, sys
import numpy as np
f32 = np.float32
data = [l.split() for l in open(sys.argv[1]) if l.strip() and l.split()[0][0] in '0123456789-.']
Y = [f32(float(r[0])) for r in data]; DY = [f32(float(r[1])) for r in data]
X = [f32(float(r[2])) for r in data]; REPS = [int(r[3]) for r in data]
log = open(sys.argv[2]).read().splitlines()
i0 = next(i for i, l in enumerate(log) if l.strip().startswith('POSITION     WIDTH'))
pulses = []
for l in log[i0 + 1:]:
    m = re.match(r'\s*(\d+) \(\s*(\d+)-\s*(\d+)\)', l)
    if not m: break
    pulses.append(tuple(int(g) for g in m.groups()))  # top, start, end
HL = 45.0
def G(z):
    x = abs(z); a = [0.0705230784, 0.0422820123, 0.0092705272, 0.0001520143, 0.0002765672, 0.0000430638]
    p = 1 + x*(a[0] + x*(a[1] + x*(a[2] + x*(a[3] + x*(a[4] + x*a[5])))))
    if p >= 175: return 1.77245386 if z > 0 else 0.0
    e = 1 - 1 / p**16
    return 0.88622693 + 0.88622693*e if z > 0 else 0.88622693 - 0.88622693*e
def burst(t, SD, T):
    k = 0.69314718 / HL
    if t <= 0 or t < T - 6*SD: return 0.0
    a = SD * 0.49012907 / HL; E = a*a - k*(t - T)
    if E < -40: return 0.0
    w = SD * 1.41421356
    return w * math.exp(E) * (G((t - T)/w - a) - G((0 - T)/w - a))
def curve(P1, P2, SD, pos, L):
    k = 0.69314718 / HL; out = []
    for t in X:
        t = float(t)
        C = P1 * HL * 1.44269504 + P2 * float(f32(math.exp(-k*t)))
        for T, l in zip(pos, L):
            if l > -35: C += float(f32(10.0**l)) * burst(t, SD, T)
        out.append(f32(C))
    return out
P1, P2, SD = 0.0, float(Y[0]), float(f32(0.5) * (X[1] - X[0]))
first, last = pulses[0][1], pulses[-1][2]
for calc in range(5):
    pos = [float((X[top-1] + X[start-1]) * f32(0.5)) for top, start, end in pulses]
    L = [float(np.log10(abs(Y[top-1] - Y[start-2]))) for top, start, end in pulses]
    FX1 = curve(P1, P2, SD, pos, L)
    rng = range(first - 1, last)
    r = sum(float(Y[i]) for i in rng) / sum(float(FX1[i]) for i in rng)
    L = [math.log10(abs(10**l * r)) for l in L]
    FX1 = curve(P1, P2, SD, pos, L)
    N = len(rng); Sx = sum(float(FX1[i]) for i in rng); Sy = sum(float(Y[i]) for i in rng)
    Sxx = sum(float(FX1[i])**2 for i in rng); Sxy = sum(float(FX1[i])*float(Y[i]) for i in rng)
    D = N*Sxx - Sx*Sx; b = (N*Sxy - Sx*Sy) / D; a = (Sxx*Sy - Sx*Sxy) / D
    L = [math.log10(abs(10**l * b)) for l in L]
    if a > 0: P1 = a * 0.69314719 / HL; P2 = P2 - a
    if P2 < 0: P2 = 0.0
    FX1 = curve(P1, P2, SD, pos, L)
    SS = 0.0; n = 0
    for i in range(len(X)):
        if REPS[i] == 0: continue
        rr = f32((Y[i] - FX1[i]) / DY[i]); SS += float(rr*rr); n += 1
    print(f"Calculate {calc+1}: intercept {a:.4f} slope {b:.4f} basal {P1:.4E} C0 {P2:.4f} AIC {n*math.log(SS/n):.2f}")
