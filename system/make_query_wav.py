#!/usr/bin/python3
"""Writes query.wav beside this script: the short sound played before the
questions and refusals of the analyses. Two rising tones of 70 ms each, 22050
samples a second, 16-bit mono, faded in and out so that they do not click.
Run: /usr/bin/python3 system/make_query_wav.py
"""
import math
import os
import struct
import wave

RATE = 22050
TONES = (880.0, 1174.66)  # A5, then D6
TONE_SECONDS = 0.07
FADE_SECONDS = 0.01
LOUDNESS = 0.4


def tone(frequency):
    count = int(RATE * TONE_SECONDS)
    fade = int(RATE * FADE_SECONDS)
    samples = []
    for n in range(count):
        envelope = min(1.0, n / fade, (count - 1 - n) / fade)
        value = LOUDNESS * envelope * math.sin(2.0 * math.pi * frequency * n / RATE)
        samples.append(int(round(value * 32767)))
    return samples


def main():
    samples = [s for frequency in TONES for s in tone(frequency)]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "query.wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
