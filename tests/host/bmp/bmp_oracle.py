#!/usr/bin/env python3
"""BMP files as other programs write them, through `reviru encode`, compared
pixel for pixel with what ImageMagick reads from the same files.

  bmp_oracle.py --tool REVIRU --module MODULE --data PNGSUITE --work DIR [--emulator CMD]

The BMP files are made at test time from a few PngSuite images: by ImageMagick
(its default and the forms its options give), by Pillow, and by small recipes
below for the forms neither writes (RLE4, skips in RLE8, top-down rows, OS/2
2.x headers, bit fields after a 40-byte header, a 32-bit pixel's unused byte).
Made here rather than committed, so the test follows what the installed
writers produce. The tool runs under the emulator when one is given (reviru.exe
under Wine); ImageMagick and Pillow always run natively.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
from collections import Counter

from PIL import Image

# name, PngSuite source, how the BMP is made, arguments, bits per pixel the file must have
CASES = [
    # ImageMagick's default (a V4 header; RLE8 for 8-bit palettes) and its options
    ("im-default-1", "basn0g01", "im", ["BMP:"], 1),
    ("im-default-4", "basn3p04", "im", ["BMP:"], 4),
    ("im-default-4-odd", "s37n3p04", "im", ["BMP:"], 4),
    ("im-default-rle8-grey", "basn0g08", "im", ["BMP:"], 8),
    ("im-default-rle8", "basn3p08", "im", ["BMP:"], 8),
    ("im-default-24", "basn2c08", "im", ["BMP:"], 24),
    ("im-default-32-alpha", "basn6a08", "im", ["BMP:"], 32),
    ("im-v5-24", "basn2c08", "im", ["-intent", "Perceptual", "BMP:"], 24),
    ("im-v5-32-alpha", "basn6a08", "im", ["-intent", "Perceptual", "BMP:"], 32),
    ("im-bmp3-rle8-odd", "s37n3p04", "im", ["-compress", "RLE", "BMP3:"], 8),
    ("im-bmp3-rle8", "tbbn3p08", "im", ["-type", "Palette", "-compress", "RLE", "BMP3:"], 8),
    ("im-bmp3-8", "basn3p08", "im", ["-compress", "None", "BMP3:"], 8),
    ("im-bmp3-32-alpha", "basn6a08", "im", ["-define", "bmp3:alpha=true", "BMP3:"], 32),
    ("im-bmp2-1", "basn0g01", "im", ["BMP2:"], 1),
    ("im-bmp2-4", "basn3p04", "im", ["BMP2:"], 4),
    ("im-bmp2-8", "basn3p08", "im", ["-compress", "None", "BMP2:"], 8),
    ("im-bmp2-24", "basn2c08", "im", ["BMP2:"], 24),
    ("im-565", "basn2c08", "im", ["-define", "bmp:subtype=RGB565", "BMP:"], 16),
    ("im-555", "basn2c08", "im", ["-define", "bmp:subtype=RGB555", "BMP:"], 16),
    ("im-1555-alpha", "basn6a08", "im", ["-define", "bmp:subtype=ARGB1555", "BMP:"], 16),
    ("im-4444-alpha", "basn6a08", "im", ["-define", "bmp:subtype=ARGB4444", "BMP:"], 16),
    # Pillow's writer: a 40-byte header, RGBA as 32 bits without bit fields
    ("pil-1", "basn0g01", "pil", ["1"], 1),
    ("pil-L", "basn0g08", "pil", ["L"], 8),
    ("pil-P", "basn3p04", "pil", ["P"], 8),
    ("pil-P-odd", "s35n3p04", "pil", ["P"], 8),
    ("pil-RGB", "basn2c08", "pil", ["RGB"], 24),
    ("pil-RGBA", "basn6a08", "pil", ["RGBA"], 32),
    # recipes over ImageMagick's BMP3 files
    ("rle4", "basn3p04", "recipe", ["rle", 4], 4),
    ("rle4-odd-skips", "s37n3p04", "recipe", ["rle-skips", 4], 4),
    ("rle8-skips", "basn3p08", "recipe", ["rle-skips", 8], 8),
    ("top-down-4", "s37n3p04", "recipe", ["top-down", 4], 4),
    ("top-down-24", "basn2c08", "recipe", ["top-down", 24], 24),
    ("top-down-32", "basn6a08", "recipe", ["top-down", 32], 32),
    ("os2-v2-4", "basn3p04", "recipe", ["os2-v2", 4], 4),
    ("os2-v2-24", "basn2c08", "recipe", ["os2-v2", 24], 24),
    ("bit-fields-565-after-header", "basn2c08", "recipe", ["masks-after-header", 16], 16),
    ("32-bit-unused-byte", "basn2c08", "recipe", ["unused-byte", 32], 32),
]

# Where ImageMagick's reading is not the reference:
# - it widens 4-bit channels by a shift alone, so its own white (15) reads as
#   240; the tool repeats the bits (15 reads as 255). Compared with the source
#   image brought to 4 bits as ImageMagick's writer does, and widened so.
# - it takes an OS/2 2.x palette as 3-byte entries; they have 4 bytes, as
#   Pillow reads them.
ORACLE = {"im-4444-alpha": "source-4-bits", "os2-v2-4": "pillow"}


def rgb(path):
    return subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def im_bmp(source, arguments, target):
    subprocess.run(["convert", source] + arguments[:-1] + [arguments[-1] + target], check=True)


def fields(data):
    offset, header_size = struct.unpack_from("<II", data, 10)
    return offset, header_size


def file_header(pixel_offset, total):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, pixel_offset)


def info_header(width, height, bits, compression, image_size, colours, size=40):
    head = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size,
                       2835, 2835, colours, 0)
    return head + bytes(size - 40)


def bmp3_rows(path):
    """The palette (list of 4-byte entries) and the rows, bottom row first, of an
    uncompressed 40-byte-header file."""
    data = open(path, "rb").read()
    offset, header_size = fields(data)
    assert header_size == 40, path
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert compression == 0 and height > 0, path
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    palette = [data[54 + 4 * i:58 + 4 * i] for i in range(colours)]
    stride = (width * bits + 31) // 32 * 4
    rows = [data[offset + y * stride:offset + (y + 1) * stride] for y in range(height)]
    return width, height, bits, palette, rows


def indexes(row, width, bits):
    if bits == 8:
        return list(row[:width])
    return [(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(width)]


def encode_rle(rows, width, bits, skips):
    """RLE4 or RLE8: runs of three or more, literals otherwise; with `skips`,
    index 0 is left to skips (0 2 dx 0), the end of a row and the end of the
    image instead of being written."""
    out = bytearray()
    for row_pixels in rows:
        x = 0
        while x < width:
            value = row_pixels[x]
            run = 1
            while x + run < width and row_pixels[x + run] == value and run < 255:
                run += 1
            if skips and value == 0:
                if x + run == width:
                    break  # the end of the row leaves the rest at 0
                out += bytes([0, 2, run, 0])
            elif run >= 3 or width - x < 3:
                out += bytes([run, value * 17 if bits == 4 else value])
            else:
                literal = []
                while x + len(literal) < width and len(literal) < 255:
                    at = x + len(literal)
                    if at + 2 < width and row_pixels[at] == row_pixels[at + 1] == row_pixels[at + 2]:
                        break
                    literal.append(row_pixels[at])
                if len(literal) < 3:
                    literal = literal[:1]
                    out += bytes([1, literal[0] * 17 if bits == 4 else literal[0]])
                else:
                    if bits == 8:
                        packed = bytes(literal)
                    else:
                        padded = literal + [0] * (len(literal) % 2)
                        packed = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
                    out += bytes([0, len(literal)]) + packed + bytes(len(packed) % 2)
                run = len(literal)
            x += run
        out += b"\0\0"
    if skips:
        while out.endswith(b"\0\0\0\0"):
            del out[-2:]  # rows of index 0 at the top: the end of the image covers them
    out[-2:] = b"\0\1"
    return bytes(out)


def most_common_first(palette, pixel_rows):
    """Swaps palette entries so that the index most used before the last run
    of a row is 0, which skips leave."""
    counts = Counter()
    for row in pixel_rows:
        end = len(row)
        while end > 0 and row[end - 1] == row[-1]:
            end -= 1
        counts.update(row[:end])
    top = counts.most_common(1)[0][0]
    swap = {0: top, top: 0}
    palette = list(palette)
    palette[0], palette[top] = palette[top], palette[0]
    return palette, [[swap.get(v, v) for v in row] for row in pixel_rows]


def recipe(source, kind, bits, target, work):
    base = os.path.join(work, "base-" + os.path.basename(target))
    options = {1: ["-type", "Bilevel"], 4: ["-type", "Palette"], 8: ["-type", "Palette"],
               24: ["-type", "TrueColor"], 16: ["-type", "TrueColor"], 32: ["-type", "TrueColor"]}
    im_bmp(source, options[bits] + ["-compress", "None", "BMP3:"], base)
    width, height, base_bits, palette, rows = bmp3_rows(base)
    if bits in (4, 8):
        assert base_bits in (bits, 4, 8), (base, base_bits)
        if base_bits == 4 and bits == 8:
            raise SystemExit("recipe needs an 8-bit base")
    if kind in ("rle", "rle-skips"):
        assert base_bits == bits, (base, base_bits)
        pixel_rows = [indexes(r, width, bits) for r in rows]
        if kind == "rle-skips":
            palette, pixel_rows = most_common_first(palette, pixel_rows)
        stream = encode_rle(pixel_rows, width, bits, kind == "rle-skips")
        if kind == "rle-skips":
            assert b"\0\2" in stream, "the recipe wrote no skip"
        head = info_header(width, height, bits, 2 if bits == 4 else 1, len(stream), len(palette))
        pixels = b"".join(palette) + stream
    elif kind == "top-down":
        if bits == 32:
            rows = [b"".join(r[x * 3:x * 3 + 3] + bytes([255 if (x + y) % 3 else 128])
                             for x in range(width)) for y, r in enumerate(rows)]
        stride = len(rows[0])
        head = info_header(width, -height, bits, 0, stride * height, len(palette))
        pixels = b"".join(palette) + b"".join(reversed(rows))
    elif kind == "os2-v2":
        head = info_header(width, height, bits, 0, len(rows[0]) * height, len(palette), size=64)
        pixels = b"".join(palette) + b"".join(rows)
    elif kind == "masks-after-header":
        def pack(row):
            out = bytearray()
            for x in range(width):
                b, g, r = row[3 * x:3 * x + 3]
                out += struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
            return bytes(out) + bytes(len(out) % 4)
        packed = [pack(r) for r in rows]
        head = info_header(width, height, 16, 3, len(packed[0]) * height, 0)
        pixels = struct.pack("<III", 0xF800, 0x07E0, 0x001F) + b"".join(packed)
    elif kind == "unused-byte":
        wide = [b"".join(r[3 * x:3 * x + 3] + b"\0" for x in range(width)) for r in rows]
        head = info_header(width, height, 32, 0, 4 * width * height, 0)
        pixels = b"".join(wide)
    else:
        raise SystemExit("unknown recipe " + kind)
    before_pixels = {"masks-after-header": 12, "unused-byte": 0}.get(kind, 4 * len(palette))
    body = head + pixels
    open(target, "wb").write(file_header(14 + len(head) + before_pixels, 14 + len(body)) + body)


def expected_pixels(name, source, bmp):
    oracle = ORACLE.get(name, "imagemagick")
    if oracle == "source-4-bits":
        image = Image.open(source).convert("RGB")
        return bytes(v * 15 // 255 * 17 for v in image.tobytes())
    if oracle == "pillow":
        return Image.open(bmp).convert("RGB").tobytes()
    return rgb(bmp)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--tool", "--module", "--data", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    for folder in ("bin", "bmp", "png"):
        os.makedirs(os.path.join(work, folder))
    # The module keeps its profile beside itself: this test gets its own copy.
    shutil.copy(args.tool, os.path.join(work, "bin"))
    shutil.copy(args.module, os.path.join(work, "bin"))
    tool = os.path.join(work, "bin", os.path.basename(args.tool))

    failures = []
    made = []
    for name, source, maker, arguments, bits in CASES:
        source_path = os.path.join(args.data, source + ".png")
        target = os.path.join(work, "bmp", name + ".bmp")
        if maker == "im":
            im_bmp(source_path, arguments, target)
        elif maker == "pil":
            Image.open(source_path).convert(arguments[0]).save(target)
        else:
            recipe(source_path, arguments[0], arguments[1], target, work)
        written = struct.unpack_from("<H", open(target, "rb").read(),
                                     24 if fields(open(target, "rb").read())[1] == 12 else 28)[0]
        if written != bits:
            failures.append(f"{name}: the writer made {written} bits per pixel, not {bits}")
        made.append(name)

    command = ([args.emulator] if args.emulator else []) + [tool, "encode"]
    command += [os.path.join("bmp", name + ".bmp") for name in made] + ["-o", "png"]
    run = subprocess.run(command, cwd=work, capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"encode: status {run.returncode}: {run.stderr.strip()}")

    for name, source, *_ in CASES:
        png = os.path.join(work, "png", name + ".png")
        if not os.path.exists(png):
            failures.append(f"{name}: no PNG file")
            continue
        expected = expected_pixels(name, os.path.join(args.data, source + ".png"),
                                   os.path.join(work, "bmp", name + ".bmp"))
        got = rgb(png)
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            failures.append(f"{name}: pixels differ (first at byte {first}, "
                            f"{len(got)} bytes against {len(expected)})")
        else:
            print(f"ok {name}")

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} BMP files agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
