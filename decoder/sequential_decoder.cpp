// The stream is inflated into a buffer of several whole rows at a time (up to
// 128 KB), so the cost of an inflate call is spread over many rows; a row is
// unfiltered against the one before it in that buffer, and the first row of a
// buffer against a copy of the last row of the one before. Each row goes into
// the block in its final DIB form as it is stored (2-bit pixels widened,
// 16-bit samples reduced, alpha dropped, colours as blue-green-red), so there
// is no pass over the block afterwards, and a stream that breaks off leaves
// every row stored so far in its true colours.
//
// What a host sees is what one inflate call per row gives: zlib produces the
// same bytes and finds the same end, damage or shortage after the same number
// of them however its output is cut up, and a call never asks for rows beyond
// the image. So the rows stored, their progress steps and the result follow
// from where the output stops and why, as they would row by row.
#include "sequential_decoder.h"

#include <zlib.h>

#include <algorithm>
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

// Unfilters a row (the filter byte, then the bytes) against the row above,
// both with their filter bytes, and stores it into its DIB row.
void ReconstructAndStore(const DecodeGeometry& g, std::uint8_t* row, const std::uint8_t* above,
                         std::uint8_t* destination) {
    UnfilterRow(row[0], above + 1, row + 1, static_cast<std::int32_t>(g.rowBytes),
                static_cast<std::int32_t>(g.filterDistance));
    StoreRow(g, row + 1, destination);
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

    const std::uint32_t rowBytes = g.rowBytes + 1;  // with the filter byte
    std::uint32_t chunkRows = InflateChunkBytes() / rowBytes;
    if (chunkRows < 1) chunkRows = 1;
    if (chunkRows > g.height) chunkRows = g.height;
    // Both buffers start cleared: the row above the first row is all zeros,
    // and a last row that the stream delivers only in part carries the bytes
    // of earlier rows or zeros, never undefined memory. Where memory is short
    // for several rows, one row per call does the same work.
    HeapBuffer above(rowBytes);
    HeapBuffer chunk(chunkRows * rowBytes);
    if (chunk.get() == nullptr) {
        chunkRows = 1;
        chunk.Reset(rowBytes);
    }
    if (above.get() == nullptr || chunk.get() == nullptr) {
        EndInflater();
        return ResultCode::OutOfMemory;
    }

    // The top image row is cleared before anything is inflated: a stream that
    // breaks off before its first row is complete leaves it all zeros.
    std::memset(DibRow(block, g.height, g.stride, 0), 0, g.stride);

    beginProgress(0, static_cast<std::int32_t>(g.height) - 1);
    std::uint32_t stored = 0;  // image rows 0 to stored - 1 hold decoded data
    const std::uint8_t* previous = above.get();
    ResultCode result = ResultCode::Ok;
    for (;;) {
        const std::uint32_t rows = std::min(chunkRows, g.height - stored);
        const int inflated = InflateInto(chunk.get(), rows * rowBytes);
        const bool streamEnded = inflated == Z_STREAM_END;
        const std::uint32_t produced = rows * rowBytes - InflaterRoomLeft();
        const std::uint32_t wholeRows = produced / rowBytes;
        const std::uint32_t partBytes = produced % rowBytes;
        bool endedOnRow = false;
        for (std::uint32_t r = 0; r < wholeRows; ++r) {
            std::uint8_t* const row = chunk.get() + r * rowBytes;
            ReconstructAndStore(g, row, previous, DibRow(block, g.height, g.stride, stored));
            previous = row;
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
                std::uint8_t* const row = chunk.get() + wholeRows * rowBytes;
                FillUndelivered(g, row, previous, partBytes);
                ReconstructAndStore(g, row, previous, DibRow(block, g.height, g.stride, stored));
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
        std::memcpy(above.get(), previous, rowBytes);
        previous = above.get();
    }
    EndInflater();
    endProgress();
    return result;
}
