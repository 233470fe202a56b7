#!/usr/bin/env python3
"""Draws Gem Rain's pictures into art/ (standard library only):

  art/sprites/gem0000.png ... gem0033.png  the item atlas: five gems of six frames
                                           each (a glint crossing the stone), then
                                           four frames of a bomb with a burning fuse
  art/sprites/ufo0000.png ... ufo0007.png  the player's saucer: its rim lights run
                                           round and its pilot blinks
  art/ui/heart.png, art/ui/star.png        icons drawn inline in text

The build packs each numbered run into one bitmap sequence (".bms") with
mirvo-atlas. Run it again after changing a shape: python3 make_art.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # per pixel and axis: 16 samples smooth the edges


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) floats 0..1, alpha not premultiplied."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            for c in (r, g, b, a):
                raw.append(max(0, min(255, int(c * 255.0 + 0.5))))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


class Canvas:
    """Straight-alpha RGBA pixels; shapes are painted over with coverage from
    SAMPLES x SAMPLES points a pixel."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def blend(self, x, y, colour, coverage, additive=False):
        r, g, b, a = colour
        a *= coverage
        if a <= 0.0:
            return
        dr, dg, db, da = self.pixels[y][x]
        if additive:
            # light added onto what is there, as a glow over the shape
            out_a = min(1.0, da + a)
            if out_a <= 0.0:
                return
            self.pixels[y][x] = (min(1.0, (dr * da + r * a) / out_a), min(1.0, (dg * da + g * a) / out_a),
                                 min(1.0, (db * da + b * a) / out_a), out_a)
            return
        out_a = a + da * (1.0 - a)
        self.pixels[y][x] = ((r * a + dr * da * (1.0 - a)) / out_a, (g * a + dg * da * (1.0 - a)) / out_a,
                             (b * a + db * da * (1.0 - a)) / out_a, out_a)

    def paint(self, inside, colour_at, box=None, additive=False):
        """inside(x, y) -> bool for a point; colour_at(x, y) -> (r, g, b, a) at the
        pixel's centre. box: (x0, y0, x1, y1) limits the pixels looked at."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        step = 1.0 / SAMPLES
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    self.blend(x, y, colour_at(x + 0.5, y + 0.5), hits / (SAMPLES * SAMPLES), additive)

    def polygon(self, points, colour, additive=False):
        colour_at = colour if callable(colour) else (lambda x, y: colour)
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.paint(lambda x, y: point_in_polygon(x, y, points), colour_at,
                   (min(xs), min(ys), max(xs), max(ys)), additive)

    def ellipse(self, cx, cy, rx, ry, colour, additive=False):
        colour_at = colour if callable(colour) else (lambda x, y: colour)
        self.paint(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, colour_at,
                   (cx - rx, cy - ry, cx + rx, cy + ry), additive)

    def glow(self, cx, cy, radius, colour, strength=1.0):
        """A soft light fading out to nothing at `radius`."""
        r, g, b = colour

        def at(x, y):
            d = math.hypot(x - cx, y - cy) / radius
            return (r, g, b, strength * max(0.0, 1.0 - d) ** 2)

        self.paint(lambda x, y: math.hypot(x - cx, y - cy) <= radius, at,
                   (cx - radius, cy - radius, cx + radius, cy + radius), additive=True)

    def save(self, path):
        write_png(path, self.width, self.height, self.pixels)


def point_in_polygon(x, y, points):
    inside = False
    n = len(points)
    j = n - 1
    for i in range(n):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def shade(colour, amount):
    """amount > 0 towards white, < 0 towards black."""
    if amount >= 0:
        return mix(colour, (1.0, 1.0, 1.0), amount)
    return mix(colour, (0.0, 0.0, 0.0), -amount)


def regular(cx, cy, radius, count, turn=0.0, squash=1.0):
    return [(cx + radius * math.cos(turn + 2 * math.pi * i / count),
             cy + radius * squash * math.sin(turn + 2 * math.pi * i / count)) for i in range(count)]


# --- gems --------------------------------------------------------------------------

GEM_SIZE = 44
GEM_FRAMES = 6
LIGHT = (-0.55, -0.8)  # light from the upper left

# name, base colour, outline builder
GEMS = [
    ("ruby", (0.92, 0.12, 0.22), lambda c: regular(c, c, 18, 6, math.pi / 6)),
    ("emerald", (0.10, 0.80, 0.38), lambda c: [(c - 10, c - 18), (c + 10, c - 18), (c + 16, c - 11),
                                                (c + 16, c + 11), (c + 10, c + 18), (c - 10, c + 18),
                                                (c - 16, c + 11), (c - 16, c - 11)]),
    ("sapphire", (0.15, 0.42, 1.00), lambda c: regular(c, c, 19, 12, 0.0)),
    ("topaz", (1.00, 0.70, 0.10), lambda c: [(c, c - 20), (c + 17, c), (c, c + 20), (c - 17, c)]),
    ("amethyst", (0.70, 0.30, 0.95), lambda c: [(c - 17, c - 9), (c - 9, c - 17), (c + 9, c - 17),
                                                 (c + 17, c - 9), (c, c + 19)]),
]


def draw_gem(base, outline, frame):
    canvas = Canvas(GEM_SIZE, GEM_SIZE)
    c = GEM_SIZE / 2.0
    outer = outline(c)
    table = [(c + (x - c) * 0.5, c + (y - c) * 0.5 - 1.0) for x, y in outer]
    # a dark rim, one pixel wider than the stone, keeps it readable on any sky
    rim = [(c + (x - c) * 1.08, c + (y - c) * 1.08) for x, y in outer]
    canvas.polygon(rim, shade(base, -0.65) + (1.0,))
    # crown facets: each lit by how much it faces the light
    n = len(outer)
    for i in range(n):
        a, b = outer[i], outer[(i + 1) % n]
        ta, tb = table[i], table[(i + 1) % n]
        mx, my = (a[0] + b[0]) / 2 - c, (a[1] + b[1]) / 2 - c
        length = math.hypot(mx, my) or 1.0
        facing = (mx * LIGHT[0] + my * LIGHT[1]) / length
        canvas.polygon([a, b, tb, ta], shade(base, 0.35 * facing - 0.12 if facing > 0 else 0.5 * facing - 0.1) + (1.0,))
    # the table: a soft gradient, lighter at the top
    canvas.polygon(table, lambda x, y: shade(base, 0.45 - 0.5 * (y - c + 10) / 20.0) + (1.0,))
    # a fixed small highlight
    canvas.ellipse(c - 6, c - 7, 3.2, 2.0, (1.0, 1.0, 1.0, 0.85))
    # the glint: a four-pointed star crossing the stone over the frames
    if 0 < frame < GEM_FRAMES:
        t = frame / (GEM_FRAMES - 1.0)
        gx, gy = c - 10 + 20 * t, c - 8 + 14 * t
        size = 4.0 + 6.0 * math.sin(math.pi * t)
        canvas.glow(gx, gy, size * 1.3, (1.0, 1.0, 1.0), 0.9)
        arms = [(gx, gy - size), (gx + size * 0.22, gy - size * 0.22), (gx + size, gy),
                (gx + size * 0.22, gy + size * 0.22), (gx, gy + size), (gx - size * 0.22, gy + size * 0.22),
                (gx - size, gy), (gx - size * 0.22, gy - size * 0.22)]
        canvas.polygon(arms, (1.0, 1.0, 1.0, 0.95), additive=True)
    return canvas


BOMB_FRAMES = 4


def draw_bomb(frame):
    canvas = Canvas(GEM_SIZE, GEM_SIZE)
    cx, cy, r = 22.0, 27.0, 14.0
    # spikes round the shell
    for i in range(8):
        a = 2 * math.pi * i / 8 + math.pi / 8
        tip = (cx + (r + 6) * math.cos(a), cy + (r + 6) * math.sin(a))
        left = (cx + r * 0.8 * math.cos(a - 0.28), cy + r * 0.8 * math.sin(a - 0.28))
        right = (cx + r * 0.8 * math.cos(a + 0.28), cy + r * 0.8 * math.sin(a + 0.28))
        canvas.polygon([left, tip, right], (0.62, 0.60, 0.72, 1.0))
    canvas.ellipse(cx, cy, r + 1, r + 1, (0.05, 0.04, 0.08, 1.0))

    def shell(x, y):
        d = math.hypot(x - (cx - 5), y - (cy - 6)) / (r * 1.6)
        return mix((0.45, 0.42, 0.55), (0.10, 0.08, 0.16), min(1.0, d)) + (1.0,)

    canvas.ellipse(cx, cy, r, r, shell)
    # a red warning band that pulses
    pulse = 0.55 + 0.45 * math.cos(2 * math.pi * frame / BOMB_FRAMES)
    canvas.polygon([(cx - r + 1, cy + 1), (cx + r - 1, cy + 1), (cx + r - 2, cy + 5), (cx - r + 2, cy + 5)],
                   (0.9 * pulse + 0.1, 0.1, 0.12, 1.0))
    canvas.ellipse(cx - 5, cy - 6, 4, 2.6, (1.0, 1.0, 1.0, 0.6))
    # the fuse and its spark
    canvas.polygon([(cx + 1, cy - r + 1), (cx + 4, cy - r + 1), (cx + 8, cy - r - 6), (cx + 5, cy - r - 7)],
                   (0.75, 0.6, 0.35, 1.0))
    sx, sy = cx + 7, cy - r - 8
    flicker = [1.0, 0.7, 0.9, 0.6][frame]
    canvas.glow(sx, sy, 10.0 * flicker, (1.0, 0.6, 0.1), 1.0)
    canvas.glow(sx, sy, 4.5, (1.0, 1.0, 0.8), 1.0)
    return canvas


# --- the saucer ----------------------------------------------------------------------

UFO_W, UFO_H = 112, 72
UFO_FRAMES = 8


def draw_ufo(frame):
    canvas = Canvas(UFO_W, UFO_H)
    cx = UFO_W / 2.0
    # the glass dome with its pilot
    dome_y, dome_r = 30.0, 22.0
    canvas.ellipse(cx, dome_y, dome_r, dome_r, (0.55, 0.85, 1.0, 0.35))
    canvas.ellipse(cx, dome_y + 2, 11, 10, (0.45, 0.90, 0.40, 1.0))  # head
    canvas.ellipse(cx - 7, dome_y - 9, 2.2, 4.0, (0.45, 0.90, 0.40, 1.0))  # antennae knobs
    canvas.ellipse(cx + 7, dome_y - 9, 2.2, 4.0, (0.45, 0.90, 0.40, 1.0))
    blink = frame == 5
    for side in (-1, 1):
        if blink:
            canvas.polygon([(cx + side * 4.5 - 3, dome_y + 1), (cx + side * 4.5 + 3, dome_y + 1),
                            (cx + side * 4.5 + 3, dome_y + 2.2), (cx + side * 4.5 - 3, dome_y + 2.2)],
                           (0.08, 0.15, 0.08, 1.0))
        else:
            canvas.ellipse(cx + side * 4.5, dome_y + 1, 3.0, 3.6, (1.0, 1.0, 1.0, 1.0))
            canvas.ellipse(cx + side * 4.5 + 0.6, dome_y + 1.6, 1.5, 1.9, (0.05, 0.05, 0.1, 1.0))
    canvas.ellipse(cx, dome_y + 7, 3.5, 1.2, (0.1, 0.3, 0.1, 0.9))  # smile
    canvas.ellipse(cx - 8, dome_y - 9, 6, 4, (1.0, 1.0, 1.0, 0.45))  # the glass's shine

    # the saucer: a dark edge, a silver body lit from above, a band of lights
    body_y = 46.0
    canvas.ellipse(cx, body_y, 54, 15, (0.12, 0.12, 0.20, 1.0))

    def metal(x, y):
        t = (y - (body_y - 14)) / 28.0
        return mix((0.92, 0.94, 1.0), (0.36, 0.38, 0.52), max(0.0, min(1.0, t))) + (1.0,)

    canvas.ellipse(cx, body_y - 1, 52.5, 13.5, metal)
    canvas.ellipse(cx, body_y + 6, 40, 6, (0.20, 0.20, 0.32, 1.0))  # the underside's shadow
    canvas.ellipse(cx, body_y + 9, 14, 4, (0.35, 1.0, 0.85, 0.9))  # the beam emitter
    lights = 7
    for i in range(lights):
        x = cx - 42 + 84 * i / (lights - 1)
        y = body_y + 1.5 - 3.0 * math.cos(math.pi * (i / (lights - 1) - 0.5)) + 3.0
        lit = (i - frame) % UFO_FRAMES in (0, 4)
        colour = (1.0, 0.85, 0.25) if i % 2 == 0 else (1.0, 0.35, 0.6)
        canvas.ellipse(x, y, 3.2, 2.6, (colour if lit else shade(colour, -0.55)) + (1.0,))
        if lit:
            canvas.glow(x, y, 8.0, colour, 0.9)
    return canvas


# --- icons ----------------------------------------------------------------------------

def draw_heart():
    canvas = Canvas(26, 24)

    def inside(x, y):
        u, v = (x - 13) / 11.0, -(y - 11) / 11.0
        return (u * u + v * v - 0.55) ** 3 - u * u * v ** 3 * 1.1 <= 0.0

    canvas.paint(inside, lambda x, y: mix((1.0, 0.45, 0.55), (0.85, 0.05, 0.2), y / 24.0) + (1.0,))
    canvas.ellipse(8.5, 7.5, 3.0, 2.0, (1.0, 1.0, 1.0, 0.6))
    return canvas


def draw_star():
    canvas = Canvas(26, 26)
    points = []
    for i in range(10):
        radius = 12.0 if i % 2 == 0 else 5.2
        a = -math.pi / 2 + math.pi * i / 5
        points.append((13 + radius * math.cos(a), 13.5 + radius * math.sin(a)))
    canvas.polygon(points, lambda x, y: mix((1.0, 0.95, 0.55), (1.0, 0.6, 0.05), y / 26.0) + (1.0,))
    return canvas


def main():
    out = os.path.join(HERE, "art")
    frame = 0
    for _, base, outline in GEMS:
        for f in range(GEM_FRAMES):
            draw_gem(base, outline, f).save(os.path.join(out, "sprites", "gem%04d.png" % frame))
            frame += 1
    for f in range(BOMB_FRAMES):
        draw_bomb(f).save(os.path.join(out, "sprites", "gem%04d.png" % frame))
        frame += 1
    for f in range(UFO_FRAMES):
        draw_ufo(f).save(os.path.join(out, "sprites", "ufo%04d.png" % f))
    draw_heart().save(os.path.join(out, "ui", "heart.png"))
    draw_star().save(os.path.join(out, "ui", "star.png"))


if __name__ == "__main__":
    main()
