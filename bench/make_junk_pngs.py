#!/usr/bin/env python3
"""Writes the two files that measure what junk costs a reader into FOLDER:
a 30 x 20 grey image followed by 20 MiB of zeros after its IEND chunk, and
the same image with 200,000 empty IDAT chunks after its data. Time them with
reviru_per_file --folder=FOLDER."""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_junk_pngs.py FOLDER")
    folder = sys.argv[1]
    width, height = 30, 20
    rows = b"".join(b"\0" + bytes((x * 7 + y) & 255 for x in range(width)) for y in range(height))
    start = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
             + chunk(b"IDAT", zlib.compress(rows)))
    end = chunk(b"IEND", b"")
    with open(folder + "/zeros-after-iend.png", "wb") as out:
        out.write(start + end + bytes(20 * 1024 * 1024))
    with open(folder + "/empty-idats.png", "wb") as out:
        out.write(start + chunk(b"IDAT", b"") * 200000 + end)


main()
