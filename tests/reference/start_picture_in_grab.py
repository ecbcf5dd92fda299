#!/usr/bin/python3
"""Finds the start picture in a picture of the main window, with Pillow and
numpy, independently of Qt.

start_picture_in_grab.py OUT GRAB.png PICTURE.bmp

The start picture's background colour is the colour of its top-left pixel.
The box that holds every pixel of the grab in exactly that colour is taken as
the place where the picture is shown; the picture, resized by Pillow to that
box, is compared with the grab's box. OUT receives one line:
"x0 y0 x1 y1 difference", the box (x1, y1 excluded) and the mean absolute
difference of the two in hundredths of a colour step (0 .. 25500); a grab
without the background colour gives "0 0 0 0 25500".
"""
import sys

import numpy
from PIL import Image


def locate(grab_path, picture_path):
    picture = Image.open(picture_path).convert("RGB")
    grab = numpy.asarray(Image.open(grab_path).convert("RGB"), dtype=numpy.int32)
    background = numpy.array(picture.getpixel((0, 0)), dtype=numpy.int32)
    rows, columns = numpy.nonzero(numpy.all(grab == background, axis=2))
    if rows.size == 0:
        return 0, 0, 0, 0, 25500
    x0, y0, x1, y1 = columns.min(), rows.min(), columns.max() + 1, rows.max() + 1
    shown = grab[y0:y1, x0:x1]
    expected = numpy.asarray(picture.resize((x1 - x0, y1 - y0), Image.Resampling.BILINEAR), dtype=numpy.int32)
    difference = int(round(100 * numpy.abs(shown - expected).mean()))
    return x0, y0, x1, y1, difference


if __name__ == "__main__":
    with open(sys.argv[1], "w") as out:
        out.write(" ".join(str(number) for number in locate(sys.argv[2], sys.argv[3])) + "\n")
