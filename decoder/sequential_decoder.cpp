// The stream is inflated into a buffer of several whole rows at a time (up to
// 128 KB), so the cost of an inflate call is spread over many rows; a row is
// unfiltered against the one before it in that buffer, and the first row of a
// buffer against a copy of the last row of the one before. Each row goes into
// the block in its final DIB form as it is stored (2-bit pixels widened,
// 16-bit samples reduced, alpha dropped, colours as blue-green-red): no pass
// over the block follows, and a stream that breaks off leaves every row
// stored so far in its true colours.
//
// The rows stored, their progress steps and the result depend only on where
// the inflated output stops and why, never on how it is cut into runs: zlib
// produces the same bytes and finds the same end, damage or shortage after
// the same number of them however its output is cut up, and no run asks for
// rows beyond the image. A run of one row and a run of many give the host the
// same, which the tests hold the several-row runs to.
#include "sequential_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "inflater.h"
#include "plugin/dib_layout.h"
#include "plugin/progress.h"
#include "row_store.h"
#include "unfilter.h"

namespace {

// Unfilters a row (the filter byte, then the bytes) against the reconstructed
// row above it and stores it into its DIB row.
void ReconstructAndStore(const DecodeGeometry& g, std::uint8_t* row, const std::uint8_t* above,
                         std::uint8_t* destination) {
    UnfilterRow(row[0], above, row + 1, static_cast<std::int32_t>(g.rowBytes),
                static_cast<std::int32_t>(g.filterDistance));
    StoreRow(g, row + 1, destination);
}

// A last row that the stream delivers only in part is stored all the same,
// so that a cut file shows every byte it holds. Its missing bytes are fixed
// ones taken from `above`, the reconstructed row above it, so that the result
// is one defined image for every cut (the golden tables hold it): byte k of
// the row is byte k of `above`, except that in 16-bit images bytes 1 to
// rowBytes / 2 - 1 take byte 2k, the high byte of sample k. A stream that
// holds no bytes at all delivers no filter byte either (zlib finds a stream's
// end in the call that delivers its last byte); it is None then.
void FillUndelivered(const DecodeGeometry& g, std::uint8_t* row, const std::uint8_t* above,
                     std::uint32_t delivered) {
    if (delivered == 0) row[delivered++] = 0;
    for (std::uint32_t j = delivered; j <= g.rowBytes; ++j) {
        const std::uint32_t k = j - 1;  // the byte of the row; j = 0 is the filter byte
        const bool reduced = g.is16Bit && k >= 1 && 2 * k < g.rowBytes;
        row[j] = above[reduced ? 2 * k : k];
    }
}

class SequentialDecoder final : public StreamDecoder {
public:
    // `above` holds one cleared row: the row above the first row.
    SequentialDecoder(const DecodeGeometry& g, std::uint8_t* block, std::uint8_t* above)
        : g_(g), block_(block), above_(above) {}

    ResultCode Decode(InflatedStream& stream) override;

private:
    std::uint8_t* DibRowOf(std::uint32_t y) const { return DibRow(block_, g_.height, g_.stride, y); }

    const DecodeGeometry& g_;
    std::uint8_t* block_;
    std::uint8_t* above_;
};

ResultCode SequentialDecoder::Decode(InflatedStream& stream) {
    const DecodeGeometry& g = g_;
    const std::uint32_t rowBytes = g.rowBytes + 1;  // with the filter byte
    const std::uint32_t chunkRows = std::clamp<std::uint32_t>(stream.RunBytes() / rowBytes, 1, g.height);

    // The top image row is cleared before anything is inflated: a stream that
    // breaks off before its first row is complete leaves it all zeros.
    std::memset(DibRowOf(0), 0, g.stride);

    beginProgress(0, static_cast<std::int32_t>(g.height) - 1);
    std::uint32_t stored = 0;  // image rows 0 to stored - 1 hold decoded data
    const std::uint8_t* previous = above_;
    ResultCode result = ResultCode::Ok;
    for (;;) {
        const std::uint32_t rows = std::min(chunkRows, g.height - stored);
        std::uint8_t* run = nullptr;
        std::uint32_t produced = 0;
        const int inflated = stream.Next(rows * rowBytes, &run, &produced);
        const bool streamEnded = inflated == Z_STREAM_END;
        const std::uint32_t wholeRows = produced / rowBytes;
        const std::uint32_t partBytes = produced % rowBytes;
        bool endedOnRow = false;
        for (std::uint32_t r = 0; r < wholeRows; ++r) {
            std::uint8_t* const row = run + r * rowBytes;
            ReconstructAndStore(g, row, previous, DibRowOf(stored));
            previous = row + 1;
            ++stored;
            // The row that ends the stream has no step of its own; every row
            // the inflater completes short of the end has, the last image row
            // too when the stream goes on after it.
            endedOnRow = streamEnded && r + 1 == wholeRows && partBytes == 0;
            if (endedOnRow) break;
            stepProgress(static_cast<std::int32_t>(stored) - 1);
        }
        if (endedOnRow) break;
        if (produced < rows * rowBytes) {
            // The output stopped inside a row. A stream that ended there
            // still has that row stored, from what it delivered; a stream that
            // broke off or is damaged ends the decoding without it.
            if (streamEnded) {
                std::uint8_t* const row = run + wholeRows * rowBytes;
                FillUndelivered(g, row, previous, partBytes);
                ReconstructAndStore(g, row, previous, DibRowOf(stored));
            } else {
                result = ResultCode::Failed;
            }
            break;
        }
        // Every row asked for arrived. Rows the stream holds beyond the
        // header's height are not inflated: the block has no room for them.
        // Damage found right after the last row (a wrong check value comes
        // with the last row) fails the image, its rows all kept.
        if (inflated != Z_OK || stored == g.height) {
            if (inflated != Z_OK) result = ResultCode::Failed;
            break;
        }
        // The next run may reuse the bytes of this one.
        std::memcpy(above_, previous, g.rowBytes);
        previous = above_;
    }
    endProgress();
    return result;
}

}  // namespace

ResultCode DecodeSequential(IdatInput& input, const DecodeGeometry& g, std::uint8_t* block) {
    const std::uint32_t rowBytes = g.rowBytes + 1;  // with the filter byte
    const std::uint32_t chunkRows =
        std::clamp<std::uint32_t>(InflateChunkBytes() / rowBytes, 1, g.height);
    HeapBuffer above(g.rowBytes, true);
    if (above.get() == nullptr) return ResultCode::OutOfMemory;
    SequentialDecoder decoder(g, block, above.get());
    return InflateImage(input, std::uint64_t{rowBytes} * g.height, chunkRows * rowBytes, rowBytes,
                        decoder);
}
