#!/usr/bin/python3
"""Draws the start picture, system/tervalix.bmp: the title over a pulsatile
concentration series, shown in the graph area while nothing is loaded.

The picture is 796 x 652 pixels, the size at which the program shows it
unscaled, and is written as an 8-bit palette BMP to keep the file small.
Run it from anywhere; it needs Pillow (python3-pil) and the DejaVu fonts:
    /usr/bin/python3 scripts/make_start_picture.py
"""
import math
import pathlib

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 796, 652
NAVY = (29, 53, 87)
CURVE = (168, 218, 220)
AXIS = (96, 124, 160)
TITLE = (241, 250, 238)
ACCENT = (230, 57, 70)
FONTS = pathlib.Path("/usr/share/fonts/truetype/dejavu")
OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "system" / "tervalix.bmp"


def series(t):
    """A smooth baseline with a few secretory pulses that decay."""
    level = 0.18 + 0.04 * math.sin(2 * math.pi * t / 1.3)
    for onset, mass in ((0.08, 0.55), (0.27, 0.35), (0.45, 0.7), (0.66, 0.4), (0.84, 0.5)):
        if t >= onset:
            level += mass * math.exp(-(t - onset) / 0.06) * (1 - math.exp(-(t - onset) / 0.01))
    return level


def draw():
    image = Image.new("RGB", (WIDTH, HEIGHT), NAVY)
    pen = ImageDraw.Draw(image)
    left, right, top, bottom = 70, WIDTH - 60, 330, HEIGHT - 70
    pen.line([(left, top), (left, bottom), (right, bottom)], fill=AXIS, width=2)
    points = []
    for i in range(600):
        t = i / 599
        points.append((left + t * (right - left), bottom - series(t) * (bottom - top) / 0.95))
    pen.line(points, fill=CURVE, width=3, joint="curve")
    for x, y in points[::60]:
        pen.ellipse([x - 4, y - 4, x + 4, y + 4], fill=ACCENT)
    title = ImageFont.truetype(str(FONTS / "DejaVuSans-Bold.ttf"), 88)
    subtitle = ImageFont.truetype(str(FONTS / "DejaVuSans.ttf"), 24)
    pen.text((WIDTH / 2, 150), "Tervalix", font=title, fill=TITLE, anchor="mm")
    pen.text((WIDTH / 2, 232), "Analysis of razevir concentration time series", font=subtitle,
             fill=CURVE, anchor="mm")
    return image.quantize(colors=64, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


if __name__ == "__main__":
    draw().save(OUTPUT, format="BMP")
    print(OUTPUT)
