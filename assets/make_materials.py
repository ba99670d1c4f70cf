#!/usr/bin/env python3
"""Draws the built-in material pairs as 256 x 256 8-bit RGBA PNG files.

Usage: make_materials.py OUT_DIR

Writes tyre.png and tyre_nr.png (rubber with a tread of grooves across the
picture), carbon.png and carbon_nr.png (a 2 x 2 twill weave). The *_nr
picture holds the tangent-space normal in R, G, B (128, 128, 255 flat) and
the roughness in A. The output depends only on this script.
"""

import math
import os
import sys

import png_out

SIZE = 256


def write_png(path, rows):
    png_out.write_png(path, SIZE, SIZE, 4, rows)


def normal_byte(v):
    return max(0, min(255, int(round(128 + 127 * v))))


def tyre():
    """Dark rubber; 16 grooves along v with sloped walls. The colour averages
    37.6 / 255 in every channel (the wheel builder's TYRE_TEX_MEAN), so a tread
    tinted by the tyre colour over that mean averages the tyre colour."""
    colour, nr = [], []
    for y in range(SIZE):
        crow, nrow = [], []
        t = (y % 16) / 16.0
        groove = 0.35 < t < 0.65
        slope = 0.0
        if 0.25 < t <= 0.35:
            slope = -0.6
        elif 0.65 <= t < 0.75:
            slope = 0.6
        for x in range(SIZE):
            grain = ((x * 7 + y * 13) % 5) - 2
            g = (26 if groove else 43) + grain
            crow += [g, g, g, 255]
            nz = math.sqrt(max(0.0, 1 - slope * slope))
            nrow += [128, normal_byte(slope), normal_byte(nz), 235 if groove else 200]
        colour.append(crow)
        nr.append(nrow)
    return colour, nr


def carbon():
    """A 2 x 2 twill of 16-pixel tows, each tow shaded along its length."""
    colour, nr = [], []
    for y in range(SIZE):
        crow, nrow = [], []
        for x in range(SIZE):
            cx, cy = x // 16, y // 16
            along_x = ((cx + cy) // 2) % 2 == 0
            u = ((x if along_x else y) % 16) / 16.0
            bulge = math.sin(u * math.pi)
            shade = int(28 + 34 * bulge)
            crow += [shade, shade, shade + 4, 255]
            tilt = math.cos(u * math.pi) * 0.45
            nx, ny = (tilt, 0.0) if along_x else (0.0, tilt)
            nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
            nrow += [normal_byte(nx), normal_byte(ny), normal_byte(nz), 70]
        colour.append(crow)
        nr.append(nrow)
    return colour, nr


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("tyre", tyre), ("carbon", carbon)):
        c, n = make()
        write_png(os.path.join(out, name + ".png"), c)
        write_png(os.path.join(out, name + "_nr.png"), n)


if __name__ == "__main__":
    main()
