#include "interlaced_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "adam7.h"
#include "inflater.h"
#include "plugin/dib_layout.h"
#include "plugin/progress.h"
#include "row_store.h"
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
        : g_(g),
          row_(row),
          line_(line),
          first_(pass.startColumn),
          step_(pass.columnStep),
          sampleBytes_(g.is16Bit ? 2 : 1),
          pixelBytes_(g.bitsPerPixel / 8) {}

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

    // Grey and palette pixels of 8 bits and 16-bit grey: the (high) byte of
    // the first sample; a grey pixel's alpha is not taken.
    void PlaceBytes() const {
        const std::uint8_t* pixel = row_;
        for (std::uint32_t x = first_; x < g_.width; x += step_, pixel += pixelBytes_)
            line_[x] = pixel[0];
    }

    // Red, green, blue (their high bytes; alpha not taken) as blue, green, red.
    void PlaceColours() const {
        const std::uint8_t* pixel = row_;
        const std::uint32_t z = sampleBytes_;
        for (std::uint32_t x = first_; x < g_.width; x += step_, pixel += pixelBytes_) {
            std::uint8_t* out = line_ + 3 * std::size_t{x};
            const std::uint8_t red = pixel[0];
            out[0] = pixel[2 * z];
            out[1] = pixel[z];
            out[2] = red;
        }
    }

    const DecodeGeometry& g_;
    const std::uint8_t* row_;  // reconstructed, 16-bit samples as they are
    std::uint8_t* line_;
    std::uint32_t first_, step_, sampleBytes_, pixelBytes_;
};

void PlacePassRow(const DecodeGeometry& g, const Adam7Pass& pass, const std::uint8_t* row,
                  std::uint32_t y, std::uint8_t* block) {
    PassRowPlacer(g, pass, row, DibRow(block, g.height, g.stride, y)).Place();
}

std::uint32_t PassRowBytes(const DecodeGeometry& g, const Adam7Pass& pass) {
    const std::uint32_t columns = PassColumns(pass, g.width);
    return static_cast<std::uint32_t>((std::uint64_t{columns} * g.bitsPerPixel + 7) / 8);
}

// Everything the seven passes inflate to, filter bytes included.
std::uint64_t InflatedImageBytes(const DecodeGeometry& g) {
    std::uint64_t total = 0;
    for (const Adam7Pass& pass : kAdam7)
        if (PassColumns(pass, g.width) != 0)
            total += std::uint64_t{PassRows(pass, g.height)} * (PassRowBytes(g, pass) + 1);
    return total;
}

// Reads the rows of each pass several at a time, as the stream delivers them
// in runs of whole rows, each row unfiltered against the one before it there,
// the first of a run against a copy of the last row of the run before. The
// progress value of a row is the inflated total at the end of that row.
class PassDecoder {
public:
    PassDecoder(const DecodeGeometry& g, std::uint8_t* block, std::uint8_t* previous)
        : g_(g), block_(block), previous_(previous) {}

    // Decodes every row of one pass; anything but Placed ends the image.
    RowOutcome DecodePass(InflatedStream& stream, const Adam7Pass& pass, bool wholeRows) {
        const std::uint32_t rows = PassRows(pass, g_.height);
        if (PassColumns(pass, g_.width) == 0 || rows == 0)
            return RowOutcome::Placed;  // no data in the stream
        const std::uint32_t passRowBytes = PassRowBytes(g_, pass);
        const std::uint32_t rowBytes = passRowBytes + 1;
        const std::uint32_t perCall = std::max<std::uint32_t>(stream.RunBytes() / rowBytes, 1);
        // Every pass starts against a row of zeros, not the last row of the pass before.
        std::memset(previous_, 0, g_.rowBytes);
        std::uint32_t y = pass.startRow;
        for (std::uint32_t done = 0; done < rows;) {
            const std::uint32_t asked = std::min(perCall, rows - done);
            const std::uint32_t totalBefore = stream.Total();
            std::uint8_t* run = nullptr;
            std::uint32_t produced = 0;
            const int inflated = stream.Next(asked * rowBytes, &run, &produced);
            // Every row delivered in full is placed, even when the call found
            // the stream damaged after it (a wrong check value comes with the
            // last row). A row the stream does not deliver in full is not:
            // pixels the file does not hold keep the host's bytes rather than
            // taking stale bytes of an earlier row.
            const std::uint32_t delivered = produced / rowBytes;
            const std::uint8_t* above = previous_;
            for (std::uint32_t r = 0; r < delivered; ++r, ++done, y += pass.rowStep) {
                std::uint8_t* const row = run + r * rowBytes;
                UnfilterRow(row[0], above, row + 1, static_cast<std::int32_t>(passRowBytes),
                            static_cast<std::int32_t>(g_.filterDistance));
                if (wholeRows) {
                    StoreRow(g_, row + 1, DibRow(block_, g_.height, g_.stride, y));
                } else {
                    PlacePassRow(g_, pass, row + 1, y, block_);
                }
                const std::uint32_t totalAfter = totalBefore + (r + 1) * rowBytes;
                stepProgress(static_cast<std::int32_t>(totalAfter / (g_.rowBytes + 1)));
                above = row + 1;
            }
            if (inflated != Z_OK && inflated != Z_STREAM_END) return RowOutcome::Failed;
            if (produced < asked * rowBytes)
                return inflated == Z_STREAM_END ? RowOutcome::StreamEnded : RowOutcome::Failed;
            // The next run may reuse the bytes of this one.
            std::memcpy(previous_, above, passRowBytes);
        }
        return RowOutcome::Placed;
    }

private:
    const DecodeGeometry& g_;
    std::uint8_t* block_;
    std::uint8_t* previous_;
};

class InterlacedDecoder final : public StreamDecoder {
public:
    InterlacedDecoder(const DecodeGeometry& g, std::uint8_t* block, std::uint8_t* previous)
        : g_(g), passes_(g, block, previous) {}

    ResultCode Decode(InflatedStream& stream) override {
        beginProgress(0, static_cast<std::int32_t>(g_.height));
        RowOutcome outcome = RowOutcome::Placed;
        for (int pass = 0; pass < 7 && outcome == RowOutcome::Placed; ++pass)
            outcome = passes_.DecodePass(stream, kAdam7[pass], pass == 6);
        endProgress();
        return outcome == RowOutcome::Failed ? ResultCode::Failed : ResultCode::Ok;
    }

private:
    const DecodeGeometry& g_;
    PassDecoder passes_;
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
    // The buffer of a run holds at least one full-width row, and at most
    // what the setting allows, so that a setting of one byte asks row by row.
    const std::uint32_t fullRow = g.rowBytes + 1;
    const std::uint64_t imageBytes = InflatedImageBytes(g);
    const auto runBytes = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(std::min<std::uint64_t>(InflateChunkBytes(), imageBytes), fullRow));
    HeapBuffer previous(g.rowBytes);
    if (previous.get() == nullptr) return ResultCode::OutOfMemory;
    InterlacedDecoder decoder(g, block, previous.get());
    return InflateImage(idat, imageBytes, runBytes, fullRow, decoder);
}
