#!/usr/bin/python3
"""Peer of graph_bench.cpp on the same work: the 100 000-point curve of its
graph (x from 0 to 100, y = sin x + 0.5 sin 7.3x) drawn by matplotlib with
its Agg renderer, in-process, into a 1200 x 1000 PNG with the same axis
ranges and tick counts, the line as wide as the graph's pen.

Prints the mean real and CPU seconds of one drawing (bench/peer_timing.py).
Usage: graph_bench.py agg [points]
"""
import os
import sys
import tempfile

import numpy
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from peer_timing import mean_times, report


def curve(count):
    x = 100.0 * numpy.arange(count) / (count - 1)
    return x, numpy.sin(x) + 0.5 * numpy.sin(7.3 * x)


def draw(x, y, path):
    figure = Figure(figsize=(12, 10), dpi=100)
    FigureCanvasAgg(figure)
    axes = figure.add_subplot()
    # The graph's pen: 0.03 page units of 1000 / 11 pixels, in points.
    axes.plot(x, y, color="black", linewidth=0.03 * 1000 / 11 * 72 / 100)
    axes.set_xlim(0, 100)
    axes.set_ylim(-2, 2)
    axes.set_xticks(numpy.linspace(0, 100, 11))
    axes.set_yticks(numpy.linspace(-2, 2, 5))
    figure.savefig(path, format="png")


def main():
    peer = sys.argv[1] if len(sys.argv) > 1 else "agg"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    if peer != "agg":
        sys.exit(f"unknown peer {peer}")
    x, y = curve(count)
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "curve.png")
        report(*mean_times(lambda: draw(x, y, picture)))


if __name__ == "__main__":
    main()
