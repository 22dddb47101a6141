#!/usr/bin/env python3
"""Writes a large 8-bit RGB PNG of a pattern that compresses well, row by row
(memory stays small whatever the size), or checks that a 24-bit BMP holds
exactly the pixels of that pattern:

    make_large_png.py WIDTH HEIGHT OUT.png
    make_large_png.py --check WIDTH HEIGHT IN.bmp
"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def ramp_of(width):
    # Each row is a window on one long ramp, shifted by the row number, so that
    # neighbouring rows differ.
    return bytes((i * 7 + (i // 997)) & 0xFF for i in range(3 * width + 256))


def row_of(ramp, width, y):
    shift = (y * 13) % 256
    return ramp[shift:shift + 3 * width]


def check(width, height, path):
    """The BMP's rows, bottom-up and blue-green-red, against the pattern."""
    ramp = ramp_of(width)
    stride = (3 * width + 3) // 4 * 4
    with open(path, "rb") as bmp:
        header = bmp.read(54)
        offset, = struct.unpack("<I", header[10:14])
        w, h = struct.unpack("<ii", header[18:26])
        bits, = struct.unpack("<H", header[28:30])
        if (w, abs(h), bits) != (width, height, 24):
            sys.exit(f"{path}: {w} x {h} at {bits} bits, not {width} x {height} at 24")
        bmp.seek(offset)
        for stored in range(height):
            y = height - 1 - stored if h > 0 else stored
            rgb = row_of(ramp, width, y)
            bgr = bytearray(rgb)
            bgr[0::3], bgr[2::3] = rgb[2::3], rgb[0::3]
            if bmp.read(stride)[:3 * width] != bgr:
                sys.exit(f"{path}: row {y} differs")


def main():
    if sys.argv[1] == "--check":
        check(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
        return
    width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    ramp = ramp_of(width)
    packer = zlib.compressobj(1)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        pending = b""
        for y in range(height):
            pending += packer.compress(b"\x00" + row_of(ramp, width, y))
            if len(pending) >= 1 << 20:
                out.write(chunk(b"IDAT", pending))
                pending = b""
        pending += packer.flush()
        out.write(chunk(b"IDAT", pending))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
