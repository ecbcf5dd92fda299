#!/usr/bin/python3
"""Reference values for the formula evaluator, computed with Python's math
module. Each formula is written here with the grouping the compiler gives it
(equal operators to the left, "+" split before "-", "*" before "/"), so the
C++ results must agree to the last bit.

Writes formula_reference.txt beside this script: one line per formula, the
value (repr, round-trips exactly), a TAB, then the formula text.
Run: /usr/bin/python3 tests/reference/formula_reference.py
"""
import math
import os

a, b, c, x, x1e, y = 0.1, 0.2, 0.3, 2.5, 7.0, -1.5


def pw(base, exponent):
    """C's pow: not-a-number where math.pow refuses, infinity on overflow."""
    try:
        return math.pow(base, exponent)
    except ValueError:
        return math.nan
    except OverflowError:
        return math.inf


REFERENCE = {
    "a+b*c": lambda: a + (b * c),
    "-a^2": lambda: -pw(a, 2.0),
    "2^3^2": lambda: pw(pw(2.0, 3.0), 2.0),
    "-2^2": lambda: -pw(2.0, 2.0),
    "(-2)^2": lambda: pw(-2.0, 2.0),
    "x**2": lambda: pw(x, 2.0),
    "x ^ 2": lambda: pw(x, 2.0),
    "s i n ( x )": lambda: math.sin(x),
    "SIN(x)": lambda: math.sin(x),
    "a-b+c": lambda: (a - b) + c,
    "a+b-c": lambda: a + (b - c),
    "a-b+c-a": lambda: (a - b) + (c - a),
    "a*b/c": lambda: a * (b / c),
    "a/b*c": lambda: (a / b) * c,
    "a/b/c": lambda: (a / b) / c,
    "a-b-c": lambda: (a - b) - c,
    "-a+b": lambda: (-a) + b,
    "-a-b": lambda: (-a) - b,
    "-a*b": lambda: -(a * b),
    "x*(-y)": lambda: x * (-y),
    "x^(-2)": lambda: pw(x, -2.0),
    "+x": lambda: x,
    "2*(+x)": lambda: 2.0 * x,
    "1e-3*x": lambda: 0.001 * x,
    "x1e-3": lambda: x1e - 3.0,
    "2*(1.5E+2)": lambda: 2.0 * 150.0,
    "2d-3+.5+1.": lambda: (0.002 + 0.5) + 1.0,
    "-(a+b)": lambda: -(a + b),
    "-sin(x)": lambda: -math.sin(x),
    "x": lambda: x,
    "7.25": lambda: 7.25,
    "1e-400": lambda: float("1e-400"),
    "abs(y)": lambda: abs(y),
    "exp(x)": lambda: math.exp(x),
    "log10(x)": lambda: math.log10(x),
    "log(x)": lambda: math.log(x),
    "sqrt(x)": lambda: math.sqrt(x),
    "sinh(y)": lambda: math.sinh(y),
    "cosh(y)": lambda: math.cosh(y),
    "tanh(y)": lambda: math.tanh(y),
    "cos(y)": lambda: math.cos(y),
    "tan(y)": lambda: math.tan(y),
    "asin(a)": lambda: math.asin(a),
    "acos(a)": lambda: math.acos(a),
    "atan(y)": lambda: math.atan(y),
    "sqrt(0)": lambda: math.sqrt(0.0),
    "asin(1)": lambda: math.asin(1.0),
    "acos(-1)": lambda: math.acos(-1.0),
    "(-8)^(1/3)": lambda: pw(-8.0, 1.0 / 3.0),
    "((-1)^0.5)/2": lambda: pw(-1.0, 0.5) / 2.0,
    "exp(1000)": lambda: math.inf,  # math.exp raises; C's exp overflows to infinity
    "sqrt(abs(y)*x)+log(x^2)/atan(a+1)": lambda: math.sqrt(abs(y) * x) + (math.log(pw(x, 2.0)) / math.atan(a + 1.0)),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "formula_reference.txt"), "w") as out:
        for text, value in REFERENCE.items():
            out.write(f"{value()!r}\t{text}\n")
