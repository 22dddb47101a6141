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

void PlacePassRow(const DecodeGeometry& g, const Adam7Pass& pass, const std::uint8_t* row,
                  std::uint32_t y, std::uint8_t* block) {
    StorePassRow(g, row, pass.startColumn, pass.columnStep, DibRow(block, g.height, g.stride, y));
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

ResultCode DecodeInterlaced(IdatInput& input, const DecodeGeometry& g, std::uint8_t* block) {
    // The buffer of a run holds at least one full-width row, and at most
    // what the setting allows, so that a setting of one byte asks row by row.
    const std::uint32_t fullRow = g.rowBytes + 1;
    const std::uint64_t imageBytes = InflatedImageBytes(g);
    const auto runBytes = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(std::min<std::uint64_t>(InflateChunkBytes(), imageBytes), fullRow));
    HeapBuffer previous(g.rowBytes);
    if (previous.get() == nullptr) return ResultCode::OutOfMemory;
    InterlacedDecoder decoder(g, block, previous.get());
    return InflateImage(input, imageBytes, runBytes, fullRow, decoder);
}
