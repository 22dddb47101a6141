#include "interlaced_decoder.h"

#include <zlib.h>

#include <cstring>

#include "container/adam7.h"
#include "inflater.h"
#include "plugin/dib_layout.h"
#include "plugin/progress.h"
#include "row_conversions.h"
#include "unfilter.h"

namespace {

enum class RowOutcome { Placed, StreamEnded, Failed };

// Scatters the pixels of a reconstructed pass row over their DIB row, one
// loop for each form of pixel. Each pixel lands as PlacePixel would store it
// (the same bits of the same bytes, nothing else touched), without working
// out the form again for every pixel.
class PassRowPlacer {
public:
    PassRowPlacer(const DecodeGeometry& g, const Adam7Pass& pass, const std::uint8_t* row,
                  std::uint8_t* line)
        : g_(g), row_(row), line_(line), first_(pass.startColumn), step_(pass.columnStep) {}

    void Place() const {
        switch (g_.bitsPerPixel) {
            case 1:
                return PlaceBits();
            case 2:
                return PlaceNibbles<2>();
            case 4:
                return PlaceNibbles<4>();
            default:
                return g_.dibBitsPerPixel == 24 ? PlaceColours() : PlaceBytes();
        }
    }

private:
    void PlaceBits() const {
        std::uint32_t k = 0;
        for (std::uint32_t x = first_; x < g_.width; x += step_, ++k) {
            const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
            std::uint8_t& byte = line_[x / 8];
            const bool set = ((row_[k / 8] >> (7 - k % 8)) & 1) != 0;
            byte = static_cast<std::uint8_t>(set ? byte | mask : byte & ~mask);
        }
    }

    // 2- and 4-bit pixels both become one half of a DIB byte.
    template <std::uint32_t Bits>
    void PlaceNibbles() const {
        constexpr std::uint32_t perByte = 8 / Bits;
        std::uint32_t k = 0;
        for (std::uint32_t x = first_; x < g_.width; x += step_, ++k) {
            const std::uint32_t shift = 8 - Bits * (k % perByte + 1);
            const std::uint32_t value = (row_[k / perByte] >> shift) & ((1u << Bits) - 1);
            std::uint8_t& byte = line_[x / 2];
            byte = static_cast<std::uint8_t>(x % 2 == 0 ? (byte & 0x0F) | (value << 4)
                                                        : (byte & 0xF0) | value);
        }
    }

    // Grey and palette pixels of 8 bits (16-bit grey after its reduction):
    // the pixel's first byte; a grey pixel's alpha byte is not taken.
    void PlaceBytes() const {
        const std::uint8_t* pixel = row_;
        for (std::uint32_t x = first_; x < g_.width; x += step_, pixel += g_.pixelStep)
            line_[x] = pixel[0];
    }

    // Red, green, blue (alpha not taken) as blue, green, red.
    void PlaceColours() const {
        const std::uint8_t* pixel = row_;
        for (std::uint32_t x = first_; x < g_.width; x += step_, pixel += g_.pixelStep) {
            std::uint8_t* out = line_ + 3 * std::size_t{x};
            const std::uint8_t red = pixel[0];
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = red;
        }
    }

    const DecodeGeometry& g_;
    const std::uint8_t* row_;
    std::uint8_t* line_;
    std::uint32_t first_, step_;
};

void PlacePassRow(const DecodeGeometry& g, const Adam7Pass& pass, const std::uint8_t* row,
                  std::uint32_t y, std::uint8_t* block) {
    PassRowPlacer(g, pass, row, DibRow(block, g.height, g.stride, y)).Place();
}

// Pass 7 rows are whole image rows: converted and stored in one go.
void StoreFullRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination) {
    const auto sampleBytes = static_cast<std::int32_t>(g.is16Bit ? g.rowBytes / 2 : g.rowBytes);
    if (g.dibBitsPerPixel == 24 && !g.hasAlpha) {
        CopyRgbAsBgr(destination, row, static_cast<std::int32_t>(g.dibRowBytes));
    } else if (g.hasAlpha) {
        DropAlpha(destination, row, sampleBytes, static_cast<std::int32_t>(g.keptChannels));
    } else if (g.twoBit) {
        ExpandTwoBitRow(destination, row, static_cast<std::int32_t>(g.rowBytes));
    } else {
        std::memcpy(destination, row, g.dibRowBytes);
    }
}

class PassDecoder {
public:
    PassDecoder(const DecodeGeometry& g, std::uint8_t* block, std::uint8_t* row,
                std::uint8_t* previous)
        : g_(g), block_(block), row_(row), previous_(previous) {}

    // Decodes every row of one pass; anything but Placed ends the image.
    RowOutcome DecodePass(const Adam7Pass& pass, bool wholeRows) {
        const std::uint32_t columns = PassColumns(pass, g_.width);
        const std::uint32_t rows = PassRows(pass, g_.height);
        if (columns == 0 || rows == 0) return RowOutcome::Placed;  // no data in the stream
        const auto passRowBytes =
            static_cast<std::uint32_t>((std::uint64_t{columns} * g_.bitsPerPixel + 7) / 8);
        // Every pass starts against a row of zeros, not the last row of the pass before.
        std::memset(previous_, 0, g_.rowBytes + 1);
        for (std::uint32_t y = pass.startRow; y < g_.height; y += pass.rowStep) {
            RowOutcome after = RowOutcome::Placed;
            if (InflatePassRow(passRowBytes, &after)) {
                if (wholeRows) {
                    StoreFullRow(g_, row_ + 1, DibRow(block_, g_.height, g_.stride, y));
                } else {
                    PlacePassRow(g_, pass, row_ + 1, y, block_);
                }
                stepProgress(static_cast<std::int32_t>(InflatedTotal() / (g_.rowBytes + 1)));
            }
            if (after != RowOutcome::Placed) return after;
        }
        return RowOutcome::Placed;
    }

private:
    // Inflates, unfilters and reduces one pass row; true when the stream
    // delivered the whole row, which is then placed even if the same call found
    // the stream damaged after it (a wrong check value comes with the last
    // row). A row the stream does not deliver in full is not placed: pixels
    // the file does not hold keep the host's bytes rather than taking stale
    // bytes of an earlier row. `after` tells whether decoding goes on.
    bool InflatePassRow(std::uint32_t passRowBytes, RowOutcome* after) {
        const int inflated = InflateInto(row_, passRowBytes + 1);
        const bool delivered = InflaterRoomLeft() == 0;
        if (inflated != Z_OK && inflated != Z_STREAM_END)
            *after = RowOutcome::Failed;
        else if (!delivered)
            *after = inflated == Z_STREAM_END ? RowOutcome::StreamEnded : RowOutcome::Failed;
        if (!delivered) return false;
        UnfilterRow(row_[0], previous_, row_ + 1, static_cast<std::int32_t>(passRowBytes),
                    static_cast<std::int32_t>(g_.filterDistance));
        std::memcpy(previous_, row_ + 1, passRowBytes);
        if (g_.is16Bit) ReduceTo8Bit(row_ + 1, static_cast<std::int32_t>(passRowBytes));
        return true;
    }

    const DecodeGeometry& g_;
    std::uint8_t* block_;
    std::uint8_t* row_;
    std::uint8_t* previous_;
};

}  // namespace

void PlacePixel(std::uint8_t* block, std::uint32_t value, std::uint32_t height,
                std::uint32_t column, std::uint32_t row, std::uint32_t bits, std::uint32_t stride) {
    std::uint8_t* const line = DibRow(block, height, stride, row);
    switch (bits) {
        case 1: {
            const auto mask = static_cast<std::uint8_t>(0x80u >> (column % 8));
            std::uint8_t& byte = line[column / 8];
            byte = static_cast<std::uint8_t>((value & 1) != 0 ? byte | mask : byte & ~mask);
            break;
        }
        case 2:
        case 4: {
            const std::uint32_t nibble = value & (bits == 2 ? 0x3u : 0xFu);
            std::uint8_t& byte = line[column / 2];
            byte = static_cast<std::uint8_t>(column % 2 == 0 ? (byte & 0x0F) | (nibble << 4)
                                                             : (byte & 0xF0) | nibble);
            break;
        }
        case 8:
        case 16:
            line[column] = static_cast<std::uint8_t>(value);
            break;
        case 24:
        case 32: {
            std::uint8_t* pixel = line + 3 * static_cast<std::size_t>(column);
            pixel[0] = static_cast<std::uint8_t>(value >> 16);
            pixel[1] = static_cast<std::uint8_t>(value >> 8);
            pixel[2] = static_cast<std::uint8_t>(value);
            break;
        }
        default:
            break;
    }
}

ResultCode DecodeInterlaced(const IdatChunk& idat, const DecodeGeometry& g, std::uint8_t* block) {
    const ResultCode started = StartInflater(idat);
    if (started != ResultCode::Ok) return started;
    HeapBuffer rowBuffer(g.rowBytes + 1);
    HeapBuffer previousBuffer(g.rowBytes + 1);
    if (rowBuffer.get() == nullptr || previousBuffer.get() == nullptr) {
        EndInflater();
        return ResultCode::OutOfMemory;
    }
    beginProgress(0, static_cast<std::int32_t>(g.height));
    PassDecoder decoder(g, block, rowBuffer.get(), previousBuffer.get());
    RowOutcome outcome = RowOutcome::Placed;
    for (int pass = 0; pass < 7 && outcome == RowOutcome::Placed; ++pass)
        outcome = decoder.DecodePass(kAdam7[pass], pass == 6);
    EndInflater();
    endProgress();
    return outcome == RowOutcome::Failed ? ResultCode::Failed : ResultCode::Ok;
}
