#!/usr/bin/env python3
"""Builds the controller-prompt font of the Glyphs slot.

Usage: make_glyphs_font.py LABEL_FONT OUT.ttf

Every codepoint of the slot's character set gets a small picture drawn as
TrueType outlines: keycaps, pad buttons, sticks, triggers, mouse and device
pictures. Labels inside the pictures are taken from LABEL_FONT (a TrueType
font with quadratic outlines, DejaVu Sans Bold here) and scaled to fit.

Metrics: 1000 units per em, ascender 930, descender -270, and an OS/2 table of
version 1, which declares neither a capital height nor an x-height.
Outer contours run clockwise and holes counter-clockwise (TrueType's
convention), so a label drawn inside a ring's hole stays filled under the
nonzero rule.
"""

import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UPM = 1000
ASCENT = 930
DESCENT = -270
ADVANCE = 1000
# The picture box every glyph is drawn in (font units, y up).
BOX = (60, -110, 940, 770)


def ranges(*spec):
    out = []
    for item in spec:
        if isinstance(item, tuple):
            out.extend(range(item[0], item[1] + 1))
        else:
            out.append(item)
    return out


CODEPOINTS = ranges(
    (0x23F4, 0x23F7), (0x2427, 0x243A), (0x244B, 0x2450), (0x2460, 0x246B),
    (0x2474, 0x2484), 0x248F, 0xFF07, (0xFF0C, 0xFF19), 0xFF1B, 0xFF1D,
    (0xFF21, 0xFF3D), 0xFF40, (0x27F5, 0x27F9), 0x27FD, 0x27FE, (0x2196, 0x2199),
    (0x219E, 0x21A1), (0x21B0, 0x21B3), (0x21BA, 0x21BC), 0x21BE, 0x21C0, 0x21C2,
    0x21F1, (0x21D0, 0x21D3), (0x21E0, 0x21E3), 0x21E6, 0x21E8, 0x21EF, 0x21F0,
    (0x21F9, 0x21FB), (0x227A, 0x227D), 0x243F, 0x2441, 0x2442)
assert len(CODEPOINTS) == 155

# Named keys of the keyboard block, in codepoint order from U+2427.
KEY_NAMES = ["Ctrl", "Alt", "Shift", "Win", "Tab", "Caps", "Bksp", "Enter",
             "Esc", "PrtSc", "ScrLk", "Pause", "NumLk", "Ins", "Home", "PgUp",
             "Del", "End", "PgDn", "Space"]
# The left and right modifier keys from U+244B.
SIDE_KEYS = ["L Alt", "R Alt", "L Ctrl", "R Ctrl", "L Shift", "R Shift"]
# The numeric keypad from U+2474: 1 to 9, 0, then the point and the operators.
NUMPAD_KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "Enter",
               "-", "+", "/", "*", "="]
# Pad buttons by codepoint: face buttons, shoulders, stick clicks, small
# buttons; (picture, label).
PAD_BUTTONS = {
    0x21D0: ("face", "X"), 0x21D1: ("face", "Y"), 0x21D2: ("face", "B"), 0x21D3: ("face", "A"),
    0x21E0: ("face", "\u25A1"), 0x21E1: ("face", "\u25B3"), 0x21E2: ("face", "\u25CB"),
    0x21E3: ("face", "\u2715"),
    0x2198: ("bumper", "LB"), 0x2199: ("bumper", "RB"), 0x2196: ("trigger", "LT"),
    0x2197: ("trigger", "RT"),
    0x21B0: ("bumper", "L1"), 0x21B1: ("bumper", "R1"), 0x21B2: ("trigger", "L2"),
    0x21B3: ("trigger", "R2"),
    0x21BA: ("face", "LS"), 0x21BB: ("face", "RS"), 0x21EF: ("face", "L3"), 0x21F0: ("face", "R3"),
    0x21FA: ("small", "View"), 0x21FB: ("small", "Menu"), 0x21E6: ("small", "Share"),
    0x21E8: ("small", "Options"), 0x21F9: ("face", "\u2022"),
}
# D-pads: the Xbox family's from U+227A and the PlayStation family's from
# U+219E, each left, up, right, down.
DPAD_DIRECTIONS = ["left", "up", "right", "down"]
# The keyboard's arrow keys from U+23F4: left, right, up, down.
ARROW_KEYS = [math.pi, 0.0, math.pi / 2, -math.pi / 2]
# Sticks pushed one way; U+21F1 is an axis without a direction.
STICK_ANGLES = {0x21BC: math.pi, 0x21C0: 0.0, 0x21BE: math.pi / 2, 0x21C2: -math.pi / 2, 0x21F1: None}
# The mouse: its buttons, then its movement (U+27FE: any other direction).
MOUSE_PARTS = {0x27F5: ("left", None), 0x27F6: ("right", None), 0x27F7: ("middle", None),
               0x27F8: ("move", math.pi), 0x27F9: ("move", math.pi / 2), 0x27FD: ("move", 0.0),
               0x27FE: ("move", -math.pi / 2)}


class Drawer:
    """Draws contours into a TrueType glyph pen."""

    def __init__(self, label_font):
        self.pen = TTGlyphPen(None)
        self.label = label_font
        self.glyphs = label_font.getGlyphSet()
        self.cmap = label_font.getBestCmap()

    def polygon(self, pts, hole=False):
        # Clockwise in a y-up frame for outer contours.
        area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(pts, pts[1:] + pts[:1]))
        clockwise = area < 0
        if clockwise == hole:
            pts = list(reversed(pts))
        self.pen.moveTo(pts[0])
        for p in pts[1:]:
            self.pen.lineTo(p)
        self.pen.closePath()

    def rounded_rect(self, x0, y0, x1, y1, r, hole=False):
        pts = []
        corners = [(x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180), (x1 - r, y0 + r, 270)]
        for cx, cy, a0 in corners:
            for i in range(7):
                a = math.radians(a0 + 15 * i)
                pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
        self.polygon(pts, hole)

    def circle(self, cx, cy, r, hole=False, n=32):
        self.polygon([(round(cx + r * math.cos(2 * math.pi * i / n)),
                       round(cy + r * math.sin(2 * math.pi * i / n))) for i in range(n)], hole)

    def ring_rect(self, x0, y0, x1, y1, r, w):
        self.rounded_rect(x0, y0, x1, y1, r)
        self.rounded_rect(x0 + w, y0 + w, x1 - w, y1 - w, max(r - w, 10), hole=True)

    def ring(self, cx, cy, r, w):
        self.circle(cx, cy, r)
        self.circle(cx, cy, r - w, hole=True)

    def text(self, s, cx, cy, max_w, max_h):
        """Draws s from the label font centred on (cx, cy) within max_w x max_h."""
        names = [self.label.getBestCmap().get(ord(c)) for c in s]
        names = [n if n else self.cmap.get(ord("?")) for n in names]
        hmtx = self.label["hmtx"]
        width = sum(hmtx[n][0] for n in names)
        cap = 1493  # the label font's capital height in its own units
        upm = self.label["head"].unitsPerEm
        scale = min(max_w / max(width, 1), max_h / cap, 0.55 * UPM / upm * 1.4)
        x = cx - width * scale / 2
        y = cy - cap * scale / 2
        for n in names:
            self.glyphs[n].draw(TransformPen(self.pen, (scale, 0, 0, scale, x, y)))
            x += hmtx[n][0] * scale

    def arrow(self, cx, cy, size, angle):
        """A solid arrow pointing at angle (radians, 0 = right)."""
        pts = [(-0.5, -0.16), (0.1, -0.16), (0.1, -0.4), (0.5, 0), (0.1, 0.4), (0.1, 0.16), (-0.5, 0.16)]
        c, s = math.cos(angle), math.sin(angle)
        self.polygon([(round(cx + size * (x * c - y * s)), round(cy + size * (x * s + y * c))) for x, y in pts])

    def glyph(self):
        return self.pen.glyph()


def keycap(d, label):
    x0, y0, x1, y1 = BOX
    d.ring_rect(x0, y0, x1, y1, 150, 70)
    d.rounded_rect(x0 + 100, y0 + 40, x1 - 100, y0 + 110, 30)  # the key's front lip
    d.text(label, (x0 + x1) / 2, (y0 + y1) / 2 + 40, 620, 420)


def arrow_key(d, angle):
    x0, y0, x1, y1 = BOX
    d.ring_rect(x0, y0, x1, y1, 150, 70)
    d.rounded_rect(x0 + 100, y0 + 40, x1 - 100, y0 + 110, 30)  # the key's front lip
    d.arrow((x0 + x1) / 2, (y0 + y1) / 2 + 40, 420, angle)


def bumper(d, label):
    # A shoulder button: a wide rounded bar seen from the front.
    x0, _, x1, _ = BOX
    d.ring_rect(x0, 60, x1, 600, 200, 70)
    d.text(label, 500, 330, 560, 300)


def small_button(d, label):
    # A small pill-shaped pad button (view, menu, share, options).
    x0, _, x1, _ = BOX
    d.ring_rect(x0, 130, x1, 530, 200, 60)
    d.text(label, 500, 330, 640, 220)


def pad_button(d, label):
    cx, cy = 500, 330
    d.ring(cx, cy, 440, 70)
    d.text(label, cx, cy, 520, 380)


def stick(d, angle):
    cx, cy = 500, 330
    d.ring(cx, cy, 440, 60)
    d.circle(cx, cy, 150)
    if angle is not None:
        d.arrow(cx + 250 * math.cos(angle), cy + 250 * math.sin(angle), 200, angle)


def trigger(d, label):
    x0, y0, x1, y1 = BOX
    # A trigger: a tall shape with a rounded top, drawn as a ring.
    pts = [(x0 + 80, y0), (x1 - 80, y0), (x1 - 80, y1 - 250)]
    for i in range(13):
        a = math.radians(15 * i)
        pts.append((round(500 + 360 * math.cos(a)), round(y1 - 250 + 250 * math.sin(a))))
    pts.append((x0 + 80, y1 - 250))
    d.polygon(pts)
    inner = [(x0 + 150, y0 + 70), (x1 - 150, y0 + 70), (x1 - 150, y1 - 260)]
    for i in range(13):
        a = math.radians(15 * i)
        inner.append((round(500 + 290 * math.cos(a)), round(y1 - 260 + 190 * math.sin(a))))
    inner.append((x0 + 150, y1 - 260))
    d.polygon(inner, hole=True)
    d.text(label, 500, 280, 460, 330)


def mouse(d, part, angle=None):
    # Body: a rounded rectangle ring; the lit part is filled.
    d.ring_rect(220, -110, 780, 770, 260, 60)
    d.rounded_rect(490, 430, 510, 710, 5)  # the split between the buttons
    if part == "left":
        d.rounded_rect(300, 430, 470, 690, 60)
    elif part == "right":
        d.rounded_rect(530, 430, 700, 690, 60)
    elif part == "middle":
        d.rounded_rect(460, 470, 540, 650, 35)
    else:  # movement, an arrow on the body
        d.arrow(500, 180, 260, angle)


def device(d, kind):
    x0, y0, x1, y1 = BOX
    if kind == "keyboard":
        d.ring_rect(x0, y0 + 180, x1, y1 - 180, 80, 50)
        for row in range(3):
            for col in range(7):
                x = x0 + 90 + col * 110
                y = y1 - 300 - row * 110
                d.rounded_rect(x, y, x + 80, y + 80, 15)
    else:  # gamepad
        d.ring_rect(x0, y0 + 150, x1, y1 - 150, 250, 60)
        d.rounded_rect(200, 280, 360, 340, 10)
        d.rounded_rect(250, 230, 310, 390, 10)
        d.circle(700, 360, 45)
        d.circle(780, 280, 45)


def dpad(d, direction):
    cx, cy = 500, 330
    arm = 130
    d.polygon([(cx - arm, cy + 420), (cx + arm, cy + 420), (cx + arm, cy + arm), (cx + 420, cy + arm),
               (cx + 420, cy - arm), (cx + arm, cy - arm), (cx + arm, cy - 420), (cx - arm, cy - 420),
               (cx - arm, cy - arm), (cx - 420, cy - arm), (cx - 420, cy + arm), (cx - arm, cy + arm)])
    # A hole cut in the lit arm.
    if direction is not None:
        dx, dy = {"left": (-1, 0), "up": (0, 1), "right": (1, 0), "down": (0, -1)}[direction]
        hx, hy = cx + dx * 280, cy + dy * 280
        d.rounded_rect(hx - 60, hy - 60, hx + 60, hy + 60, 20, hole=True)


def draw(d, cp):
    if 0x23F4 <= cp <= 0x23F7:
        arrow_key(d, ARROW_KEYS[cp - 0x23F4])
    elif 0x2427 <= cp <= 0x243A:
        keycap(d, KEY_NAMES[cp - 0x2427])
    elif 0x244B <= cp <= 0x2450:
        keycap(d, SIDE_KEYS[cp - 0x244B])
    elif 0x2460 <= cp <= 0x246B:
        keycap(d, "F%d" % (cp - 0x2460 + 1))
    elif 0x2474 <= cp <= 0x2484:
        keycap(d, NUMPAD_KEYS[cp - 0x2474])
    elif cp in (0x248F, 0x2441, 0x2442):
        device(d, "keyboard")
    elif cp == 0x243F:
        device(d, "gamepad")
    elif 0xFF01 <= cp <= 0xFF5E:
        keycap(d, chr(cp - 0xFF01 + 0x21))
    elif cp in MOUSE_PARTS:
        mouse(d, *MOUSE_PARTS[cp])
    elif cp in STICK_ANGLES:
        stick(d, STICK_ANGLES[cp])
    elif 0x227A <= cp <= 0x227D:
        dpad(d, DPAD_DIRECTIONS[cp - 0x227A])
    elif 0x219E <= cp <= 0x21A1:
        dpad(d, DPAD_DIRECTIONS[cp - 0x219E])
    elif cp in PAD_BUTTONS:
        kind, label = PAD_BUTTONS[cp]
        {"face": pad_button, "bumper": bumper, "trigger": trigger, "small": small_button}[kind](d, label)
    else:
        raise SystemExit("no picture for U+%04X" % cp)


def main():
    label_font = TTFont(sys.argv[1])
    order = [".notdef", "space"]
    cmap = {0x20: "space"}
    glyphs = {}
    nd = Drawer(label_font)
    nd.ring_rect(100, 0, 900, 700, 50, 60)
    glyphs[".notdef"] = nd.glyph()
    glyphs["space"] = TTGlyphPen(None).glyph()
    for cp in CODEPOINTS:
        name = "uni%04X" % cp
        d = Drawer(label_font)
        draw(d, cp)
        glyphs[name] = d.glyph()
        order.append(name)
        cmap[cp] = name
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        g = glyphs[name]
        g.recalcBounds(fb.font["glyf"])
        metrics[name] = (ADVANCE if name != "space" else 400, getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "Kelvrun Prompts", "styleName": "Regular"})
    fb.setupOS2(version=1, sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save(sys.argv[2])


if __name__ == "__main__":
    main()
