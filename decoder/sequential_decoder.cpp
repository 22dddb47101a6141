// The stream is inflated into one of two row buffers, which take turns: the
// row just reconstructed stays where it is as the previous row of the next
// one, so no row is copied for the sake of unfiltering. Each row goes into the
// block in its final DIB form as it is stored (2-bit pixels widened, 16-bit
// samples reduced, alpha dropped, colours as blue-green-red), so there is no
// pass over the block afterwards, and a stream that breaks off leaves every
// row stored so far in its true colours.
#include "sequential_decoder.h"

#include <zlib.h>

#include <cstring>

#include "inflater.h"
#include "plugin/dib_layout.h"
#include "plugin/progress.h"
#include "row_conversions.h"
#include "unfilter.h"

namespace {

// Converts a reconstructed row (from byte 1 of a row buffer, which stays as it
// is) into its DIB row.
void StoreRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination) {
    if (g.twoBit) {
        ExpandTwoBitRow(destination, row, static_cast<std::int32_t>(g.rowBytes));
    } else if (!g.hasAlpha && !g.is16Bit && g.filterDistance < 3) {
        std::memcpy(destination, row, g.rowBytes);  // grey and palette: the same bytes
    } else {
        const std::uint32_t sampleBytes = g.is16Bit ? 2 : 1;
        const std::uint32_t samples = g.bitsPerPixel / (8 * sampleBytes);
        ConvertRowToDib(destination, row, g.width, sampleBytes, samples, g.keptChannels);
    }
}

// A last row that the stream delivers only in part is stored all the same.
// The bytes it does not deliver are those the row buffer held before, in the
// form a single, reused buffer would have held them: the row above, with its
// 16-bit samples reduced in place (the first half of the bytes then holding
// the high bytes, the second half as they were). `other` is that row's buffer.
void FillUndelivered(const DecodeGeometry& g, std::uint8_t* buffer, const std::uint8_t* other,
                     std::uint32_t delivered) {
    const std::uint32_t bufferBytes = g.rowBytes + 1;
    for (std::uint32_t j = delivered; j < bufferBytes; ++j) {
        const std::uint32_t k = j - 1;  // the byte of the row; j = 0 is the filter byte
        const bool reduced = g.is16Bit && j >= 2 && 2 * k < g.rowBytes;
        buffer[j] = other[reduced ? 1 + 2 * k : j];
    }
}

}  // namespace

ResultCode DecodeSequential(const IdatChunk& idat, const DecodeGeometry& g, std::uint8_t* block) {
    const ResultCode started = StartInflater(idat);
    if (started != ResultCode::Ok) return started;

    const std::uint32_t bufferBytes = g.rowBytes + 1;
    // Both buffers start cleared: the one not yet written is the all-zero
    // previous row of the first row, and a last row that the stream delivers
    // only in part carries the bytes of earlier rows or zeros, never undefined
    // memory.
    HeapBuffer firstBuffer(bufferBytes);
    HeapBuffer secondBuffer(bufferBytes);
    if (firstBuffer.get() == nullptr || secondBuffer.get() == nullptr) {
        EndInflater();
        return ResultCode::OutOfMemory;
    }
    std::uint8_t* row = firstBuffer.get();
    std::uint8_t* previous = secondBuffer.get();

    // The top image row is cleared before anything is inflated: a stream that
    // breaks off before its first row is complete leaves it all zeros.
    std::memset(DibRow(block, g.height, g.stride, 0), 0, g.stride);

    beginProgress(0, static_cast<std::int32_t>(g.height) - 1);
    std::uint32_t stored = 0;  // image rows 0 to stored - 1 hold decoded data
    ResultCode result = ResultCode::Ok;
    for (;;) {
        const int inflated = InflateInto(row, bufferBytes);
        const bool streamEnded = inflated == Z_STREAM_END;
        const std::uint32_t roomLeft = InflaterRoomLeft();
        if (!streamEnded && roomLeft != 0) {
            result = ResultCode::Failed;  // broken off or damaged
            break;
        }
        if (roomLeft != 0) FillUndelivered(g, row, previous, bufferBytes - roomLeft);
        UnfilterRow(row[0], previous + 1, row + 1, static_cast<std::int32_t>(g.rowBytes),
                    static_cast<std::int32_t>(g.filterDistance));
        // The row that ends the stream goes where it belongs, like every other:
        // in a complete stream that is the bottom row; a stream that ends early
        // leaves the rows below it with the host's bytes rather than moving
        // its last row down to the bottom of the image.
        StoreRow(g, row + 1, DibRow(block, g.height, g.stride, stored));
        std::uint8_t* const done = row;
        row = previous;
        previous = done;
        ++stored;
        if (streamEnded) break;
        // Every row the inflater completes short of the end of the stream has
        // its step, the last image row too when the stream goes on after it.
        stepProgress(static_cast<std::int32_t>(stored) - 1);
        if (stored == g.height) {
            // Every row is in. Rows the stream holds beyond the header's height
            // are not inflated: the block has no room for them. A check value
            // that failed on this last row still counts as a damaged stream.
            if (inflated != Z_OK) result = ResultCode::Failed;
            break;
        }
    }
    EndInflater();
    endProgress();
    return result;
}
