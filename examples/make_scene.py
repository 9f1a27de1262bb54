#!/usr/bin/env python3
"""Draws scene.png, the example layer: three emitters and a wall with a gap on a transparent layer.

Straight 8-bit RGBA, written with the standard library only. Run it again to redraw the picture.
"""
import math
import os
import struct
import zlib

SIZE = 256

# (centre x, centre y, radius, RGBA)
EMITTERS = [
    (56, 64, 14, (255, 170, 60, 255)),
    (200, 56, 10, (80, 200, 255, 255)),
    (150, 205, 12, (255, 70, 170, 255)),
]
# (left, top, right, bottom, RGBA): a wall across the middle with a gap, and a pillar.
WALLS = [
    (20, 120, 110, 132, (60, 60, 70, 255)),
    (140, 120, 236, 132, (60, 60, 70, 255)),
    (84, 170, 96, 236, (60, 60, 70, 255)),
]


def pixel(x, y):
    for left, top, right, bottom, colour in WALLS:
        if left <= x < right and top <= y < bottom:
            return colour
    for cx, cy, radius, colour in EMITTERS:
        distance = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if distance < radius:
            # A soft rim of partial alpha, as painted layers have.
            alpha = min(1.0, radius - distance)
            return colour[:3] + (round(colour[3] * alpha),)
    return (0, 0, 0, 0)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(size):
    rows = b"".join(b"\0" + bytes(c for x in range(size) for c in pixel(x, y)) for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scene.png")
    with open(path, "wb") as file:
        file.write(png(SIZE))
    print(path)
