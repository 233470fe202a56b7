#!/usr/bin/env python3
"""Checks a screenshot of the template game: its size, the clear colour in a corner,
the bar along the bottom, and the star somewhere on the screen.
usage: check_screenshot.py FILE.png"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour == 6 and interlace == 0, "expected 8-bit RGBA, not interlaced"
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, lambda x, y: tuple(rows[y][x * 4:x * 4 + 3])


def near(colour, expected):
    return all(abs(a - b) <= 2 for a, b in zip(colour, expected))


width, height, pixel = read_png(sys.argv[1])
problems = []
if (width, height) != (640, 360):
    problems.append(f"size {width}x{height}, expected 640x360")
else:
    if not near(pixel(600, 10), (24, 28, 48)):
        problems.append(f"corner {pixel(600, 10)}, expected the clear colour (24, 28, 48)")
    if not near(pixel(600, 350), (41, 51, 87)):
        problems.append(f"bottom bar {pixel(600, 350)}, expected (41, 51, 87)")
    warm = sum(1 for y in range(0, 320, 2) for x in range(0, 640, 2) if pixel(x, y)[0] > 200)
    if warm < 100:
        problems.append(f"no star: {warm} bright samples above the bar")
if problems:
    sys.exit(sys.argv[1] + ": " + "; ".join(problems))
print(sys.argv[1] + ": looks right")
