#!/usr/bin/env python3
"""Draws the program's built-in pictures as 8-bit RGBA PNG files.

Usage: make_art.py LABEL_FONT OUT_DIR

Writes countdown0.png (GO), countdown1.png, countdown2.png, countdown3.png,
each 1024 x 1024, and icon256.png, the 256 x 256 window icon. The pictures
are layers of filled outlines (discs, rings, text from LABEL_FONT) painted
over a transparent background with hard edges; the icon is drawn at four
times its size and box-filtered down. The output depends only on the inputs.
"""

import math
import os
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

import png_out


class FlattenPen(BasePen):
    """Collects a glyph outline as closed polygons (lists of points)."""

    def __init__(self, glyphset, transform):
        super().__init__(glyphset)
        self.t = transform
        self.polys = []
        self.cur = None

    def _map(self, p):
        a, b, c, d, e, f = self.t
        return (a * p[0] + c * p[1] + e, b * p[0] + d * p[1] + f)

    def _moveTo(self, p):
        self.cur = [self._map(p)]
        self.polys.append(self.cur)

    def _lineTo(self, p):
        self.cur.append(self._map(p))

    def _curveToOne(self, p1, p2, p3):
        p0 = self._getCurrentPoint()
        for i in range(1, 9):
            t = i / 8
            mt = 1 - t
            x = mt ** 3 * p0[0] + 3 * t * mt * mt * p1[0] + 3 * t * t * mt * p2[0] + t ** 3 * p3[0]
            y = mt ** 3 * p0[1] + 3 * t * mt * mt * p1[1] + 3 * t * t * mt * p2[1] + t ** 3 * p3[1]
            self.cur.append(self._map((x, y)))

    def _qCurveToOne(self, p1, p2):
        p0 = self._getCurrentPoint()
        for i in range(1, 9):
            t = i / 8
            mt = 1 - t
            x = mt * mt * p0[0] + 2 * t * mt * p1[0] + t * t * p2[0]
            y = mt * mt * p0[1] + 2 * t * mt * p1[1] + t * t * p2[1]
            self.cur.append(self._map((x, y)))

    def _closePath(self):
        self.cur = None


class Canvas:
    def __init__(self, size):
        self.size = size
        self.rows = [bytearray(size * 4) for _ in range(size)]

    def fill(self, polys, rgba):
        """Paints the polygons (nonzero rule) in one colour over the canvas."""
        edges = []
        for poly in polys:
            for a, b in zip(poly, poly[1:] + poly[:1]):
                if a[1] != b[1]:
                    edges.append((a, b))
        colour = bytes(rgba)
        for r in range(self.size):
            y = r + 0.5
            xs = []
            for (xa, ya), (xb, yb) in edges:
                if (ya <= y) != (yb <= y):
                    xs.append((xa + (xb - xa) * (y - ya) / (yb - ya), 1 if yb > ya else -1))
            if not xs:
                continue
            xs.sort()
            wind = 0
            row = self.rows[r]
            for i, (x, w) in enumerate(xs[:-1]):
                wind += w
                if wind != 0:
                    x0 = max(math.ceil(x - 0.5), 0)
                    x1 = min(math.ceil(xs[i + 1][0] - 0.5), self.size)
                    if x1 > x0:
                        row[x0 * 4:x1 * 4] = colour * (x1 - x0)

    def downscale(self, k):
        n = self.size // k
        out = Canvas(n)
        for y in range(n):
            src = self.rows[y * k:(y + 1) * k]
            dst = out.rows[y]
            for x in range(n):
                for ch in range(4):
                    s = 0
                    for row in src:
                        s += sum(row[(x * k + i) * 4 + ch] for i in range(k))
                    dst[x * 4 + ch] = (s + k * k // 2) // (k * k)
        return out

    def png(self, path):
        png_out.write_png(path, self.size, self.size, 4, self.rows)


def circle(cx, cy, r, reverse=False, n=128):
    pts = [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]
    return list(reversed(pts)) if reverse else pts


def ring(cx, cy, r, w):
    return [circle(cx, cy, r), circle(cx, cy, r - w, reverse=True)]


def text(font, s, cx, cy, cap_px):
    """Polygons of s centred on (cx, cy), capitals cap_px tall (y down)."""
    gs = font.getGlyphSet()
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    names = [cmap[ord(c)] for c in s]
    cap = font["glyf"][cmap[ord("H")]]
    cap_h = cap.yMax
    k = cap_px / cap_h
    width = sum(hmtx[n][0] for n in names) * k
    x = cx - width / 2
    base = cy + cap_px / 2
    polys = []
    for n in names:
        pen = FlattenPen(gs, (k, 0, 0, -k, x, base))
        gs[n].draw(pen)
        polys.extend(pen.polys)
        x += hmtx[n][0] * k
    return polys


NAVY = (4, 7, 13, 235)
ORANGE = (255, 154, 60, 255)
ICE = (190, 230, 255, 255)
WHITE = (244, 251, 255, 255)
GREEN = (60, 220, 110, 255)


def countdown(font, label, accent):
    c = Canvas(1024)
    c.fill([circle(512, 512, 470)], NAVY)
    c.fill(ring(512, 512, 470, 36), accent)
    c.fill(ring(512, 512, 400, 10), ICE)
    c.fill(text(font, label, 512, 512, 420 if len(label) == 1 else 330), WHITE)
    return c


def icon(font):
    c = Canvas(1024)
    c.fill([circle(512, 512, 500)], NAVY)
    c.fill(ring(512, 512, 500, 56), ORANGE)
    c.fill(text(font, "K", 512, 512, 560), ICE)
    return c.downscale(4)


def main():
    font = TTFont(sys.argv[1])
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for i, (label, accent) in enumerate([("GO", GREEN), ("1", ORANGE), ("2", ORANGE), ("3", ORANGE)]):
        countdown(font, label, accent).png(os.path.join(out, "countdown%d.png" % i))
    icon(font).png(os.path.join(out, "icon256.png"))


if __name__ == "__main__":
    main()
