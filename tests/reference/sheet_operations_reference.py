#!/usr/bin/python3
"""Reference results of the data spreadsheet's Average, Select and Crop,
computed in numpy float32 over a small fixture of 10 rows, and the chi-square
quantile used by the Shuffle test (scipy).

Fields per row: X (TIME), Y (CONC), DY (SEM), REPS, FX1 (FIT, of widely
different magnitudes, so that the order of the additions shows), and FX2, whose
blank title hides it: hidden fields travel with the bin's first row (Average)
or the kept row (Select, Crop). Missing values are -1.0E35; a bin that holds
one gives a missing value in that column.

Writes sheet_operations_reference.txt beside this script.
Run: /usr/bin/python3 tests/reference/sheet_operations_reference.py
"""
import os

import numpy as np
from scipy.stats import chi2

f32 = np.float32
MISSING = f32(-1.0e35)


def fixture():
    rng = np.random.RandomState(7)
    rows = []
    for i in range(10):
        rows.append({
            "X": f32(5 * i),
            "Y": f32(rng.uniform(1.0, 10.0)),
            "DY": f32(rng.uniform(0.1, 1.0)),
            "REPS": int(rng.randint(1, 5)),
            "FX1": f32(rng.normal() * 10.0 ** rng.randint(-2, 9)),  # wide range: the order of adding shows
            "FX2": f32(100 * (i + 1)),
        })
    rows[4]["Y"] = MISSING   # row 5
    rows[7]["DY"] = MISSING  # row 8
    return rows


def average(rows, b):
    out = []
    for k in range(len(rows) // b):
        bin_rows = rows[k * b:(k + 1) * b][::-1]  # added from the bin's last row backwards
        result = dict(bin_rows[-1])                 # hidden fields: the bin's first row
        for name in ("X", "Y", "FX1"):
            s = f32(0.0)
            for r in bin_rows:
                s = f32(s + r[name])
            missing = any(r[name] == MISSING for r in bin_rows)
            result[name] = MISSING if missing else f32(s / f32(b))
        q = f32(0.0)
        for r in bin_rows:
            q = f32(q + f32(r["DY"] * r["DY"]))
        missing = any(r["DY"] == MISSING for r in bin_rows)
        result["DY"] = MISSING if missing else f32(np.sqrt(np.abs(f32(q / f32(b)))))
        result["REPS"] = sum(r["REPS"] for r in bin_rows) // b  # all positive: floor is truncation
        out.append(result)
    return out


def select(rows, n, s):
    return [dict(r) for r in rows[s - 1::n]]


def crop(rows, start, end):
    return [dict(r) for r in rows if f32(start) <= r["X"] <= f32(end)]


def write_rows(out, rows):
    out.write(f"rows {len(rows)}\n")
    for r in rows:
        out.write(" ".join(repr(float(r[n])) for n in ("X", "Y", "DY")))
        out.write(f" {r['REPS']} {float(r['FX1'])!r} {float(r['FX2'])!r}\n")


if __name__ == "__main__":
    np.seterr(over="ignore")  # the squares of missing values overflow; those bins are missing anyway
    rows = fixture()
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "sheet_operations_reference.txt"), "w") as out:
        out.write(f"chi2_999_23 {chi2.ppf(0.999, 23)!r}\n")
        out.write("input\n")
        write_rows(out, rows)
        for b in (3, 4, 5):
            out.write(f"average {b}\n")
            write_rows(out, average(rows, b))
        for n, s in ((2, 1), (2, 2), (3, 2), (1, 9)):
            out.write(f"select {n} {s}\n")
            write_rows(out, select(rows, n, s))
        for start, end in ((10.0, 20.0), (12.5, 33.0), (-1.0, 45.0)):
            out.write(f"crop {start!r} {end!r}\n")
            write_rows(out, crop(rows, start, end))
