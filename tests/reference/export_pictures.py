#!/usr/bin/python3
"""Reads exported graph pictures with Pillow, independently of Qt.

export_pictures.py OUT size FILE ...          per picture "WIDTH HEIGHT FORMAT"
export_pictures.py OUT edges FILE X0 Y0 X1 Y1  inside the box, "LEFT RIGHT TOP
                                               BOTTOM": the first and last
                                               column, and the first and last
                                               row, that are not white for at
                                               least a third of the box,
                                               counted from the box's corner
                                               (-1 when there is none)
export_pictures.py OUT ink FILE               "LEFT TOP RIGHT BOTTOM": the
                                              box round every pixel that is
                                              not white (ImageMagick's trim)

Each result is written as one line to the file OUT.
"""
import sys

from PIL import Image, ImageChops


def size_of(path):
    picture = Image.open(path)
    return "%d %d %s" % (picture.width, picture.height, picture.format)


def edges_of(path, box):
    region = Image.open(path).convert("RGB").crop(box)
    width, height = region.size
    pixels = region.load()
    inked = [[pixels[x, y] != (255, 255, 255) for x in range(width)] for y in range(height)]
    columns = [x for x in range(width) if sum(inked[y][x] for y in range(height)) * 3 >= height]
    rows = [y for y in range(height) if sum(inked[y]) * 3 >= width]
    first_last = lambda found: (found[0], found[-1]) if found else (-1, -1)
    return "%d %d %d %d" % (first_last(columns) + first_last(rows))


def ink_of(path):
    picture = Image.open(path).convert("RGB")
    white = Image.new("RGB", picture.size, (255, 255, 255))
    box = ImageChops.difference(picture, white).getbbox()
    return "%d %d %d %d" % box if box else "-1 -1 -1 -1"


def main(args):
    out, command, rest = args[0], args[1], args[2:]
    if command == "size":
        lines = [size_of(path) for path in rest]
    elif command == "ink":
        lines = [ink_of(rest[0])]
    elif command == "edges":
        lines = [edges_of(rest[0], tuple(int(value) for value in rest[1:5]))]
    else:
        raise SystemExit("unknown command " + command)
    with open(out, "w") as results:
        for line in lines:
            print(line, file=results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
