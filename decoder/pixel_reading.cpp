// Decoding a PNG file's pixels into the host's block: fioReadDIBImg.
#include "pixel_reading.h"

#include "container/chunk_search.h"
#include "container/file_window.h"
#include "container/ihdr_chunk.h"
#include "decode_geometry.h"
#include "idat_input.h"
#include "inflater.h"
#include "interlaced_decoder.h"
#include "plugin/module_call.h"
#include "plugin/pixel_block.h"
#include "plugin/wait_cursor.h"
#include "reviru32.h"
#include "sequential_decoder.h"

namespace {
constexpr std::int32_t kIhdrOffset = 8;  // right after the signature
}  // namespace

ResultCode DecodeImage(IdatInput& input, ChunkSource& file, const PixelBlock& block) {
    IhdrChunk ihdr;
    const ResultCode read = ihdr.ReadFrom(file, kIhdrOffset);
    if (read != ResultCode::Ok) return read;
    // The same mapping and limits as fioReadHeader: a header that the host
    // could not have been told about gets no pixels, so no size the decoders
    // use can exceed the block the host sized from the record.
    DecodeGeometry geometry{};
    const ResultCode mapped = ComputeDecodeGeometry(ihdr, &geometry);
    if (mapped != ResultCode::Ok) return mapped;
    // The file may have changed since fioReadHeader told the host the size:
    // a movable block that cannot take this header's image gets nothing.
    if (!block.Holds(geometry.blockBytes)) return ResultCode::BadArgument;
    // Any nonzero interlace byte counts as Adam7, the only method there is.
    std::uint8_t* const firstByte = block.firstByte();
    const ResultCode decoded = ihdr.interlaceMethod != 0
                                   ? DecodeInterlaced(input, geometry, firstByte)
                                   : DecodeSequential(input, geometry, firstByte);
    // zlib's refusals and a file that fails under the stream look like a
    // damaged stream to the decoders.
    if (InflaterRanOutOfMemory()) return ResultCode::OutOfMemory;
    const ResultCode inputFailure = InflaterInputFailure();
    return inputFailure != ResultCode::Ok ? inputFailure : decoded;
}

extern "C" int32_t RV_API fioReadDIBImg(RvFile file, ImageBuffer* buffer, int32_t offset) {
    const ModuleCall call;
    if (!call.entered()) return 0;
    WaitCursor waitCursor;
    PixelBlock pixels(buffer, offset);
    if (pixels.firstByte() == nullptr) return 0;
    FileWindow window(file);
    const std::int32_t position = FindChunk(window, "IDAT", 0);
    if (position == -1 || position == 0) return 0;
    IdatInput input(window, position);
    // What the decoder meets in the stream does not reach the host: a damaged
    // or short file still shows what it holds. The read fails for what is no
    // fault of the file and leaves the image short: memory that runs out, or a
    // file that fails to seek or read (the header fioReadHeader read included),
    // or a movable block too small for the header read now.
    const ResultCode decoded = DecodeImage(input, window, pixels);
    const bool failed = decoded == ResultCode::OutOfMemory || decoded == ResultCode::ReadError ||
                        decoded == ResultCode::SeekError || decoded == ResultCode::BadArgument;
    return failed ? 0 : 1;
}
