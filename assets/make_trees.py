#!/usr/bin/env python3
"""Writes the built-in vegetation library: one glTF 2.0 JSON file whose single
buffer is a base64 data URI holding low-poly meshes and the pictures they use.

Models (node names): Tree-01-1..4, Tree-02-1..4, Tree-03-1..4, Hedge-01,
Bush-01..05, Clover-01..05, Grass-01..03, Flowers-01..04. Every model stands
on y = 0 at its node's origin (the foot of the trunk); the node translations
only spread the models out for a viewer. Trunks are tapered six-sided
prisms with the bark picture (opaque); crowns, hedges, bushes and ground
plants are crossed cut-out cards (both faces) whose pictures are RGBA with
alpha 0 or 255 (blended materials).

Everything is drawn by code from a fixed seed: the same bytes every run.

usage: make_trees.py OUT.gltf
"""
import base64
import json
import math
import random
import struct
import sys

import png_out

SIDE = 512


def png(width, height, channels, pixels):
    """An 8-bit RGB (3) or RGBA (4) PNG of row-major pixels."""
    stride = width * channels
    return png_out.png_bytes(width, height, channels,
                             (pixels[y * stride:(y + 1) * stride] for y in range(height)))


class Canvas:
    def __init__(self):
        self.px = bytearray(SIDE * SIDE * 4)

    def dot(self, x, y, rgb):
        if 0 <= x < SIDE and 0 <= y < SIDE:
            i = (y * SIDE + x) * 4
            self.px[i:i + 4] = bytes((rgb[0], rgb[1], rgb[2], 255))

    def ellipse(self, cx, cy, rx, ry, rgb):
        for y in range(max(0, int(cy - ry)), min(SIDE, int(cy + ry) + 1)):
            t = 1 - ((y - cy) / ry) ** 2
            if t <= 0:
                continue
            half = rx * math.sqrt(t)
            x0, x1 = max(0, int(cx - half)), min(SIDE - 1, int(cx + half))
            row = bytes((rgb[0], rgb[1], rgb[2], 255)) * (x1 - x0 + 1)
            i = (y * SIDE + x0) * 4
            self.px[i:i + len(row)] = row

    def blade(self, x, y0, height, width, lean, rgb):
        """A tapering blade from (x, y0) upwards (smaller y) by height pixels."""
        for k in range(int(height)):
            t = k / height
            half = width * (1 - t) / 2
            cx = x + lean * t * t * height
            for xx in range(int(cx - half), int(cx + half) + 1):
                self.dot(xx, int(y0 - k), rgb)


def shade(base, rng, spread=18):
    d = rng.randint(-spread, spread)
    return tuple(max(0, min(255, c + d)) for c in base)


def leaves(seed, base, shape):
    """A crown of leaf ellipses: shape 'round', 'tall' or 'cone'."""
    rng = random.Random(seed)
    c = Canvas()
    for _ in range(900):
        if shape == "cone":
            y = rng.uniform(40, 500)
            half = (y - 20) / 480 * 210
            x = 256 + rng.uniform(-half, half)
        else:
            a, r = rng.uniform(0, 2 * math.pi), math.sqrt(rng.random())
            ry = 230 if shape == "tall" else 190
            rx = 150 if shape == "tall" else 220
            x, y = 256 + rx * r * math.cos(a), 250 + ry * r * math.sin(a)
        c.ellipse(x, y, rng.uniform(5, 13), rng.uniform(4, 9), shade(base, rng))
    return c


def hedge(seed, base):
    rng = random.Random(seed)
    c = Canvas()
    for _ in range(1400):
        x, y = rng.uniform(8, 504), rng.uniform(30, 508)
        c.ellipse(x, y, rng.uniform(5, 11), rng.uniform(4, 8), shade(base, rng))
    return c


def clover(seed, base):
    rng = random.Random(seed)
    c = Canvas()
    for _ in range(160):
        x, y = rng.uniform(30, 482), rng.uniform(30, 482)
        col = shade(base, rng, 12)
        for k in range(3):
            a = k * 2 * math.pi / 3 + rng.uniform(0, 0.5)
            c.ellipse(x + 9 * math.cos(a), y + 9 * math.sin(a), 9, 9, col)
    return c


def grass(seed, base):
    rng = random.Random(seed)
    c = Canvas()
    for _ in range(260):
        c.blade(rng.uniform(10, 502), 511, rng.uniform(200, 480), rng.uniform(6, 12), rng.uniform(-0.3, 0.3),
                shade(base, rng))
    return c


def flowers(seed, base, petals):
    rng = random.Random(seed)
    c = grass(seed + 1, base)
    for _ in range(70):
        x, y = rng.uniform(30, 482), rng.uniform(60, 330)
        col = shade(petals, rng, 10)
        for k in range(5):
            a = k * 2 * math.pi / 5
            c.ellipse(x + 8 * math.cos(a), y + 8 * math.sin(a), 7, 7, col)
        c.ellipse(x, y, 5, 5, (240, 210, 60))
    return c


def bark():
    rng = random.Random(7)
    w, h = 256, 512
    px = bytearray()
    for y in range(h):
        for x in range(w):
            stripe = (x * 7 + (y // 9) * 13) % 23 < 4
            v = 70 + rng.randint(0, 18) - (25 if stripe else 0)
            px += bytes((v + 20, v, max(0, v - 25)))
    return w, h, px


class Library:
    def __init__(self):
        self.blob = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "Kelvrun make_trees.py"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "textures": [],
                    "images": [], "samplers": [{"magFilter": 9729, "minFilter": 9987}], "accessors": [],
                    "bufferViews": [], "buffers": []}
        self.material_of = {}

    def view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        v = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            v["target"] = target
        self.blob += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, count, component=5126, target=34962, bounds=False):
        fmt = {5126: "f", 5123: "H"}[component]
        data = struct.pack("<%d%s" % (len(values), fmt), *values)
        a = {"bufferView": self.view(data, target), "componentType": component, "count": count, "type": kind}
        if bounds:
            n = len(values) // count
            a["min"] = [min(values[i::n]) for i in range(n)]
            a["max"] = [max(values[i::n]) for i in range(n)]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def picture(self, name, data):
        image = {"name": name, "bufferView": self.view(data), "mimeType": "image/png"}
        self.doc["images"].append(image)
        self.doc["textures"].append({"sampler": 0, "source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def material(self, name, texture, blend):
        m = {"name": name, "pbrMetallicRoughness": {"baseColorTexture": {"index": texture},
                                                    "baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0,
                                                    "roughnessFactor": 1}, "doubleSided": blend}
        if blend:
            m["alphaMode"] = "BLEND"
        self.doc["materials"].append(m)
        self.material_of[name] = len(self.doc["materials"]) - 1

    def node(self, name, parts):
        """parts: {material name: (positions, normals, uvs)}, one primitive each."""
        prims = []
        for mat, (pos, nor, uv) in parts.items():
            count = len(pos) // 3
            prims.append({"attributes": {"POSITION": self.accessor(pos, "VEC3", count, bounds=True),
                                         "NORMAL": self.accessor(nor, "VEC3", count),
                                         "TEXCOORD_0": self.accessor(uv, "VEC2", count)},
                          "indices": self.accessor(list(range(count)), "SCALAR", count, 5123, 34963),
                          "material": self.material_of[mat], "mode": 4})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        i = len(self.doc["nodes"])
        self.doc["nodes"].append({"name": name, "mesh": len(self.doc["meshes"]) - 1,
                                  "translation": [float(i % 6) * 6.0, 0.0, float(i // 6) * 6.0]})
        self.doc["scenes"][0]["nodes"].append(i)

    def text(self):
        self.doc["buffers"].append({"byteLength": len(self.blob), "uri": "data:application/octet-stream;base64,"
                                    + base64.b64encode(bytes(self.blob)).decode("ascii")})
        return json.dumps(self.doc, separators=(",", ":"), sort_keys=True)


class Mesh:
    def __init__(self):
        self.parts = {}

    def tri(self, mat, a, b, c, ua, ub, uc):
        pos, nor, uv = self.parts.setdefault(mat, ([], [], []))
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = math.sqrt(sum(x * x for x in n)) or 1
        n = [x / length for x in n]
        for p, t in ((a, ua), (b, ub), (c, uc)):
            pos += [round(x, 5) for x in p]
            nor += [round(x, 5) for x in n]
            uv += list(t)

    def card(self, mat, centre, half_width, bottom, top, angle, tilt=0.0):
        """A two-faced vertical card through centre (x, z), turned by angle."""
        cx, cz = centre
        dx, dz = math.cos(angle) * half_width, math.sin(angle) * half_width
        lean_x, lean_z = -math.sin(angle) * tilt, math.cos(angle) * tilt
        p0 = (cx - dx, bottom, cz - dz)
        p1 = (cx + dx, bottom, cz + dz)
        p2 = (cx + dx + lean_x, top, cz + dz + lean_z)
        p3 = (cx - dx + lean_x, top, cz - dz + lean_z)
        t0, t1, t2, t3 = (0, 1), (1, 1), (1, 0), (0, 0)
        self.tri(mat, p0, p1, p2, t0, t1, t2)
        self.tri(mat, p0, p2, p3, t0, t2, t3)
        self.tri(mat, p0, p2, p1, t0, t2, t1)
        self.tri(mat, p0, p3, p2, t0, t3, t2)

    def ground_card(self, mat, centre, half, y, angle):
        cx, cz = centre
        pts = []
        for k in range(4):
            a = angle + math.pi / 4 + k * math.pi / 2
            pts.append((cx + half * math.sqrt(2) * math.cos(a), y, cz + half * math.sqrt(2) * math.sin(a)))
        uv = [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.tri(mat, pts[0], pts[2], pts[1], uv[0], uv[2], uv[1])
        self.tri(mat, pts[0], pts[3], pts[2], uv[0], uv[3], uv[2])

    def trunk(self, mat, height, r0, r1, lean=(0.0, 0.0)):
        for k in range(6):
            a0, a1 = k / 6 * 2 * math.pi, (k + 1) / 6 * 2 * math.pi
            b0 = (r0 * math.cos(a0), 0.0, r0 * math.sin(a0))
            b1 = (r0 * math.cos(a1), 0.0, r0 * math.sin(a1))
            t0 = (lean[0] + r1 * math.cos(a0), height, lean[1] + r1 * math.sin(a0))
            t1 = (lean[0] + r1 * math.cos(a1), height, lean[1] + r1 * math.sin(a1))
            u0, u1 = k / 6, (k + 1) / 6
            self.tri(mat, b0, t1, b1, (u0, 1), (u1, 0), (u1, 1))
            self.tri(mat, b0, t0, t1, (u0, 1), (u0, 0), (u1, 0))


def tree(kind, variant):
    rng = random.Random(100 * kind + variant)
    m = Mesh()
    height = [0, 9.0, 11.0, 13.0][kind] * (0.75 + 0.12 * variant)
    crown_base = height * [0, 0.3, 0.35, 0.18][kind]
    width = height * [0, 0.7, 0.45, 0.42][kind]
    m.trunk("bark", crown_base + (height - crown_base) * 0.4, 0.12 + 0.02 * variant, 0.06)
    cards = 3 + variant % 2
    pictures = ["leaves%d%s" % (kind, s) for s in "ab"]
    for k in range(cards):
        angle = k * math.pi / cards + rng.uniform(0, 0.2)
        m.card(pictures[k % 2], (0.0, 0.0), width / 2, crown_base, height, angle)
    # A second, smaller tier of cards offset round the crown.
    for k in range(2):
        a = rng.uniform(0, 2 * math.pi)
        off = (width * 0.18 * math.cos(a), width * 0.18 * math.sin(a))
        m.card(pictures[(k + 1) % 2], off, width * 0.35, crown_base + (height - crown_base) * 0.2,
               height * 0.92, a + math.pi / 2)
    return m


def bush(variant):
    rng = random.Random(300 + variant)
    m = Mesh()
    h = 1.0 + 0.35 * variant
    pic = ["leaves1a", "shrub", "leaves2b", "shrub", "leaves3a"][variant - 1]
    if variant == 5:
        m.trunk("bark", h * 0.5, 0.06, 0.03)
    for k in range(3):
        m.card(pic, (rng.uniform(-0.1, 0.1), rng.uniform(-0.1, 0.1)), h * 0.6,
               0.0 if variant < 5 else h * 0.25, h, k * math.pi / 3 + rng.uniform(0, 0.3))
    return m


def hedge_mesh():
    m = Mesh()
    length, h, depth = 4.0, 1.6, 1.0
    for k, z in enumerate((-depth / 2, 0.0, depth / 2)):
        m.card("hedge%s" % "aba"[k], (0.0, z), length / 2, 0.0, h, 0.0)
    for k, x in enumerate((-1.5, -0.5, 0.5, 1.5)):
        m.card("hedge%s" % "ab"[k % 2], (x, 0.0), depth / 2 + 0.1, 0.0, h * 0.95, math.pi / 2)
    return m


def ground_plant(seed, pics, height, spread, cards, ground=None):
    rng = random.Random(seed)
    m = Mesh()
    if ground:
        m.ground_card(ground, (0.0, 0.0), spread, 0.0, rng.uniform(0, math.pi))
    for k in range(cards):
        off = (rng.uniform(-spread, spread) * 0.4, rng.uniform(-spread, spread) * 0.4)
        m.card(pics[k % len(pics)], off, spread * 0.6, 0.0, height, rng.uniform(0, math.pi), tilt=0.05)
    return m


def main():
    lib = Library()
    w, h, px = bark()
    lib.material("bark", lib.picture("bark", png(w, h, 3, px)), blend=False)
    greens = {1: ((70, 120, 40), (60, 105, 35)), 2: ((95, 130, 45), (80, 120, 50)), 3: ((40, 85, 45), (35, 75, 40))}
    shapes = {1: "round", 2: "tall", 3: "cone"}
    for kind in (1, 2, 3):
        for k, s in enumerate("ab"):
            c = leaves(10 * kind + k, greens[kind][k], shapes[kind])
            lib.material("leaves%d%s" % (kind, s), lib.picture("leaves%d%s" % (kind, s), png(SIDE, SIDE, 4, c.px)), True)
    for k, s in enumerate("ab"):
        c = hedge(40 + k, ((55, 100, 40), (65, 110, 45))[k])
        lib.material("hedge" + s, lib.picture("hedge" + s, png(SIDE, SIDE, 4, c.px)), True)
    c = hedge(50, (85, 110, 50))
    lib.material("shrub", lib.picture("shrub", png(SIDE, SIDE, 4, c.px)), True)
    for k, s in enumerate("ab"):
        c = clover(60 + k, ((60, 120, 50), (75, 135, 55))[k])
        lib.material("clover" + s, lib.picture("clover" + s, png(SIDE, SIDE, 4, c.px)), True)
    for k, s in enumerate("ab"):
        c = grass(70 + k, ((80, 130, 50), (100, 140, 60))[k])
        lib.material("grass" + s, lib.picture("grass" + s, png(SIDE, SIDE, 4, c.px)), True)
    for k, s in enumerate("ab"):
        c = flowers(80 + k, (80, 130, 50), ((230, 230, 240), (200, 80, 160))[k])
        lib.material("flowers" + s, lib.picture("flowers" + s, png(SIDE, SIDE, 4, c.px)), True)

    for kind in (1, 2, 3):
        for variant in (1, 2, 3, 4):
            lib.node("Tree-%02d-%d" % (kind, variant), tree(kind, variant).parts)
    lib.node("Hedge-01", hedge_mesh().parts)
    for variant in range(1, 6):
        lib.node("Bush-%02d" % variant, bush(variant).parts)
    for variant in range(1, 6):
        pic = "clover" + "ab"[variant % 2]
        lib.node("Clover-%02d" % variant,
                 ground_plant(500 + variant, [pic], 0.12 + 0.02 * variant, 0.3 + 0.1 * variant, 2, ground=pic).parts)
    for variant in range(1, 4):
        lib.node("Grass-%02d" % variant,
                 ground_plant(600 + variant, ["grassa", "grassb"], 0.35 + 0.12 * variant, 0.4, 3).parts)
    for variant in range(1, 5):
        pics = ["flowers" + "ab"[variant % 2]] + (["shrub"] if variant in (2, 4) else [])
        lib.node("Flowers-%02d" % variant, ground_plant(700 + variant, pics, 0.4 + 0.05 * variant, 0.5, 3).parts)
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write(lib.text())


if __name__ == "__main__":
    main()
