#!/usr/bin/env python3
"""Draws the water surface's two detail maps as 512 x 512 8-bit RGBA PNG files.

Usage: make_water.py OUT_DIR

Writes water_normal.png, a tiling tangent-space normal map of small ripples
(R, G, B = x, y, z as 128 + 127 v; A 255), and water_foam.png, tiling foam
(R the deep foam's blotches, G the shore foam's streaks; B 0, A 255). Both
tile seamlessly: every wave and noise lattice has a whole number of periods
across the picture. The output depends only on this script.
"""

import math
import os
import sys

import png_out

SIZE = 512


def write_png(path, rows):
    png_out.write_png(path, SIZE, SIZE, 4, rows)


class Lcg:
    """A small deterministic generator (the pictures must not depend on Python's)."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0


def byte(v):
    return max(0, min(255, int(round(v))))


def ripples():
    """Sixteen travelling-wave slopes with whole periods across the tile."""
    rnd = Lcg(7)
    waves = []
    for _ in range(16):
        kx = int(rnd.next() * 25) - 12
        ky = int(rnd.next() * 25) - 12
        if kx == 0 and ky == 0:
            kx = 3
        amp = 0.35 / math.hypot(kx, ky)
        waves.append((kx, ky, amp, rnd.next() * 2 * math.pi))
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx = dy = 0.0
            for kx, ky, amp, ph in waves:
                c = math.cos(2 * math.pi * (kx * x + ky * y) / SIZE + ph) * amp * 2 * math.pi
                dx += c * kx
                dy += c * ky
            dx *= 0.06
            dy *= 0.06
            inv = 1.0 / math.sqrt(dx * dx + dy * dy + 1)
            row += [byte(128 - 127 * dx * inv), byte(128 - 127 * dy * inv), byte(128 + 127 * inv), 255]
        rows.append(row)
    return rows


def lattice(n, seed):
    rnd = Lcg(seed)
    return [[rnd.next() for _ in range(n)] for _ in range(n)]


def value_noise(grid, n, x, y):
    """Smooth value noise over an n x n lattice that wraps at the tile's edge."""
    fx, fy = x * n / SIZE, y * n / SIZE
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    tx = tx * tx * (3 - 2 * tx)
    ty = ty * ty * (3 - 2 * ty)
    a = grid[iy % n][ix % n]
    b = grid[iy % n][(ix + 1) % n]
    c = grid[(iy + 1) % n][ix % n]
    d = grid[(iy + 1) % n][(ix + 1) % n]
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty


def foam():
    coarse, fine, streak = lattice(16, 11), lattice(64, 23), lattice(32, 37)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            n = 0.65 * value_noise(coarse, 16, x, y) + 0.35 * value_noise(fine, 64, x, y)
            deep = max(0.0, (n - 0.52) / 0.3)
            s = value_noise(streak, 32, x, y * 0.25 + 16 * math.sin(2 * math.pi * x / SIZE))
            shore = max(0.0, 1 - abs(s - 0.5) * 6) * (0.6 + 0.4 * value_noise(fine, 64, x, y))
            row += [byte(255 * min(deep, 1.0)), byte(255 * min(shore, 1.0)), 0, 255]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "water_normal.png"), ripples())
    write_png(os.path.join(out, "water_foam.png"), foam())


if __name__ == "__main__":
    main()
