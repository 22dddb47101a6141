// The stream is inflated straight into one row buffer. For the images whose
// DIB row has the same bytes as the PNG row (grey and palette up to 8 bits, and
// 8-bit RGB) the DIB row stored last is the previous row of the next one, so no
// second buffer is needed; that is also why 2-bit widening and the red/blue
// exchange wait until the rows are in: until then every stored row must keep
// the PNG layout. Images with alpha or 16-bit samples keep their own copy of
// the previous PNG row.
#include "sequential_decoder.h"

#include <zlib.h>

#include <cstring>

#include "inflater.h"
#include "plugin/dib_layout.h"
#include "plugin/progress.h"
#include "row_conversions.h"
#include "unfilter.h"

namespace {

bool KeepsOwnPreviousRow(const DecodeGeometry& g) { return g.hasAlpha || g.is16Bit; }

bool IsRgbWithoutAlpha(const DecodeGeometry& g) { return !g.hasAlpha && g.filterDistance >= 3; }

// Converts a reconstructed row (from byte 1 of the row buffer) into its DIB row.
void StoreRow(const DecodeGeometry& g, std::uint8_t* row, std::uint8_t* destination) {
    std::uint32_t bytes = g.rowBytes;
    if (g.is16Bit) {
        ReduceTo8Bit(row, static_cast<std::int32_t>(g.rowBytes));
        bytes = g.rowBytes / 2;
    }
    if (g.hasAlpha) {
        DropAlpha(destination, row, static_cast<std::int32_t>(bytes),
                  static_cast<std::int32_t>(g.keptChannels));
    } else {
        std::memcpy(destination, row, bytes);
    }
}

// Puts stored rows into their final DIB form: 2-bit pixels widened to 4 bits,
// RGB turned into blue-green-red. Only rows that were stored are touched, so a
// partial image has its true colours and the other rows keep the host's bytes.
void FinishRows(const DecodeGeometry& g, std::uint8_t* block, std::uint32_t first,
                std::uint32_t count) {
    if (count == 0) return;
    if (g.twoBit) {
        for (std::uint32_t y = first; y < first + count; ++y) {
            std::uint8_t* row = DibRow(block, g.height, g.stride, y);
            ExpandTwoBitRow(row, row, static_cast<std::int32_t>(g.rowBytes));
        }
    }
    if (IsRgbWithoutAlpha(g)) {
        // The rows first .. first + count - 1 lie back to back in the block,
        // the lowest of them first.
        SwapRedBlue(DibRow(block, g.height, g.stride, first + count - 1), g.width, count);
    }
}

}  // namespace

ResultCode DecodeSequential(const IdatChunk& idat, const DecodeGeometry& g, std::uint8_t* block) {
    const ResultCode started = StartInflater(idat);
    if (started != ResultCode::Ok) return started;

    const std::uint32_t bufferBytes = g.rowBytes + 1;
    // Both buffers start cleared: a final row that the stream delivers only in
    // part carries the bytes of earlier rows or zeros, never undefined memory.
    HeapBuffer rowBuffer(bufferBytes);
    HeapBuffer previousBuffer(KeepsOwnPreviousRow(g) ? bufferBytes : 1);
    if (rowBuffer.get() == nullptr || previousBuffer.get() == nullptr) {
        EndInflater();
        return ResultCode::OutOfMemory;
    }
    std::uint8_t* const row = rowBuffer.get();

    // The top image row, cleared, is the all-zero previous row of the first row.
    std::uint8_t* const top = DibRow(block, g.height, g.stride, 0);
    std::memset(top, 0, g.stride);
    const std::uint8_t* previous = KeepsOwnPreviousRow(g) ? previousBuffer.get() : top;

    beginProgress(0, static_cast<std::int32_t>(g.height) - 1);
    std::uint32_t stored = 0;  // image rows 0 to stored - 1 hold decoded data
    ResultCode result = ResultCode::Ok;
    for (;;) {
        const int inflated = InflateInto(row, bufferBytes);
        const bool streamEnded = inflated == Z_STREAM_END;
        if (!streamEnded && InflaterRoomLeft() != 0) {
            result = ResultCode::Failed;  // broken off or damaged
            break;
        }
        UnfilterRow(row[0], previous, row + 1, static_cast<std::int32_t>(g.rowBytes),
                    static_cast<std::int32_t>(g.filterDistance));
        if (KeepsOwnPreviousRow(g)) std::memcpy(previousBuffer.get(), row + 1, g.rowBytes);
        // The row that ends the stream goes where it belongs, like every other:
        // in a complete stream that is the bottom row; a stream that ends early
        // leaves the rows below it with the host's bytes rather than moving
        // its last row down to the bottom of the image.
        std::uint8_t* const destination = DibRow(block, g.height, g.stride, stored);
        StoreRow(g, row + 1, destination);
        if (!KeepsOwnPreviousRow(g)) previous = destination;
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
    FinishRows(g, block, 0, stored);
    endProgress();
    return result;
}
