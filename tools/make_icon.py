#!/usr/bin/env python3
"""Draws Kestrova's icon (a camera lens in a teal tile with a small signal
arc) at 32x32 and 16x16 and writes app/res/Kestrova.ico. Run again after changing
the drawing; the .ico is kept in the repository."""
import math
import struct
import sys


def pixel(size, x, y):
    # Coordinates in the unit square, centre at (0.5, 0.5).
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    # Rounded tile.
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if math.hypot(dx, dy) > r:
        return (0, 0, 0, 0)
    colour = (0x1F, 0x7A, 0x8C, 255)  # teal tile
    d = math.hypot(u - 0.5, v - 0.55)
    if d < 0.34:
        colour = (0xF2, 0xF2, 0xF2, 255)  # lens rim
    if d < 0.27:
        colour = (0x22, 0x2B, 0x35, 255)  # lens body
    if d < 0.14:
        colour = (0x3D, 0x8E, 0xE0, 255)  # glass
    if math.hypot(u - 0.45, v - 0.5) < 0.05:
        colour = (0xFF, 0xFF, 0xFF, 255)  # glint
    # Signal arc at the top right: the camera answers on the wire.
    a = math.hypot(u - 0.78, v - 0.2)
    if 0.09 < a < 0.14 and u > 0.78 and v < 0.2:
        colour = (0xF5, 0xB7, 0x2E, 255)
    return colour


def bitmap(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\x00" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    images = [bitmap(32), bitmap(16)]
    sizes = [32, 16]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app/res/Kestrova.ico")
