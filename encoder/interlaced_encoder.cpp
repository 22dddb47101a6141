#include "interlaced_encoder.h"

#include <cstring>

#include "../container/adam7.h"
#include "../decoder/row_conversions.h"
#include "../platform/memory.h"
#include "../plugin/dib_layout.h"
#include "../plugin/progress.h"
#include "encode_geometry.h"
#include "row_source.h"
#include "sequential_encoder.h"

namespace {

// Pixel access of the four variants. Packed pixels are stored most
// significant bits first; storing one leaves the other bits of its byte alone.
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

struct Copy4 {
    static void Put(std::uint8_t* out, std::uint32_t k, const std::uint8_t* row, std::uint32_t c) {
        const unsigned pixel = (row[c / 2] >> (c % 2 == 0 ? 4 : 0)) & 0x0Fu;
        const unsigned shift = k % 2 == 0 ? 4 : 0;
        out[k / 2] = static_cast<std::uint8_t>((out[k / 2] & ~(0x0Fu << shift)) | (pixel << shift));
    }
};

struct Copy1 {
    static void Put(std::uint8_t* out, std::uint32_t k, const std::uint8_t* row, std::uint32_t c) {
        const unsigned pixel = (row[c / 8] >> (7 - c % 8)) & 1u;
        const unsigned shift = 7 - k % 8;
        out[k / 8] = static_cast<std::uint8_t>((out[k / 8] & ~(1u << shift)) | (pixel << shift));
    }
};

// One image's passes, a row at a time. Pass 7 holds every odd image row
// whole: one block copy per row, except that true colour has its blue and red
// bytes exchanged on the way; the other passes pick their columns pixel by
// pixel.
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

    // Writes the row of pass `p` taken from image row `r`. The bits a packed
    // row leaves unused keep what `out` held there.
    void WriteRow(int p, std::uint32_t r, std::uint8_t* out) const {
        const std::uint8_t* source = DibRow(firstPixel_, height_, stride_, r);
        *out++ = filterByte_;
        if (p == 6) {
            const std::uint32_t rowBytes = FilteredRowBytes(width_, pixelBits_) - 1;
            if (pixelBits_ == 24)
                CopyRgbAsBgr(out, source, static_cast<std::int32_t>(rowBytes));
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
                PickColumns<Copy4>(kAdam7[p], source, out);
                break;
            default:
                PickColumns<Copy1>(kAdam7[p], source, out);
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

// The passes in file order, laid out a strip of whole rows at a time. Packed
// rows are cleared first, so that their unused bits carry nothing of the
// strip's earlier contents into the file.
class PassStrips : public RowSource {
public:
    PassStrips(const PassLayout& layout, std::uint32_t height, std::uint32_t pixelBits,
               std::uint8_t* strip, std::uint32_t stripBytes)
        : layout_(layout),
          height_(height),
          clear_(pixelBits < 8),
          strip_(strip),
          stripBytes_(stripBytes) {
        SkipEmptyPasses();
    }

    const std::uint8_t* Next(std::uint32_t* bytes) override {
        std::uint32_t used = 0;
        while (pass_ < 7 && stripBytes_ - used >= rowBytes_) {
            if (clear_) std::memset(strip_ + used, 0, rowBytes_);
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
    bool clear_;
    std::uint8_t* strip_;
    std::uint32_t stripBytes_;
    int pass_ = 0;
    std::uint32_t row_ = 0, rowBytes_ = 0;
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

ResultCode EncodeInterlaced(IdatChunk& chunk, const IhdrChunk& header,
                            const std::uint8_t* firstPixel) {
    EncodeGeometry g;
    const ResultCode geometry = InterlacedGeometry(header, &g);
    if (geometry != ResultCode::Ok) return geometry;

    // Pass 7's rows, whole image rows, are the longest.
    const std::uint32_t stripBytes = StripBytes(g, g.rowPitch);
    auto* strip = static_cast<std::uint8_t*>(platform::HeapAllocate(stripBytes));
    if (strip == nullptr) return ResultCode::OutOfMemory;
    stepProgress(16);
    if (!IsCutForPasses(g.pixelBits)) {
        platform::HeapRelease(strip);
        return ResultCode::Failed;
    }
    stepProgress(48);
    const PassLayout layout(firstPixel, g.width, g.height, 0, g.pixelBits);
    PassStrips rows(layout, g.height, g.pixelBits, strip, stripBytes);
    const ResultCode result = CompressIntoChunk(chunk, rows, g);
    platform::HeapRelease(strip);
    return result;
}
