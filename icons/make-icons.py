#!/usr/bin/env python3
"""Draws Tarnwick's application icons into this folder.

The mark is the one the program holds as its default window icon: a teal
disc with a white ring and a white centre dot (a locator seen from above).
It is drawn here from the same geometry, given in units of a 32-pixel icon,
so 32x32.png matches the window icon and the larger sizes are the same mark
drawn finer. Only the Python standard library is used.

    python3 icons/make-icons.py      # writes the five files next to this script
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

TEAL = (18, 140, 150)
WHITE = (255, 255, 255)


def mark_pixel(x, y, n, samples):
    """RGBA of pixel (x, y) of an n-pixel icon; samples x samples per pixel
    above 32 pixels, the window icon's own rule at 32."""
    k = 32.0 / n
    if samples == 1:
        # Exactly the window icon's rule: soft disc edge, hard ring and dot.
        dx = (x + 0.5) * k - 16.0
        dy = (y + 0.5) * k - 16.0
        r = math.hypot(dx, dy)
        alpha = min(max((15.5 - r) / k, 0.0), 1.0)
        white = abs(r - 8.5) < 1.4 or r < 3.2
        rgb = WHITE if white else TEAL
        return rgb + (int(alpha * 255.0),)
    covered = 0
    whites = 0
    for sy in range(samples):
        for sx in range(samples):
            dx = (x + (sx + 0.5) / samples) * k - 16.0
            dy = (y + (sy + 0.5) / samples) * k - 16.0
            r = math.hypot(dx, dy)
            if r < 15.5:
                covered += 1
                if abs(r - 8.5) < 1.4 or r < 3.2:
                    whites += 1
    if covered == 0:
        return (0, 0, 0, 0)
    w = whites / covered
    rgb = tuple(int(round(t + (255 - t) * w)) for t in TEAL)
    return rgb + (int(round(255 * covered / (samples * samples))),)


def png(n):
    samples = 1 if n == 32 else 4
    rows = bytearray()
    for y in range(n):
        rows.append(0)  # no filter
        for x in range(n):
            rows.extend(mark_pixel(x, y, n, samples))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def ico(sizes):
    """A Windows icon whose images are PNGs (one per size)."""
    images = [png(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        side = 0 if n >= 256 else n  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def icns(entries):
    """An Apple icon file of PNG entries: (type, pixel size)."""
    body = b""
    for kind, n in entries:
        data = png(n)
        body += kind + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    files = {
        "32x32.png": png(32),
        "128x128.png": png(128),
        "128x128@2x.png": png(256),
        "icon.ico": ico([16, 24, 32, 48, 64, 256]),
        "icon.icns": icns([(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
                           (b"ic09", 512), (b"ic10", 1024)]),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
