#include "sequential_encoder.h"

#include <zlib.h>

#include <cstring>

#include "../decoder/row_conversions.h"
#include "../platform/memory.h"
#include "../plugin/dib_layout.h"
#include "../plugin/module_state.h"
#include "../plugin/progress.h"
#include "encode_geometry.h"
#include "filter_row.h"

namespace {

std::uint8_t* AllocateBytes(std::uint32_t bytes) {
    return static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
}

// PNG's rows run top to bottom and hold true colour as red, green, blue; the
// DIB's run bottom to top and hold blue, green, red. The DIB's padding stays
// behind.
void LayOutRows(std::uint8_t* rows, const std::uint8_t* firstPixel, const EncodeGeometry& g) {
    for (std::uint32_t r = 0; r < g.height; ++r) {
        std::uint8_t* row = rows + static_cast<std::size_t>(r) * g.rowPitch;
        const std::uint8_t* source = DibRow(firstPixel, g.height, g.dibStride, r);
        row[0] = static_cast<std::uint8_t>(g.rowFilter);
        if (g.pixelBits == 24)
            CopyRgbAsBgr(row + 1, source, static_cast<std::int32_t>(g.rowBytes));
        else
            std::memcpy(row + 1, source, g.rowBytes);
    }
}

// Filters every row against an unfiltered copy of the image taken before the
// first row changes, so that each filtered byte depends on unfiltered
// neighbours only, as PNG defines the filters.
ResultCode FilterRows(std::uint8_t* rows, const EncodeGeometry& g) {
    std::uint8_t* reference = AllocateBytes(g.referenceSize);
    if (reference == nullptr) return ResultCode::OutOfMemory;
    // Copy row 0 is the row of zeros above the image; copy row r + 1 holds
    // image row r. The copy's rows share the row buffer's pitch, so one copy
    // from the first image row's first pixel on fills them all; what lands in
    // the byte between two copy rows (the next row's filter byte) is never read.
    std::memset(reference, 0, g.rowPitch);
    std::memcpy(reference + g.rowPitch, rows + 1, g.dataSize - 1);
    for (std::uint32_t r = 0; r < g.height; ++r)
        FilterRow(g.rowFilter, reference + static_cast<std::size_t>(r) * g.rowPitch,
                  rows + static_cast<std::size_t>(r) * g.rowPitch + 1,
                  static_cast<std::int32_t>(g.rowBytes), g.filterDistance);
    platform::HeapRelease(reference);
    return ResultCode::Ok;
}

}  // namespace

ResultCode CompressIntoChunk(IdatChunk& chunk, std::uint8_t* imageData, const EncodeGeometry& g) {
    ResultCode result = ResultCode::CompressError;
    platform::HeapRelease(chunk.data);
    chunk.data = AllocateBytes(g.outputSize);
    if (chunk.data != nullptr)
        result = CompressImageData(chunk, chunk.data, imageData, g.outputSize, g.dataSize);
    stepProgress(96);
    platform::HeapRelease(imageData);
    return result == ResultCode::Ok ? ResultCode::Ok : ResultCode::CompressError;
}

ResultCode EncodeSequential(IdatChunk& chunk, const IhdrChunk& header,
                            const std::uint8_t* firstPixel) {
    EncodeGeometry g;
    const ResultCode geometry = SequentialGeometry(header, &g);
    if (geometry != ResultCode::Ok) return geometry;

    std::uint8_t* rows = AllocateBytes(g.dataSize);
    if (rows == nullptr) return ResultCode::OutOfMemory;
    stepProgress(16);
    LayOutRows(rows, firstPixel, g);
    stepProgress(48);
    if (g.rowFilter != 0 && FilterRows(rows, g) != ResultCode::Ok) {
        platform::HeapRelease(rows);
        return ResultCode::OutOfMemory;
    }
    return CompressIntoChunk(chunk, rows, g);
}

ResultCode CompressImageData(IdatChunk& chunk, std::uint8_t* output, const std::uint8_t* input,
                             std::uint32_t outputSize, std::uint32_t inputSize) {
    RouteZlibToModuleHeap();
    // The macro passes the version and record size of the zlib the module is
    // built with; zlib's defaults (32 KB window, memory level 8) give the
    // zlib header and Adler-32 trailer PNG requires.
    if (deflateInit(&zStream, chunk.compressionLevel) != Z_OK) return ResultCode::CompressError;

    zStream.next_in = const_cast<Bytef*>(input);  // zlib's interface predates const
    zStream.avail_in = inputSize;
    zStream.next_out = output;
    zStream.avail_out = outputSize;
    // The output room always exceeds what deflate needs for the whole input,
    // so one call finishes; a second with nothing changed lets it drain.
    int status = deflate(&zStream, Z_FINISH);
    if (status == Z_OK) status = deflate(&zStream, Z_FINISH);
    if (status != Z_STREAM_END) {
        deflateEnd(&zStream);
        return ResultCode::CompressError;
    }
    chunk.length = static_cast<std::uint32_t>(zStream.total_out);
    return deflateEnd(&zStream) == Z_OK ? ResultCode::Ok : ResultCode::CompressError;
}
