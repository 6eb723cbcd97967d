#!/usr/bin/env python3
"""Draws the six tab images of the tab strip as 24-bit BMP files.

Colour roles: magenta outside the tab, pure red the body (drawn transparent
so the tab's face shows), grey the outline, and a one-pixel inner highlight
(236, 233, 216 on normal tabs, white on the selected ones). Run it in this
folder to redraw them."""
import struct

MAGENTA, RED, GREY = (255, 0, 255), (255, 0, 0), (153, 153, 153)
HIGHLIGHT = {"": (236, 233, 216), "_SEL": (255, 255, 255)}
H = 17


def write_bmp(name, pixels):
    w = len(pixels[0])
    stride = (3 * w + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, len(pixels), 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name + ".bmp", "wb") as f:
        f.write(header + info + data)


def start(hi):
    rows = []
    for r in range(H):
        if r == 0:
            outline, light = [18, 19], []
        elif r <= 2:
            outline = [20 - 2 * r - 2, 20 - 2 * r - 1]
            light = [outline[1] + 1, outline[1] + 2]
        else:
            outline, light = [16 - r], [17 - r]
        edge = max(outline + light)
        row = []
        for c in range(20):
            if c in outline:
                row.append(GREY)
            elif c in light:
                row.append(hi)
            elif c < min(outline):
                row.append(MAGENTA)
            else:
                row.append(RED)
        rows.append(row)
    return rows


def mid(hi):
    return [[GREY]] + [[hi]] + [[RED] for _ in range(H - 2)]


def end(hi):
    rows = [[GREY, GREY, GREY, MAGENTA, MAGENTA], [hi, hi, hi, GREY, MAGENTA]]
    rows += [[RED, RED, RED, hi, GREY] for _ in range(H - 2)]
    return rows


for suffix, hi in HIGHLIGHT.items():
    write_bmp("TAB_START" + suffix, start(hi))
    write_bmp("TAB_MID" + suffix, mid(hi))
    write_bmp("TAB_END" + suffix, end(hi))
