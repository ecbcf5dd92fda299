#!/usr/bin/python3
"""Writes the synthetic razevir series of this folder.

Seeded, so running it again gives the same files byte for byte:
  razevir_pulses.dat    10-minute samples over 24 hours of a pulsatile
                        secretion (known pulses, half-life and basal rate)
                        seen through first-order elimination, with noise
  razevir_response.dat  a second series whose secretion follows the first
                        series' concentration (signal and response)
  razevir_rhythm.dat    30-minute samples over 48 hours of a 24-hour rhythm
  razevir_morning.dat   10-minute samples over 8 hours of a pulsatile
                        secretion, short enough for the automatic analysis
                        to run in moments
"""
import math
import pathlib

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
STEP = 10.0  # minutes between samples
SAMPLES = 145  # 0 .. 1440 minutes
FINE = 0.1  # minutes per step of the secretion integral
HALF_LIFE, BASAL, PULSE_SD = 45.0, 0.02, 6.0  # of the pulsatile series


def convolve_elimination(times, secretion, half_life, start):
    """Concentration from a secretion rate sampled every FINE minutes,
    eliminated with the half-life, starting at `start`."""
    k = math.log(2.0) / half_life
    decay = math.exp(-k * FINE)
    level, out = start, np.empty_like(secretion)
    for i, rate in enumerate(secretion):
        level = level * decay + rate * FINE
        out[i] = level
    return np.interp(times, np.arange(len(secretion)) * FINE, out)


def gaussian_pulses(fine_times, positions, masses, sd):
    rate = np.zeros_like(fine_times)
    for position, mass in zip(positions, masses):
        rate += mass / (sd * math.sqrt(2 * math.pi)) * np.exp(-0.5 * ((fine_times - position) / sd) ** 2)
    return rate


def noisy(rng, clean, cv, floor):
    sd = cv * clean + floor
    return np.maximum(clean + rng.normal(0.0, 1.0, clean.size) * sd, 0.01), sd


def write_series(name, handle, comments, times, y, dy, replicates):
    lines = [f"; {line}" for line in comments]
    lines += [f"!HANDLE = {handle}", "!FILETYPE = synthetic"]
    for t, value, sd in zip(times, y, dy):
        lines.append(f"{value:10.3f} {sd:8.3f} {t:8.1f} {replicates} -1.E35 -1.E35 -1.E35")
    (HERE / name).write_text("\n".join(lines) + "\n")


def write_pulse_series(rng, name, times, positions, masses):
    """Writes a pulsatile series (Gaussian secretion pulses over a basal
    rate, first-order elimination, noise) and returns its clean level."""
    fine = np.arange(0.0, times[-1] + FINE, FINE)
    secretion = BASAL + gaussian_pulses(fine, positions, masses, PULSE_SD)
    start = BASAL * HALF_LIFE / math.log(2.0)
    clean = convolve_elimination(times, secretion, HALF_LIFE, start)
    y, dy = noisy(rng, clean, 0.04, 0.05)
    write_series(
        name, name.removesuffix(".dat"),
        ["Synthetic razevir concentrations every 10 minutes over "
         f"{(times[-1] - times[0]) / 60.0:g} hours, made by",
         f"make_examples.py: {positions.size} Gaussian secretion pulses (SD {PULSE_SD:g} min) at",
         "minutes " + " ".join(f"{p:.0f}" for p in positions) + ",",
         "masses " + " ".join(f"{m:.2f}" for m in masses) + ",",
         f"basal secretion {BASAL:g} per minute, half-life {HALF_LIFE:g} min,",
         "noise SD 4% of the level plus 0.05. Columns: Y DY X REPS FX1 FX2 FX3."],
        times, y, dy, 2)
    return clean


def main():
    rng = np.random.default_rng(20261214)
    times = np.arange(SAMPLES) * STEP
    fine = np.arange(0.0, times[-1] + FINE, FINE)

    positions = np.cumsum(rng.uniform(70.0, 130.0, 14))
    positions = positions[positions < times[-1] - 30.0]
    masses = rng.uniform(2.0, 6.0, positions.size)
    clean = write_pulse_series(rng, "razevir_pulses.dat", times, positions, masses)

    slope, response_basal, response_half_life = 0.01, 0.01, 30.0
    driving = np.interp(fine, times, clean)
    response_secretion = response_basal + slope * driving
    response_start = (response_basal + slope * clean[0]) * response_half_life / math.log(2.0)
    response = convolve_elimination(times, response_secretion, response_half_life, response_start)
    ry, rdy = noisy(rng, response, 0.03, 0.02)
    write_series(
        "razevir_response.dat", "razevir_response",
        ["Synthetic razevir response every 10 minutes over 24 hours, made by",
         "make_examples.py: secretion = " f"{response_basal:g} + {slope:g} x the clean razevir_pulses level,",
         f"half-life {response_half_life:g} min, noise SD 3% of the level plus 0.02.",
         "Columns: Y DY X REPS FX1 FX2 FX3."],
        times, ry, rdy, 2)

    hours = np.arange(0.0, 48.0 + 0.25, 0.5)
    mesor, amplitude, acrophase = 10.0, 3.0, 8.0
    rhythm = mesor + amplitude * np.cos(2 * math.pi * (hours - acrophase) / 24.0)
    hy, hdy = noisy(rng, rhythm, 0.0, 0.6)
    write_series(
        "razevir_rhythm.dat", "razevir_rhythm",
        ["Synthetic razevir concentrations every 30 minutes over 48 hours, made by",
         f"make_examples.py: mesor {mesor:g}, amplitude {amplitude:g}, acrophase at hour {acrophase:g} of",
         "a 24-hour cosine, noise SD 0.6. Time in hours. Columns: Y DY X REPS FX1 FX2 FX3."],
        hours, hy, hdy, 1)

    # Drawn after the other series, so that they stay as they were.
    morning_positions = np.array([70.0, 170.0, 290.0, 400.0]) + rng.uniform(-10.0, 10.0, 4)
    morning_masses = rng.uniform(3.0, 6.0, 4)
    write_pulse_series(rng, "razevir_morning.dat", np.arange(49) * STEP, morning_positions, morning_masses)

if __name__ == "__main__":
    main()
