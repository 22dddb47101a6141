#include "interlaced_encoder.h"

#include <cstring>
#include <optional>

#include "../plugin/dib_layout.h"
#include "../plugin/progress.h"
#include "adam7.h"
#include "encode_geometry.h"
#include "filter_row.h"
#include "row_source.h"
#include "sequential_encoder.h"

namespace {

// Pixel access of the byte variants; the packed ones go a byte at a time.
struct Copy24 {
    static void Put(std::uint8_t* out, std::uint32_t k, const std::uint8_t* row, std::uint32_t c) {
        out[3 * k] = row[3 * c + 2];  // the DIB holds blue, green, red
        out[3 * k + 1] = row[3 * c + 1];
        out[3 * k + 2] = row[3 * c];
    }
};

struct Copy8 {
    static void Put(std::uint8_t* out, std::uint32_t k, const std::uint8_t* row, std::uint32_t c) {
        out[k] = row[c];
    }
};

// A pass of a packed image takes the same bits of every source byte: for
// pass p (1 to 6) and a 1-bit byte, the pixels at its columns, gathered to
// the low end most significant first, one, two or four of them.
struct BitGather {
    std::uint8_t bits[6][256];
    constexpr BitGather() : bits() {
        for (int p = 0; p < 6; ++p)
            for (unsigned byte = 0; byte < 256; ++byte) {
                unsigned gathered = 0;
                for (std::uint32_t c = kAdam7[p].startColumn; c < 8; c += kAdam7[p].columnStep)
                    gathered = gathered << 1 | (byte >> (7 - c) & 1u);
                bits[p][byte] = static_cast<std::uint8_t>(gathered);
            }
    }
};
constexpr BitGather kBitGather;

// The row of pass p (0 to 5) of a 1-bit image row: whole bytes, the bits
// after the last pixel 0. The source's last byte may hold bits past the
// image's width, which the pass leaves out.
void PickBits(int p, const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) {
    const Adam7Pass& pass = kAdam7[p];
    const std::uint32_t columns = PassColumns(pass, width);
    const std::uint32_t outBytes = (columns + 7) / 8;
    const std::uint32_t perByte = 8 / pass.columnStep;
    const std::uint32_t sourceBytes = (width + 7) / 8;
    std::uint32_t gathered = 0, pending = 0, o = 0;
    for (std::uint32_t j = 0; j < sourceBytes && o < outBytes; ++j) {
        gathered = (gathered << perByte | kBitGather.bits[p][row[j]]) & 0xFFFu;
        pending += perByte;
        if (pending >= 8) {
            pending -= 8;
            out[o++] = static_cast<std::uint8_t>(gathered >> pending);
        }
    }
    if (o < outBytes) out[o] = static_cast<std::uint8_t>(gathered << (8 - pending));
    if (columns % 8 != 0) out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (columns % 8));
}

// The same for a 4-bit image: every pass takes the same nibble of every
// byte, or of every second or fourth byte; an odd last pixel leaves the low
// nibble 0.
void PickNibbles(int p, const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) {
    const Adam7Pass& pass = kAdam7[p];
    const std::uint32_t columns = PassColumns(pass, width);
    const std::uint32_t step = pass.columnStep / 2;
    const unsigned shift = pass.startColumn % 2 == 0 ? 4 : 0;
    const std::uint8_t* source = row + pass.startColumn / 2;
    std::uint32_t k = 0;
    for (; k + 1 < columns; k += 2) {
        const unsigned high = source[k * step] >> shift & 0x0Fu;
        const unsigned low = source[(k + 1) * step] >> shift & 0x0Fu;
        out[k / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (k < columns)
        out[k / 2] = static_cast<std::uint8_t>((source[k * step] >> shift & 0x0Fu) << 4);
}

// One image's passes, a row at a time. Pass 7 holds every odd image row
// whole: one block copy per row, except that true colour has its blue and red
// bytes exchanged on the way; the other passes pick their columns, pixel by
// pixel from byte and true-colour rows, a source byte at a time from packed
// ones.
class PassLayout {
public:
    PassLayout(const std::uint8_t* firstPixel, std::uint32_t width, std::uint32_t height,
               std::uint8_t filterByte, std::uint32_t pixelBits)
        : firstPixel_(firstPixel),
          width_(width),
          height_(height),
          stride_(static_cast<std::uint32_t>(DibStride(width, pixelBits))),
          pixelBits_(pixelBits),
          // Only the byte variants write the filter byte they are given.
          filterByte_(pixelBits >= 8 ? filterByte : 0) {}

    // Bytes of one row of pass `p` (0 to 6) with its filter byte; 0 for an
    // empty pass.
    std::uint32_t RowBytes(int p) const {
        const std::uint32_t columns = PassColumns(kAdam7[p], width_);
        if (columns == 0 || PassRows(kAdam7[p], height_) == 0) return 0;
        return FilteredRowBytes(columns, pixelBits_);
    }

    // Writes the row of pass `p` taken from image row `r`. Packed rows of
    // passes 1 to 6 end with their unused bits 0; those of pass 7 carry what
    // the DIB holds there.
    void WriteRow(int p, std::uint32_t r, std::uint8_t* out) const {
        const std::uint8_t* source = DibRow(firstPixel_, height_, stride_, r);
        *out++ = filterByte_;
        if (p == 6) {
            const std::uint32_t rowBytes = FilteredRowBytes(width_, pixelBits_) - 1;
            if (pixelBits_ == 24)
                ReorderTrueColour(out, source, static_cast<std::int32_t>(rowBytes));
            else
                std::memcpy(out, source, rowBytes);
            return;
        }
        switch (pixelBits_) {
            case 24:
                PickColumns<Copy24>(kAdam7[p], source, out);
                break;
            case 8:
                PickColumns<Copy8>(kAdam7[p], source, out);
                break;
            case 4:
                PickNibbles(p, source, width_, out);
                break;
            default:
                PickBits(p, source, width_, out);
                break;
        }
    }

private:
    template <typename Variant>
    void PickColumns(const Adam7Pass& pass, const std::uint8_t* source, std::uint8_t* out) const {
        std::uint32_t k = 0;
        for (std::uint32_t c = pass.startColumn; c < width_; c += pass.columnStep)
            Variant::Put(out, k++, source, c);
    }

    const std::uint8_t* firstPixel_;
    std::uint32_t width_, height_, stride_, pixelBits_;
    std::uint8_t filterByte_;
};

bool IsCutForPasses(std::uint32_t pixelBits) {
    return pixelBits == 1 || pixelBits == 4 || pixelBits == 8 || pixelBits == 24;
}

// The passes in file order, laid out a strip of whole rows at a time.
class PassStrips : public RowSource {
public:
    PassStrips(const PassLayout& layout, std::uint32_t height, std::uint8_t* strip,
               std::uint32_t stripBytes)
        : layout_(layout), height_(height), strip_(strip), stripBytes_(stripBytes) {
        SkipEmptyPasses();
    }

    const std::uint8_t* Next(std::uint32_t* bytes) override {
        std::uint32_t used = 0;
        while (pass_ < 7 && stripBytes_ - used >= rowBytes_) {
            layout_.WriteRow(pass_, row_, strip_ + used);
            used += rowBytes_;
            row_ += kAdam7[pass_].rowStep;
            if (row_ >= height_) {
                ++pass_;
                SkipEmptyPasses();
            }
        }
        *bytes = used;
        return strip_;
    }

    // Pass rows are not filtered.
    void Restart(std::int32_t) override {
        pass_ = 0;
        SkipEmptyPasses();
    }

private:
    void SkipEmptyPasses() {
        for (; pass_ < 7; ++pass_) {
            rowBytes_ = layout_.RowBytes(pass_);
            row_ = kAdam7[pass_].startRow;
            if (rowBytes_ != 0) return;
        }
    }

    const PassLayout& layout_;
    std::uint32_t height_;
    std::uint8_t* strip_;
    std::uint32_t stripBytes_;
    int pass_ = 0;
    std::uint32_t row_ = 0, rowBytes_ = 0;
};

// The interlaced layout: the seven passes, unfiltered, of the image kinds
// the passes are cut for.
class InterlacedLayout : public RowLayout {
public:
    InterlacedLayout(const std::uint8_t* firstPixel, const EncodeGeometry& g)
        : layout_(firstPixel, g.width, g.height, 0, g.pixelBits), g_(g) {}
    std::uint64_t ScratchBytes() const override { return 0; }
    bool CanLayOut() const override { return IsCutForPasses(g_.pixelBits); }
    RowSource& Rows(std::uint8_t* scratch, std::uint32_t stripBytes) override {
        return passes_.emplace(layout_, g_.height, scratch, stripBytes);
    }

private:
    const PassLayout layout_;
    const EncodeGeometry& g_;
    std::optional<PassStrips> passes_;
};

}  // namespace

int ExtractPasses(std::uint8_t* passes, const std::uint8_t* firstPixel, std::uint32_t width,
                  std::uint32_t height, std::uint8_t filterByte, std::uint32_t pixelBits) {
    if (!IsCutForPasses(pixelBits)) return 0;
    const PassLayout layout(firstPixel, width, height, filterByte, pixelBits);
    for (int p = 0; p < 7; ++p) {
        const std::uint32_t rowBytes = layout.RowBytes(p);
        if (rowBytes == 0) continue;
        for (std::uint32_t r = kAdam7[p].startRow; r < height; r += kAdam7[p].rowStep) {
            layout.WriteRow(p, r, passes);
            passes += rowBytes;  // a partly filled last byte ends the row
        }
    }
    return 1;
}

ResultCode EncodeInterlaced(IdatStream& idat, const IhdrChunk& header,
                            const std::uint8_t* firstPixel) {
    EncodeGeometry g;
    const ResultCode geometry = InterlacedGeometry(header, &g);
    if (geometry != ResultCode::Ok) return geometry;

    InterlacedLayout layout(firstPixel, g);
    return EncodeLayout(idat, g, layout);
}
