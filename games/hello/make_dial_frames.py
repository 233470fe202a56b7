#!/usr/bin/env python3
"""Draws hello's dial animation: data/dial0000.png ... data/dial0007.png, 32x32 with
alpha. A hand turns an eighth of a circle each frame and rests at twelve for the last
frame, which is therefore the same picture as the first (the sequence builder shares
it). Run from this folder: python3 make_dial_frames.py"""
import colorsys
import math
import struct
import zlib

SIZE = 32
SAMPLES = 4  # per side, for smooth edges
FRAMES = 8


def png(path, width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y, angle, hand):
    """Straight RGBA of one sample point, or None outside the dial."""
    c = SIZE / 2
    r = math.hypot(x - c, y - c)
    if r > 14.5:
        return None
    if r > 12.5:
        return (235, 240, 255, 255)  # rim
    tip = (c + 11 * math.sin(angle), c - 11 * math.cos(angle))
    if distance_to_segment(x, y, c, c, tip[0], tip[1]) < 1.6 or r < 2.2:
        return hand
    for tick in range(8):
        a = tick * math.pi / 4
        if distance_to_segment(x, y, c + 9.5 * math.sin(a), c - 9.5 * math.cos(a),
                               c + 12 * math.sin(a), c - 12 * math.cos(a)) < 0.7:
            return (150, 170, 220, 255)
    return (26, 42, 84, 255)  # face


def frame(step):
    angle = (step % 7) * math.pi / 4 if step < 7 else 0.0
    hand = tuple(int(v * 255) for v in colorsys.hsv_to_rgb((step % 7) / 7.0 if step < 7 else 0.0, 0.8, 1.0))
    hand = hand + (255,)
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, angle, hand)
                    if c is not None:
                        for i in range(3):
                            total[i] += c[i] * c[3]
                        total[3] += c[3]
            alpha = total[3] / (SAMPLES * SAMPLES)
            if total[3] == 0:
                row += [0, 0, 0, 0]
            else:
                row += [round(total[i] / total[3]) for i in range(3)] + [round(alpha)]
        rows.append(row)
    return rows


if __name__ == "__main__":
    for step in range(FRAMES):
        png("data/dial%04d.png" % step, SIZE, SIZE, frame(step))
