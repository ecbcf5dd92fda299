#!/usr/bin/python3
"""Peers of native_reader_bench.cpp on the same work: its file of 100 000
samples (the same lines, TAB-separated, after two header lines) read with
numpy.loadtxt or pandas.read_csv, or read with pandas.read_csv and drawn as
the command draws it (read_csv_graph); the CSV file of the same samples that
BM_ImportCsvCommand imports, read with pandas.read_csv (read_csv_import), or
read so and drawn as the command draws it (read_csv_import_graph); and its points
(seven values each, the sixth missing) written as CSV with
numpy.savetxt(fmt="%.9g").

Prints the mean real and CPU seconds of one operation (bench/peer_timing.py).
Usage: native_reader_bench.py loadtxt|read_csv|read_csv_graph|read_csv_import|read_csv_import_graph|savetxt
       [samples]
"""
import os
import sys
import tempfile

import numpy
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from peer_timing import mean_times, report


def series_lines(count):
    # The lines bench_session writes (C++ streams print like "%g").
    lines = ["!HANDLE = benchmark\n", "!ANSWER(1) = 2.5\n"]
    for i in range(count):
        lines.append(f"{100.25 + i % 37:g}\t{1.5 + i % 5:g}\t{10 * i}\t2\t0.5\t-1.00000004E+35\t7\n")
    return "".join(lines)


def csv_lines(count):
    # The CSV file BM_ImportCsvCommand imports: a header line, then time,
    # concentration, uncertainty and replicates.
    lines = ["time,conc,sd,reps\n"]
    for i in range(count):
        lines.append(f"{10 * i},{100.25 + i % 37:g},{1.5 + i % 5:g},2\n")
    return "".join(lines)


def points(count):
    i = numpy.arange(count)
    columns = [100.25 + i % 37, 1.5 + i % 5, 10.0 * i, numpy.full(count, 2.0), numpy.full(count, 0.5),
               numpy.full(count, -1.0e35), numpy.full(count, 7.0)]
    return numpy.column_stack(columns).astype(numpy.float32)


def read_series(pandas, data_file):
    return pandas.read_csv(data_file, sep="\t", header=None, skiprows=2)


def read_csv_series(pandas, csv_file):
    series = pandas.read_csv(csv_file)
    return series["conc"], series["sd"], series["time"]


def read_and_draw(pandas, data_file, csv=False):
    # What READ_NATIVE (or the CSV import) shows: the series' error bars and
    # the curve through them, on labelled axes, painted into a 640 x 480 image
    # in memory as the graph area's.
    if csv:
        concentration, uncertainty, time = read_csv_series(pandas, data_file)
    else:
        series = read_series(pandas, data_file)
        concentration, uncertainty, time = series[0], series[1], series[2]
    figure = Figure(figsize=(6.4, 4.8), dpi=100)
    canvas = FigureCanvasAgg(figure)
    axes = figure.add_subplot()
    # Lines one pixel wide (0.72 points at 100 dpi), as the graph's pen. The
    # bars as one line broken by NaNs: matplotlib draws it about three times
    # faster than a collection of 100 000 lines (errorbar, vlines).
    gaps = numpy.full(len(time), numpy.nan)
    bar_x = numpy.column_stack([time, time, gaps]).ravel()
    bar_y = numpy.column_stack([concentration - uncertainty, concentration + uncertainty, gaps]).ravel()
    axes.plot(bar_x, bar_y, color="black", linewidth=0.72)
    axes.plot(time, concentration, color="black", linewidth=0.72)
    axes.set_xlabel("Time")
    axes.set_ylabel("Concentration")
    axes.set_title("benchmark")
    canvas.draw()


def main():
    peer = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    with tempfile.TemporaryDirectory() as folder:
        data_file = os.path.join(folder, "series.dat")
        with open(data_file, "w") as out:
            out.write(series_lines(count))
        if peer == "loadtxt":
            times = mean_times(lambda: numpy.loadtxt(data_file, delimiter="\t", skiprows=2))
        elif peer == "read_csv":
            import pandas
            times = mean_times(lambda: read_series(pandas, data_file))
        elif peer == "read_csv_graph":
            import pandas
            times = mean_times(lambda: read_and_draw(pandas, data_file))
        elif peer in ("read_csv_import", "read_csv_import_graph"):
            import pandas
            csv_file = os.path.join(folder, "series.csv")
            with open(csv_file, "w") as out:
                out.write(csv_lines(count))
            if peer == "read_csv_import":
                times = mean_times(lambda: pandas.read_csv(csv_file))
            else:
                times = mean_times(lambda: read_and_draw(pandas, csv_file, csv=True))
        elif peer == "savetxt":
            values = points(count)
            csv_file = os.path.join(folder, "copy.csv")
            times = mean_times(lambda: numpy.savetxt(csv_file, values, fmt="%.9g", delimiter=","))
        else:
            sys.exit(f"unknown peer {peer}")
    report(*times)


if __name__ == "__main__":
    main()
