#!/usr/bin/env python3
"""Draws the program's icon: a small diagram of rows of blocks, as the Treeview page shows.

Writes data/icons/quarrymap2.svg, the 16 and 32 pixel PNGs in src/ui/resources (built into the
program, and installed for the desktop) and the 48 and 256 pixel PNGs in data/icons (installed
only) from the same rectangles, on a 32-unit grid with even coordinates so that every size's
edges fall on whole pixels and the images stay sharp.
Run from the repository root: python3 data/icons/make_icons.py
"""
import struct
import zlib
from pathlib import Path

FRAME = (64, 64, 64)
GREY = (128, 128, 128)
C1 = (216, 239, 137)
C2 = (188, 224, 129)
C3 = (151, 181, 106)
C4 = (153, 202, 132)

# (x, y, width, height, colour), drawn in order.
RECTS = [
    (0, 2, 32, 28, FRAME),
    (2, 4, 28, 24, GREY),
    (4, 6, 24, 6, C1),  # the scanned directory
    (4, 14, 14, 6, C2),  # its entries
    (20, 14, 8, 6, C3),
    (4, 22, 8, 4, C4),  # theirs
    (14, 22, 4, 4, C1),
    (20, 22, 4, 4, C2),
]


def svg():
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"'
             ' shape-rendering="crispEdges">']
    for x, y, w, h, (r, g, b) in RECTS:
        lines.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#{r:02x}{g:02x}{b:02x}"/>')
    lines.append('</svg>')
    return '\n'.join(lines) + '\n'


def to_pixels(units, size):
    assert units * size % 32 == 0, f'{units} units is no whole pixel at {size} px'
    return units * size // 32


def png(size):
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for x, y, w, h, (r, g, b) in RECTS:
        for yy in range(to_pixels(y, size), to_pixels(y + h, size)):
            for xx in range(to_pixels(x, size), to_pixels(x + w, size)):
                px[yy][xx] = (r, g, b, 255)
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in px)

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack(
            '>I', zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    Path('data/icons/quarrymap2.svg').write_text(svg())
    for size in (16, 32):
        Path(f'src/ui/resources/quarrymap2-{size}.png').write_bytes(png(size))
    for size in (48, 256):
        Path(f'data/icons/quarrymap2-{size}.png').write_bytes(png(size))
