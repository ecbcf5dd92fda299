#!/usr/bin/python3
"""Reads a figure on a rendered page of the user guide with Pillow.

guide_figures.py OUT PAGE.png X0 Y0 X1 Y1

Inside the box the picture takes on the page (pixels), writes one line:
"lines H V gaps L T R B": H and V, the number of distinct horizontal and
vertical frame lines (dark runs of at least a tenth of the box), and the
white between the picture's ink and each side of the box (left, top, right,
bottom; -1 each when there is no ink). A figure cut at a side has no white
there: its ink runs to the box's edge.
"""
import sys

from PIL import Image


def groups(indexes):
    """The number of runs of consecutive indexes."""
    count, last = 0, None
    for i in indexes:
        if last is None or i != last + 1:
            count += 1
        last = i
    return count


def longest_run(values):
    best = run = 0
    for value in values:
        run = run + 1 if value else 0
        best = max(best, run)
    return best


def main(args):
    out, path = args[0], args[1]
    x0, y0, x1, y1 = (int(round(float(v))) for v in args[2:6])
    picture = Image.open(path).convert("L").crop((x0, y0, x1, y1))
    width, height = picture.size
    pixels = picture.load()
    dark = [[pixels[x, y] < 100 for x in range(width)] for y in range(height)]
    rows = [y for y in range(height) if longest_run(dark[y]) >= width // 10]
    columns = [x for x in range(width) if longest_run(dark[y][x] for y in range(height)) >= height // 10]
    inked = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] < 160]
    if inked:
        xs = [x for x, _ in inked]
        ys = [y for _, y in inked]
        gaps = (min(xs), min(ys), width - 1 - max(xs), height - 1 - max(ys))
    else:
        gaps = (-1, -1, -1, -1)
    with open(out, "w") as results:
        print("lines %d %d gaps %d %d %d %d" % ((groups(rows), groups(columns)) + gaps), file=results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
