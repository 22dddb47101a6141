// The decode table: a whole-stream inflate of the file's IDAT data (the floor
// of any decoder built on zlib), the module reading the file through its
// exports as a host does, and libpng decoding the same file into the same
// DIB layout (bottom-up rows, blue-green-red, no alpha, 8-bit samples, 2-bit
// pixels widened to 4), where libpng is at hand.
#include <cstring>

#include "inflate_floor.h"
#include "reviru32.h"
#include "side_by_side.h"
#include "side_by_side_files.h"

#ifdef REVIRU_BENCH_LIBPNG
#include <png.h>
#endif

namespace {

using side_by_side::Bytes;
using side_by_side::CorpusFile;

// Indexed by PNG colour type. A palette pixel (3) counts as one sample, its index; the types PNG
// does not define give 0.
std::uint32_t SamplesPerPixel(std::uint8_t colorType) {
    static const std::uint32_t samples[7] = {1, 0, 3, 1, 2, 0, 4};
    return colorType < 7 ? samples[colorType] : 0;
}

// Each row is rounded up to whole bytes and gains its filter byte: 5 pixels of 2 bits take (10 +
// 7) / 8 + 1 = 3 bytes. A pass without columns or rows has no filter bytes either, hence the early
// 0.
std::uint64_t FilteredBytes(std::uint32_t width, std::uint32_t rows, std::uint32_t bits) {
    if (width == 0 || rows == 0) return 0;
    return std::uint64_t{rows} * ((std::uint64_t{width} * bits + 7) / 8 + 1);
}

// The bytes the whole stream inflates to: every row of every pass with its
// filter byte.
std::uint64_t InflatedSize(const CorpusFile& f) {
    const std::uint32_t bits = SamplesPerPixel(f.colorType) * f.bitDepth;
    if (f.interlace == 0) return FilteredBytes(f.width, f.height, bits);
    // The Adam7 passes as {x, y} pairs: the first pixel of each pass and the distance to its next
    // one.
    static const std::uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0},
                                              {0, 2}, {1, 0}, {0, 1}};
    static const std::uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4},
                                             {2, 4}, {2, 2}, {1, 2}};
    std::uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        // Rounds up, and the comparison keeps the unsigned subtraction from wrapping on narrow
        // images. In the second pass (start 4, step 8) a width of 5 gives (5 - 4 + 7) / 8 = 1
        // column, a width of 4 gives none.
        const std::uint32_t columns =
            f.width > start[p][0] ? (f.width - start[p][0] + step[p][0] - 1) / step[p][0] : 0;
        const std::uint32_t rows =
            f.height > start[p][1] ? (f.height - start[p][1] + step[p][1] - 1) / step[p][1] : 0;
        total += FilteredBytes(columns, rows, bits);
    }
    return total;
}

#ifdef REVIRU_BENCH_LIBPNG
struct MemoryReader {
    const Bytes* file;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->at + count > reader->file->size()) png_error(png, "read past the end");
    std::memcpy(out, reader->file->data() + reader->at, count);
    reader->at += count;
}

// Serves as both error and warning handler. Returning from it does not resume a failed decode:
// libpng then runs its default error handling, which jumps to the setjmp point.
void Quiet(png_structp, png_const_charp) {}

// 2-bit pixels to 4-bit ones in place, from the right so nothing is read
// after it was overwritten.
void WidenTwoBitRow(std::uint8_t* row, std::uint32_t width) {
    // The row must have room for (width + 1) / 2 bytes. Pixel 4 moves from the top of byte 1 to
    // the high half of byte 2 before pixels 3 and 2 overwrite byte 1.
    for (std::uint32_t x = width; x-- > 0;) {
        const std::uint32_t value = (row[x / 4] >> (6 - 2 * (x % 4))) & 3u;
        std::uint8_t& out = row[x / 2];
        out = static_cast<std::uint8_t>(x % 2 == 0 ? (out & 0x0F) | (value << 4)
                                                   : (out & 0xF0) | value);
    }
}

bool DecodeWithLibpng(const CorpusFile& f, Bytes* block, std::vector<png_bytep>* rows,
                      std::uint32_t stride) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Quiet, Quiet);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&f.bytes, 0};
    // An error in any libpng call below, including a read past the end of the file's bytes, comes
    // back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // The transformations have to be requested before png_read_update_info, which settles the row
    // layout that png_read_image then writes.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (f.colorType == 2 || f.colorType == 6) png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Reversed row pointers make libpng write bottom-up straight into the block, with no copy
    // afterwards. With 3 rows and a stride of 12, image row 0 starts at byte 24.
    for (std::uint32_t y = 0; y < f.height; ++y)
        (*rows)[y] = block->data() + std::size_t{f.height - 1 - y} * stride;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Widening waits until the whole image is read, because the passes of an interlaced image
    // merge into rows that must still hold 2-bit pixels.
    if (f.bitDepth == 2)
        for (png_bytep row : *rows) WidenTwoBitRow(row, f.width);
    return true;
}
#endif

// Load prepares one file and sizes the buffers; Run then decodes it by the method of the given
// column and reuses those buffers. The case numbers in Run must follow the order of the names in
// Columns.
class DecodeTable : public side_by_side::Table {
public:
    std::string Title() const override { return "decode"; }

    std::vector<std::string> Columns() const override {
#ifdef REVIRU_BENCH_LIBPNG
        return {"inflate", "module", "libpng-dib"};
#else
        return {"inflate", "module"};
#endif
    }

    // Only the address of the file is kept, so it must outlive the Run calls that follow.
    bool Load(const CorpusFile& file, const std::string&) override {
        file_ = &file;
        inflated_.assign(InflatedSize(file) + 1, 0);
        if (!handle_.Open(file.path) || side_by_side::ReadHeader(handle_.Get(), &header_, 1) != 1)
            return false;
        // The table needs just the sizes from this header, so the palette made with it is released
        // at once.
        side_by_side::DeletePalette(header_.palette);
        // Both the module and libpng decode into this block, so the stride passed to libpng is the
        // module's bytesPerLine.
        block_.assign(std::size_t{header_.bytesPerLine} * std::size_t(header_.height), 0);
#ifdef REVIRU_BENCH_LIBPNG
        rows_.assign(file.height, nullptr);
#endif
        return true;
    }

    bool Run(std::size_t column) override {
        switch (column) {
            case 0:
                return side_by_side::InflateWhole(file_->idat, &inflated_);
            case 1:
                return DecodeWithModule();
#ifdef REVIRU_BENCH_LIBPNG
            case 2:
                return DecodeWithLibpng(*file_, &block_, &rows_, header_.bytesPerLine);
#endif
            default:
                return false;
        }
    }

private:
    // What a host does: the header (with its palette), then the pixels.
    bool DecodeWithModule() {
        // A local header leaves header_, which supplies the libpng stride, as Load set it. Its
        // palette is deleted in each run so that repeated runs do not pile up palettes.
        ImageHeader header{};
        if (side_by_side::ReadHeader(handle_.Get(), &header, 1) != 1) return false;
        side_by_side::DeletePalette(header.palette);
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = block_.data();
        return side_by_side::ReadPixels(handle_.Get(), &buffer, 0) == 1;
    }

    const CorpusFile* file_ = nullptr;
    side_by_side::ReadOnlyFile handle_;
    ImageHeader header_{};
    Bytes inflated_, block_;
#ifdef REVIRU_BENCH_LIBPNG
    std::vector<png_bytep> rows_;
#endif
};

// The class is local to this file, so this object is what makes the table known outside it.
side_by_side::Registration<DecodeTable> registration;

}  // namespace
