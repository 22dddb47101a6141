/*
 * Decodes a PNG held in memory with libpng and lays the result out as a bottom-up DIB with its
 * header fields and palette. Decode creates libpng's structures and hooks up the callbacks;
 * RunLibpng then reads the header, the palette and the rows, which ToDibRow repacks. An error
 * stores its message in Expected and jumps back into RunLibpng, which returns false. Header fields
 * are read before the transformations are applied, because png_read_update_info changes what
 * libpng reports.
 */
#include "png_oracle.h"

#include <png.h>

#include <cmath>
#include <cstring>

#include "dib_image.h"

namespace png_oracle {

namespace {

struct Reader {
    const Bytes* file;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // Running out of bytes has to go through png_error, which does not return, so the copy below
    // never reads past the vector.
    if (reader->at + count > reader->file->size()) png_error(png, "read past the end");
    std::memcpy(out, reader->file->data() + reader->at, count);
    reader->at += count;
}

void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng does not allow an error handler to return; the jump lands at the setjmp in RunLibpng.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

int DibBits(std::uint8_t colorType, std::uint8_t bitDepth) {
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA) return 24;
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) return 8;
    // Grey and indexed images keep 1, 4 and 8 bits; 2 becomes 4, as a DIB has no 2-bit form here,
    // and 16 becomes 8 once the low bytes are stripped.
    return bitDepth == 2 ? 4 : (bitDepth == 16 ? 8 : bitDepth);
}

std::int16_t Dpi(png_uint_32 pixelsPerMetre) {
    if (pixelsPerMetre == 0) return 0;
    // Adding 0.5 before the cut rounds to nearest: 2835 pixels per metre / 39.37 is about 72.01,
    // which gives 72. Only the low 16 bits of the result are kept.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::int32_t>(static_cast<std::int32_t>(pixelsPerMetre) / 39.37 + 0.5)));
}

// Libpng's row (after its transformations) as the DIB row: 2-bit pixels become
// 4-bit pixels of the same value; every other form is already the DIB's.
void ToDibRow(const std::uint8_t* png, std::uint8_t* dib, std::uint32_t width, int bitDepth,
              std::uint32_t pngBytes) {
    if (bitDepth != 2) {
        std::memcpy(dib, png, pngBytes);
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits on both sides: the byte 0x1B holds 0, 1, 2,
        // 3 and becomes 0x01, 0x23. Values are ORed in, so the DIB row must start as zeros.
        const std::uint32_t value = (png[x / 4] >> (6 - 2 * (x % 4))) & 3u;
        dib[x / 2] = static_cast<std::uint8_t>(dib[x / 2] | (x % 2 == 0 ? value << 4 : value));
    }
}

// Row storage lives outside the function that libpng may jump out of, so that
// no destructor is skipped when it refuses a file.
struct Rows {
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
};

bool RunLibpng(png_structp png, png_infop info, Expected& e, Rows& work) {
    // Any later libpng error resumes here. Fields of `e` filled before it keep their values.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    e.colorType = static_cast<std::uint8_t>(colorType);
    e.bitDepth = static_cast<std::uint8_t>(bitDepth);
    e.interlaced = interlace != PNG_INTERLACE_NONE;
    const int dibBits = DibBits(e.colorType, e.bitDepth);
    e.width = static_cast<std::int16_t>(width);
    e.height = static_cast<std::int16_t>(height);
    e.bitsPerPixel = static_cast<std::int16_t>(dibBits);
    // Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes.
    const std::uint32_t stride = (width * static_cast<std::uint32_t>(dibBits) + 31) / 32 * 4;
    e.bytesPerLine = static_cast<std::uint16_t>(stride);

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Unit 0 means the chunk gives only an aspect ratio, so both resolutions stay 0.
    if (png_get_pHYs(png, info, &resX, &resY, &unit) != 0 && unit != 0) {
        e.xResolution = Dpi(resX);
        e.yResolution = Dpi(resY);
    }
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) != 0) {
        for (int i = 0; i < entries; ++i)
            e.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        // PNG's grey levels span black to white: level v of a d-bit sample
        // is v * 255 / (2^d - 1); entries above the top level are white.
        const int n = 1 << dibBits;
        // For 2-bit grey, top is 3 while the DIB has 16 entries: 0, 85, 170, 255, then twelve more
        // of 255.
        const int top = (1 << (bitDepth > 8 ? 8 : bitDepth)) - 1;
        for (int i = 0; i < n; ++i) {
            const auto grey = static_cast<std::uint8_t>(i >= top ? 255 : i * 255 / top);
            e.palette.push_back({grey, grey, grey});
        }
    }

    png_set_strip_16(png);  // the high byte of each sample
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Asked after the update, so that it is the size of a transformed row: 2 pixels of 16-bit RGBA
    // shrink from 16 bytes to 6.
    const std::size_t pngRowBytes = png_get_rowbytes(png, info);
    work.rows.assign(height, Bytes(pngRowBytes));
    // The pointers stay valid because `rows` is not resized after this.
    for (auto& row : work.rows) work.pointers.push_back(row.data());
    png_read_image(png, work.pointers.data());

    e.dib.assign(static_cast<std::size_t>(stride) * height, 0);
    for (png_uint_32 y = 0; y < height; ++y) {
        // PNG's top row goes to the last DIB row: with height 3, y = 0 lands in row 2.
        ToDibRow(work.rows[y].data(),
                 e.dib.data() + static_cast<std::size_t>(height - 1 - y) * stride, width, bitDepth,
                 static_cast<std::uint32_t>(pngRowBytes));
    }
    e.dib = dib_image::MaskPadding(e.dib.data(), width, height, static_cast<std::uint32_t>(dibBits),
                                   stride);
    return true;
}

}  // namespace

Expected Decode(const Bytes& file) {
    Expected e;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &e.error, OnError, OnWarning);
    if (png == nullptr) {
        e.error = "png_create_read_struct failed";
        return e;
    }
    png_infop info = png_create_info_struct(png);
    Reader reader{&file, 0};
    Rows work;
    png_set_read_fn(png, &reader, ReadFromMemory);
    // A refused file comes back here as false, so the structures below are released in that case
    // too.
    e.decoded = info != nullptr && RunLibpng(png, info, e, work);
    png_destroy_read_struct(&png, &info, nullptr);
    return e;
}

// The palette is flattened to three bytes a colour, because dib_image::GoldenLine derives the
// entry count from size / 3.
std::string GoldenLine(const std::string& name, const Expected& e) {
    Bytes paletteBytes;
    for (const Rgb& c : e.palette)
        paletteBytes.insert(paletteBytes.end(), {c.red, c.green, c.blue});
    return dib_image::GoldenLine(name, e.width, e.height, e.bytesPerLine, e.bitsPerPixel,
                                 e.xResolution, e.yResolution, paletteBytes, e.dib);
}

}  // namespace png_oracle
