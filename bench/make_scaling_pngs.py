#!/usr/bin/env python3
"""Writes RGB images of 0.25, 1, 4, 16, 64 and 256 megapixels as PNG files
(through the module's own save, `reviru encode`) and a MANIFEST.tsv, for the
decode benchmarks' scaling table (bench/README.md):

    bench/make_scaling_pngs.py build/native/bin/reviru DIR [MEGAPIXELS...]

The pixels are a smooth random walk, so that the files compress about as a
photograph does (neither noise nor flat colour); the same on every run."""
import math
import os
import random
import struct
import subprocess
import sys


def texture(length, seed):
    """`length` bytes of a random walk, wrapping at 256."""
    rng = random.Random(seed)
    steps = bytes(rng.randrange(256) for _ in range(1 << 16))
    out = bytearray(length)
    value = 128
    for i in range(length):
        value = (value + (steps[i & 0xFFFF] % 7) - 3) & 0xFF
        out[i] = value
    return bytes(out)


def write_bmp(path, width, height, walk):
    stride = (width * 3 + 3) & ~3
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height,
                            2835, 2835, 0, 0))
        pad = b"\0" * (stride - width * 3)
        period = len(walk) - width * 3
        for y in range(height):
            start = (y * 7919) % period
            f.write(walk[start:start + width * 3] + pad)


def main():
    reviru, folder = sys.argv[1], sys.argv[2]
    sizes = [float(s) for s in sys.argv[3:]] or [0.25, 1, 4, 16, 64, 256]
    os.makedirs(folder, exist_ok=True)
    walk = None
    names = []
    for megapixels in sizes:
        side = int(round(math.sqrt(megapixels * 1e6)))
        if walk is None or len(walk) < side * 3 * 2:
            walk = texture(max(side * 3 * 2, 1 << 20), 5)
        name = "scaling-%gmp-%dx%d-rgb8.png" % (megapixels, side, side)
        bmp = os.path.join(folder, name[:-4] + ".bmp")
        write_bmp(bmp, side, side, walk)
        subprocess.run([reviru, "-q", "encode", "--quality", "normal", bmp, os.path.join(folder, name)],
                       check=True)
        os.remove(bmp)
        names.append(name)
    with open(os.path.join(folder, "MANIFEST.tsv"), "w") as manifest:
        manifest.write("name\n" + "".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
