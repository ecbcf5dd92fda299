#!/usr/bin/python3
"""Counts the pixels of PNG pictures with Pillow, independently of Qt.

Every command writes its numbers, one a line, to the file OUT:

picture_pixels.py OUT count A.png B.png ...   per picture, the number of pixels
                                              that are not white
picture_pixels.py OUT differ A.png B.png      the number of pixels that differ
picture_pixels.py OUT at A.png X Y ...        "r g b" of each pixel (X, Y)
picture_pixels.py OUT dark A.png X0 Y0 X1 Y1  the number of dark pixels (every
                                              channel below 128) in the box
picture_pixels.py OUT size A.png B.png ...    per picture, its width and height
"""
import sys

from PIL import Image, ImageChops


def rgb(path):
    return Image.open(path).convert("RGB")


def largest_channel(picture):
    """A one-band picture of each pixel's largest channel."""
    red, green, blue = picture.split()
    return ImageChops.lighter(ImageChops.lighter(red, green), blue)


def pixels_not_black(picture):
    return picture.width * picture.height - largest_channel(picture).histogram()[0]


def numbers_of(command, paths):
    if command == "count":
        for path in paths:
            yield pixels_not_black(ImageChops.invert(rgb(path)))
    elif command == "differ":
        yield pixels_not_black(ImageChops.difference(rgb(paths[0]), rgb(paths[1])))
    elif command == "at":
        picture = rgb(paths[0])
        numbers = [int(value) for value in paths[1:]]
        for x, y in zip(numbers[0::2], numbers[1::2]):
            yield " ".join(str(channel) for channel in picture.getpixel((x, y)))
    elif command == "size":
        for path in paths:
            yield from rgb(path).size
    elif command == "dark":
        box = tuple(int(value) for value in paths[1:5])
        region = rgb(paths[0]).crop(box)
        yield sum(largest_channel(region).histogram()[:128])


def main(args):
    out, command, paths = args[0], args[1], args[2:]
    with open(out, "w") as numbers:
        for value in numbers_of(command, paths):
            print(value, file=numbers)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
