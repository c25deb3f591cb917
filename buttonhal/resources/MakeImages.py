#!/usr/bin/env python3
"""Writes the pictures buttonhal.dll carries, as its resources hold them (run from this folder):
ButtonImages.dib, bitmap 201: 72 x 36 pixels, 24 bits, the two button images side by side on
white (the mask colour): one page for the first button, two offset pages for the second;
ModelIcon.dib and ModelIcon.grp, icon 1 and icon group 202: the model's 48 x 48 icon, 32 bits with
its AND mask, a scanner with a sheet in its feeder."""
import struct

BLUE = (30, 60, 160)
PAPER = (240, 240, 250)
WHITE = (255, 255, 255)


def button_pixel(x, y):
    left = x % 36
    pages = ((8, 4),) if x < 36 else ((5, 3), (11, 8))
    for ox, oy in reversed(pages):
        if ox <= left < ox + 20 and oy <= y < oy + 25:
            inside = ox + 1 <= left < ox + 19 and oy + 1 <= y < oy + 24
            return PAPER if inside else BLUE
    return WHITE


def write_buttons():
    width, height = 72, 36
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in (button_pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open("ButtonImages.dib", "wb") as out:
        out.write(header + rows)


def icon_pixel(x, y):
    if 6 <= x < 42 and 4 <= y < 22:
        return ((120, 120, 120) if x in (6, 41) or y == 4 else (250, 250, 250)), False
    if 2 <= x < 46 and 20 <= y < 40:
        return ((20, 20, 30) if x in (2, 45) or y in (20, 39) else (60, 70, 90)), False
    return (0, 0, 0), True


def write_icon():
    size = 48
    colours = b""
    mask = b""
    mask_stride = (size + 31) // 32 * 4
    for y in range(size - 1, -1, -1):
        mask_row = bytearray(mask_stride)
        for x in range(size):
            (r, g, b), clear = icon_pixel(x, y)
            if 30 <= x < 40 and 30 <= y < 34:
                r, g, b = 40, 200, 60
            colours += bytes((b, g, r, 0 if clear else 255))
            if clear:
                mask_row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(mask_row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colours) + len(mask), 0, 0, 0, 0)
    icon = header + colours + mask
    with open("ModelIcon.dib", "wb") as out:
        out.write(icon)
    group = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", size, size, 0, 0, 1, 32, len(icon), 1)
    with open("ModelIcon.grp", "wb") as out:
        out.write(group)


write_buttons()
write_icon()
