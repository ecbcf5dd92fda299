#!/usr/bin/python3
"""The Deconv fit with every parameter free, and its peer.

`series` writes the three razevir series of deconv_fit_bench.cpp into
bench/data/ (run it again only to change them): 72 samples every 10 minutes
with 4 pulses, 144 every 10 with 8, 288 every 5 with 16 (basal secretion,
concentration at time 0, pulse SD, half-life and a position and log height
per pulse: 12, 20 and 36 parameters). Each file starts with the truth and the
start values of the fit (the truth moved: the SD and basal up by a fifth, the
half-life down by 15 %, each position 4 minutes late, each log height 0.1
low), then one line per sample: time, concentration, uncertainty. The
concentration is the closed-form model plus a fixed pattern of noise (no
random generator, so the files never change), rounded as the program reads
it.

`N` (72, 144 or 288) fits the same weighted residuals (y - model) / dy of the N-
sample series from the same start with scipy.optimize.least_squares (model in
numpy and scipy.special over the samples x pulses grid) and prints the
optimum's RMS weighted residual and parameters, then the mean real and CPU
seconds of one fit as bench/peer_timing.py reports them.

`grid BUILD_BENCH_FOLDER [seed set]` compares the first Calculate with
least_squares on every series of bench/pulse_grid.py that has pulses (seed
set "tuning" unless named; further tuning seeds below 100 may be given as a
list, "4,5,6,7,8,9"): each series is written as a fit series into a
temporary folder with its start values, bench_deconv_fit fits each once
(FitGridSeries) and least_squares fits the same model (one or two
elimination components) from the same start. The start: the true pulses,
each position moved by a normal deviate of SD 3 minutes and each log height
by one of SD 0.1 (a generator seeded by the series), SD 5, half-life 50 (two
components: 25 and 75 with fraction 0.5, as the parameter grid splits 50),
the basal secretion that makes the lowest sample the basal concentration,
and the concentration at time 0 the first sample's excess over that (at
least 5 % of it). It prints a markdown table: per series the parameters,
both chi2, ours relative to least_squares', our objective calls, evaluation
count and CPU seconds, least_squares' evaluations and CPU seconds, the
half-lives (truth, least_squares, ours) and the largest difference of a
position and of a log height between the two fits.

Usage: deconv_fit_bench.py series | 72 | 144 | 288 | grid BUILD_BENCH_FOLDER [seed set]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy
from scipy import optimize
from scipy.special import erfc, erfcx

import peer_timing

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
LN2, HALF_ROOT_PI = numpy.log(2.0), numpy.sqrt(numpy.pi) / 2.0
DESIGNS = {72: (10.0, 4), 144: (10.0, 8), 288: (5.0, 16)}
BASAL, C0, SD, HALF_LIFE, DY = 0.05, 2.0, 5.0, 45.0, 0.3


def series_path(n):
    return os.path.join(DATA, f"deconv_fit_{n}.dat")


def lower_tail(E, z):
    """e^E G(z) for z < 0, G(z) = integral of e^(-u^2) up to z."""
    return HALF_ROOT_PI * erfcx(-z) * numpy.exp(E - z * z)


def component(basal, c0, sd, half_life, positions, heights, t):
    """Concentration through one elimination component."""
    tt = t[:, None]
    k = LN2 / half_life
    a = sd * LN2 / numpy.sqrt(2.0) / half_life
    w = sd * numpy.sqrt(2.0)
    E = numpy.clip(a * a - k * (tt - positions), -700.0, 700.0)
    z_hi = (tt - positions) / w - a
    z_lo = -positions / w - a
    upper = numpy.where(z_hi < 0.0, lower_tail(E, numpy.minimum(z_hi, 0.0)),
                        numpy.exp(E) * HALF_ROOT_PI * (2.0 - erfc(z_hi)))
    burst = w * (upper - lower_tail(E, numpy.minimum(z_lo, 0.0)))
    active = (tt > 0.0) & (tt >= positions - 6.0 * sd)
    pulses = numpy.where(active, heights * burst, 0.0).sum(axis=1)
    return basal * half_life / LN2 + c0 * numpy.exp(-k * t) + pulses


def concentration(p, t, components=1):
    """The pulse model: basal, concentration at 0, SD, then half-life 1 or
    half-life 1, fraction 2, half-life 2, then a position and a log height
    per pulse."""
    basal, c0, sd = p[:3]
    first_pulse = 2 * components + 2
    positions = numpy.asarray(p[first_pulse::2])[None, :]
    heights = (10.0 ** numpy.asarray(p[first_pulse + 1::2]))[None, :]
    if components == 1:
        return component(basal, c0, sd, p[3], positions, heights, t)
    fraction = p[4]
    return ((1.0 - fraction) * component(basal, c0, sd, p[3], positions, heights, t) +
            fraction * component(basal, c0, sd, p[5], positions, heights, t))


def truth(n):
    step, pulses = DESIGNS[n]
    span = n * step
    p = [BASAL, C0, SD, HALF_LIFE]
    for i in range(pulses):
        p += [span * (i + 0.5) / pulses + 7.0 * ((i * 5) % 3 - 1), 0.1 * ((i * 7) % 5) - 0.2]
    return p


def start_of(p):
    s = [p[0] * 1.2, p[1], p[2] * 1.2, p[3] * 0.85]
    for position, log_height in zip(p[4::2], p[5::2]):
        s += [position + 4.0, log_height - 0.1]
    return s


def write_series():
    os.makedirs(DATA, exist_ok=True)
    for n, (step, _) in DESIGNS.items():
        p = truth(n)
        t = numpy.arange(n) * step
        y = concentration(p, t) + DY * ((numpy.arange(n) * 37) % 11 - 5) / 6.25
        with open(series_path(n), "w") as out:
            out.write("truth " + " ".join(f"{v:.6f}" for v in p) + "\n")
            out.write("start " + " ".join(f"{v:.6f}" for v in start_of(p)) + "\n")
            for ti, yi in zip(t, y):
                out.write(f"{ti:.1f} {yi:.6f} {DY}\n")


def read_series(n):
    with open(series_path(n)) as f:
        lines = f.read().split("\n")
    start = [float(v) for v in lines[1].split()[1:]]
    rows = numpy.array([[float(v) for v in line.split()] for line in lines[2:] if line.strip()])
    # The program reads the values in single precision.
    rows = rows.astype(numpy.float32).astype(numpy.float64)
    return start, rows[:, 0], rows[:, 1], rows[:, 2]


def fit(n):
    start, t, y, dy = read_series(n)
    return optimize.least_squares(lambda p: (y - concentration(p, t)) / dy, start)


def grid_start(condition, seed, times, y, truth):
    """The start of both fits (see the module's text)."""
    rng = numpy.random.default_rng([7, seed, sum(map(ord, condition))])
    level = float(numpy.min(y))
    basal = level * LN2 / 50.0
    c0 = max(float(y[0]) - level, 0.05 * level)
    p = [basal, c0, 5.0] + ([50.0] if len(truth['half_lives']) == 1 else [25.0, 0.5, 75.0])
    for pulse in truth['pulses']:
        p += [pulse['position'] + rng.normal(0.0, 3.0), pulse['log_height'] + rng.normal(0.0, 0.1)]
    return p


def write_grid(folder, seed_set):
    """The grid's series with pulses as fit series; returns their names with
    the truth, times, samples and start of each."""
    import pulse_grid
    if seed_set not in pulse_grid.SEED_SETS:
        # Tuning seeds given by number ("4,5,6"); the held-out seeds from 100 on are refused.
        seeds = tuple(int(s) for s in seed_set.split(","))
        if not all(1 <= s < 100 for s in seeds):
            sys.exit("seeds from 100 on are held out")
        pulse_grid.SEED_SETS[seed_set] = seeds
    series = {}
    for condition, seed in pulse_grid.series_names(seed_set):
        times, y, dy, truth = pulse_grid.make_series(condition, seed)
        if not truth['pulses']:
            continue
        # The program reads the values of a data file in single precision.
        y = numpy.float32(y).astype(numpy.float64)
        dy = numpy.float32(dy).astype(numpy.float64)
        start = grid_start(condition, seed, times, y, truth)
        name = f"{condition}_{seed}"
        with open(os.path.join(folder, name + ".fit"), "w") as out:
            out.write(f"components {len(truth['half_lives'])}\n")
            out.write("start " + " ".join(f"{v:.9g}" for v in start) + "\n")
            for ti, yi, di in zip(times, y, dy):
                out.write(f"{ti:.9g} {yi:.9g} {di:.9g}\n")
        series[name] = (truth, times, y, dy, start)
    return series


def least_squares_fit(times, y, dy, start, components):
    cpu = time.process_time()
    result = optimize.least_squares(lambda p: (y - concentration(p, times, components)) / dy, start)
    return result, time.process_time() - cpu


def run_ours(bench_folder, folder):
    out = os.path.join(folder, "ours.json")
    subprocess.run([os.path.join(bench_folder, "bench_deconv_fit"), "--benchmark_filter=FitGridSeries",
                    "--benchmark_format=json", f"--benchmark_out={out}"], check=True,
                   env=dict(os.environ, TERVALIX_FIT_GRID=folder, QT_QPA_PLATFORM="offscreen"),
                   stdout=subprocess.DEVNULL)
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    return {r["name"].split("/")[1]: r["cpu_time"] / 1000.0 for r in runs}


def read_ours(folder, name):
    with open(os.path.join(folder, name + ".ours")) as f:
        head, values = f.read().split("\n")[:2]
    chi2, calls, evaluations, converged = head.split()
    return float(chi2), int(calls), int(evaluations), converged == "1", [float(v) for v in values.split()]


def grid(bench_folder, seed_set):
    with tempfile.TemporaryDirectory() as folder:
        series = write_grid(folder, seed_set)
        cpu = run_ours(bench_folder, folder)
        print("| series | parameters | least_squares chi2 (status) | ours chi2 | ours / least_squares - 1 | "
              "our calls, evaluations, CPU s | least_squares evaluations, CPU s | half-life truth, "
              "least_squares, ours | largest position, log height difference |")
        print("|---|---|---|---|---|---|---|---|---|")
        worst = []
        for name, (truth, times, y, dy, start) in series.items():
            components = len(truth["half_lives"])
            ls, ls_cpu = least_squares_fit(times, y, dy, start, components)
            ls_chi2 = float(numpy.sum(ls.fun ** 2))
            chi2, calls, evaluations, converged, ours = read_ours(folder, name)
            first_pulse = 2 * components + 2
            dpos = numpy.max(numpy.abs(numpy.subtract(ours[first_pulse::2], ls.x[first_pulse::2])))
            dlog = numpy.max(numpy.abs(numpy.subtract(ours[first_pulse + 1::2], ls.x[first_pulse + 1::2])))
            hl = lambda p: "/".join(f"{p[i]:.1f}" for i in ([3] if components == 1 else [3, 5]))
            excess = chi2 / ls_chi2 - 1.0
            if ls.status > 0:
                worst.append((excess, name))
            print(f"| {name} | {len(start)} | {ls_chi2:.2f} ({ls.status}) | {chi2:.2f}{'' if converged else ' (not converged)'} | "
                  f"{100 * excess:+.3f} % | {calls}, {evaluations}, {cpu[name]:.3f} | {ls.nfev}, {ls_cpu:.3f} | "
                  f"{'/'.join(f'{h:.1f}' for h in truth['half_lives'])}, "
                  f"{hl(ls.x)}, {hl(ours)} | {dpos:.2f}, {dlog:.3f} |")
        worst.sort(reverse=True)
        within = sum(1 for e, _ in worst if e <= 0.001)
        print(f"\nWithin 0.1 % of least_squares' chi2 where it converged: {within} of {len(worst)}; "
              f"worst {', '.join(f'{n} {100 * e:+.3f} %' for e, n in worst[:3])}")
        print(f"CPU seconds in all: ours {sum(cpu.values()):.2f}")


def main():
    if sys.argv[1:] == ["series"]:
        write_series()
        return
    if len(sys.argv) in (3, 4) and sys.argv[1] == "grid":
        grid(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else "tuning")
        return
    if len(sys.argv) != 2 or sys.argv[1] not in [str(n) for n in DESIGNS]:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    result = fit(n)
    rms = numpy.sqrt(numpy.mean(result.fun ** 2))
    print(f"status {result.status}, rms {rms:.6f}, parameters " + " ".join(f"{v:.6g}" for v in result.x))
    peer_timing.report(*peer_timing.mean_times(lambda: fit(n)))


if __name__ == "__main__":
    main()
