#include "interlaced_encoder.h"

#include <cstring>

#include "../container/adam7.h"
#include "../decoder/row_conversions.h"
#include "../platform/memory.h"
#include "../plugin/dib_layout.h"
#include "../plugin/progress.h"
#include "encode_geometry.h"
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

// Pass 7 holds every odd image row whole: one block copy per row, except that
// true colour has its blue and red bytes exchanged on the way.
std::uint8_t* CopyWholeRows(std::uint8_t* out, const std::uint8_t* firstPixel, std::uint32_t width,
                            std::uint32_t height, std::uint8_t filterByte,
                            std::uint32_t pixelBits) {
    const Adam7Pass& pass = kAdam7[6];
    const std::uint32_t stride = static_cast<std::uint32_t>(DibStride(width, pixelBits));
    const std::uint32_t rowBytes = FilteredRowBytes(width, pixelBits) - 1;
    for (std::uint32_t r = pass.startRow; r < height; r += pass.rowStep) {
        *out++ = filterByte;
        const std::uint8_t* source = DibRow(firstPixel, height, stride, r);
        if (pixelBits == 24)
            CopyRgbAsBgr(out, source, static_cast<std::int32_t>(rowBytes));
        else
            std::memcpy(out, source, rowBytes);
        out += rowBytes;
    }
    return out;
}

template <typename Variant>
void ExtractWith(std::uint8_t* out, const std::uint8_t* firstPixel, std::uint32_t width,
                 std::uint32_t height, std::uint8_t filterByte, std::uint32_t pixelBits) {
    const std::uint32_t stride = static_cast<std::uint32_t>(DibStride(width, pixelBits));
    for (int p = 0; p < 6; ++p) {
        const Adam7Pass& pass = kAdam7[p];
        const std::uint32_t columns = PassColumns(pass, width);
        if (columns == 0 || PassRows(pass, height) == 0) continue;
        const std::uint32_t rowBytes = FilteredRowBytes(columns, pixelBits) - 1;
        for (std::uint32_t r = pass.startRow; r < height; r += pass.rowStep) {
            *out++ = filterByte;
            const std::uint8_t* source = DibRow(firstPixel, height, stride, r);
            std::uint32_t k = 0;
            for (std::uint32_t c = pass.startColumn; c < width; c += pass.columnStep)
                Variant::Put(out, k++, source, c);
            out += rowBytes;  // a partly filled last byte ends the row
        }
    }
    CopyWholeRows(out, firstPixel, width, height, filterByte, pixelBits);
}

}  // namespace

int ExtractPasses(std::uint8_t* passes, const std::uint8_t* firstPixel, std::uint32_t width,
                  std::uint32_t height, std::uint8_t filterByte, std::uint32_t pixelBits) {
    switch (pixelBits) {
        case 24:
            ExtractWith<Copy24>(passes, firstPixel, width, height, filterByte, 24);
            return 1;
        case 8:
            ExtractWith<Copy8>(passes, firstPixel, width, height, filterByte, 8);
            return 1;
        case 4:
            ExtractWith<Copy4>(passes, firstPixel, width, height, 0, 4);
            return 1;
        case 1:
            ExtractWith<Copy1>(passes, firstPixel, width, height, 0, 1);
            return 1;
        default:
            return 0;
    }
}

ResultCode EncodeInterlaced(IdatChunk& chunk, const IhdrChunk& header,
                            const std::uint8_t* firstPixel) {
    EncodeGeometry g;
    const ResultCode geometry = InterlacedGeometry(header, &g);
    if (geometry != ResultCode::Ok) return geometry;

    auto* passes = static_cast<std::uint8_t*>(platform::HeapAllocate(g.dataSize));
    if (passes == nullptr) return ResultCode::OutOfMemory;
    stepProgress(16);
    // Zeroed, so that the bits a packed row leaves unused carry nothing of the
    // module's heap into the file.
    std::memset(passes, 0, g.dataSize);
    if (ExtractPasses(passes, firstPixel, g.width, g.height, 0, g.pixelBits) == 0) {
        platform::HeapRelease(passes);
        return ResultCode::Failed;
    }
    stepProgress(48);
    return CompressIntoChunk(chunk, passes, g);
}
