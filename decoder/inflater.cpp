#include "inflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "container/idat_chunk.h"
#include "idat_input.h"
#include "platform/memory.h"
#include "plugin/module_state.h"

namespace {

bool ranOutOfMemory = false;
ResultCode inputFailure = ResultCode::Ok;
std::uint32_t chunkBytes = kDefaultInflateChunkBytes;
std::uint64_t wholeBound = DefaultWholeInflateBound();
InflatePathCounts pathsTaken{};

// The buffer of the whole inflated image (platform::TakeImageBuffer), given
// back when the object goes.
class WholeImageBuffer {
public:
    explicit WholeImageBuffer(std::uint32_t bytes)
        : bytes_(static_cast<std::uint8_t*>(platform::TakeImageBuffer(bytes))), size_(bytes) {}
    ~WholeImageBuffer() {
        if (bytes_ != nullptr) platform::ReturnImageBuffer(bytes_, size_);
    }
    WholeImageBuffer(const WholeImageBuffer&) = delete;
    WholeImageBuffer& operator=(const WholeImageBuffer&) = delete;

    std::uint8_t* get() const { return bytes_; }

private:
    std::uint8_t* bytes_;
    std::uint32_t size_;
};

// The whole inflated image in one buffer, handed out run by run.
class WholeStream final : public InflatedStream {
public:
    WholeStream(std::uint8_t* bytes, std::uint32_t size) : bytes_(bytes), size_(size) {}

    std::uint32_t RunBytes() const override { return size_; }

    int Next(std::uint32_t bytes, std::uint8_t** data, std::uint32_t* produced) override {
        const std::uint32_t given = std::min(bytes, size_ - total_);
        *data = bytes_ + total_;
        *produced = given;
        total_ += given;
        return total_ == size_ ? Z_STREAM_END : Z_OK;
    }

    std::uint32_t Total() const override { return total_; }

private:
    std::uint8_t* bytes_;
    std::uint32_t size_;
    std::uint32_t total_ = 0;
};

// The module-wide zStream, one partial-flush inflate call per run, into a
// buffer that every run reuses, its input taken piece by piece from an
// IdatInput whenever zlib has used up the piece before.
//
// A run gets the answer one inflate call over the whole stream at once would
// give: zlib goes on past a full output as far as the stream's input lets it
// without output (the end of the last block and the check value, which is how
// the run that ends the stream comes with Z_STREAM_END), so a piece that runs
// out is followed by the next one until zlib stops for want of output, finds
// the end or an error, or the input ends; and Z_BUF_ERROR, zlib's "no progress
// possible", stands only when the whole run made none.
class ZlibStream final : public InflatedStream {
public:
    ZlibStream(IdatInput& input, std::uint8_t* buffer, std::uint32_t runBytes)
        : input_(input), buffer_(buffer), runBytes_(runBytes) {}

    std::uint32_t RunBytes() const override { return runBytes_; }

    int Next(std::uint32_t bytes, std::uint8_t** data, std::uint32_t* produced) override {
        zStream.next_out = buffer_;
        zStream.avail_out = bytes;
        bool progressed = false;
        int inflated = Z_OK;
        for (;;) {
            if (zStream.avail_in == 0 && !inputEnded_) TakeNextPiece();
            const uInt inBefore = zStream.avail_in;
            const uInt outBefore = zStream.avail_out;
            inflated = inflate(&zStream, Z_PARTIAL_FLUSH);
            if (zStream.avail_in != inBefore || zStream.avail_out != outBefore) progressed = true;
            const bool wantsInput = zStream.avail_in == 0 && !inputEnded_;
            if ((inflated == Z_OK || inflated == Z_BUF_ERROR) && wantsInput) continue;
            break;
        }
        if (inflated == Z_BUF_ERROR && progressed) inflated = Z_OK;
        if (inflated == Z_MEM_ERROR) ranOutOfMemory = true;
        if (inflated == Z_DATA_ERROR) ++pathsTaken.zlibDataErrors;
        *data = buffer_;
        *produced = bytes - zStream.avail_out;
        return inflated;
    }

    std::uint32_t Total() const override { return static_cast<std::uint32_t>(zStream.total_out); }

private:
    // A file that fails ends the input where it failed: zlib then finds the
    // stream cut there, and the read reports the failure.
    void TakeNextPiece() {
        const std::uint8_t* piece = nullptr;
        std::uint32_t length = 0;
        const ResultCode read = input_.NextPiece(&piece, &length);
        if (read != ResultCode::Ok) inputFailure = read;
        if (read != ResultCode::Ok || length == 0) {
            inputEnded_ = true;
            return;
        }
        zStream.next_in = const_cast<Bytef*>(piece);
        zStream.avail_in = length;
    }

    IdatInput& input_;
    std::uint8_t* buffer_;
    std::uint32_t runBytes_;
    bool inputEnded_ = false;
};

// True when the zlib stream of `idat` inflates, its check value right, into
// exactly `bytes` bytes at `out`. Input after the check value is not looked
// at, as zlib stops at the stream's end too.
bool InflateWholeStream(const IdatChunk& idat, std::uint8_t* out, std::uint32_t bytes) {
    if (idat.data == nullptr) return false;
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) return false;
    const libdeflate_result answer =
        libdeflate_zlib_decompress(decompressor, idat.data, idat.length, out, bytes, nullptr);
    libdeflate_free_decompressor(decompressor);
    return answer == LIBDEFLATE_SUCCESS;
}

// Starts zStream (memory from the module's heap, a 15-bit window, the zlib
// header and check value expected), its input still to come.
ResultCode StartInflater() {
    RouteZlibToModuleHeap();
    zStream.next_in = Z_NULL;
    zStream.avail_in = 0;
    // inflateInit passes the library's own version and z_stream size, which is
    // what the linked zlib checks the record against.
    const int started = inflateInit(&zStream);
    if (started != Z_OK)
        return started == Z_MEM_ERROR ? ResultCode::OutOfMemory : ResultCode::Failed;
    return ResultCode::Ok;
}

ResultCode InflateThroughZlib(IdatInput& input, std::uint32_t runBytes,
                              std::uint32_t minimumRunBytes, StreamDecoder& decoder) {
    const ResultCode started = StartInflater();
    if (started != ResultCode::Ok) return started;
    HeapBuffer run(runBytes);
    if (run.get() == nullptr) {
        runBytes = minimumRunBytes;
        run.Reset(runBytes);
    }
    ResultCode result = ResultCode::OutOfMemory;
    if (run.get() != nullptr) {
        ++pathsTaken.zlib;
        // Runs stay within the setting, so that a setting of one byte asks
        // row by row whatever the buffer holds.
        ZlibStream stream(input, run.get(), std::min(runBytes, chunkBytes));
        result = decoder.Decode(stream);
    }
    inflateEnd(&zStream);
    return result;
}

}  // namespace

ResultCode InflateImage(IdatInput& input, std::uint64_t imageBytes, std::uint32_t runBytes,
                        std::uint32_t minimumRunBytes, StreamDecoder& decoder) {
    ranOutOfMemory = false;
    inputFailure = ResultCode::Ok;
    if (imageBytes != 0 && imageBytes <= wholeBound) {
        // The one-call inflate needs the whole stream in memory; a gather
        // that fails decodes nothing.
        const ResultCode gathered = input.Gather();
        if (gathered != ResultCode::Ok) return gathered;
        const IdatChunk& idat = input.Gathered();
        const auto bytes = static_cast<std::uint32_t>(imageBytes);
        const WholeImageBuffer whole(bytes);
        if (whole.get() != nullptr && InflateWholeStream(idat, whole.get(), bytes)) {
            ++pathsTaken.whole;
            WholeStream stream(whole.get(), bytes);
            return decoder.Decode(stream);
        }
    }
    return InflateThroughZlib(input, runBytes, minimumRunBytes, decoder);
}

bool InflaterRanOutOfMemory() { return ranOutOfMemory; }

ResultCode InflaterInputFailure() { return inputFailure; }

void SetInflateChunkBytes(std::uint32_t bytes) { chunkBytes = bytes; }

std::uint32_t InflateChunkBytes() { return chunkBytes; }

std::uint64_t DefaultWholeInflateBound() {
    return sizeof(void*) < 8 ? std::uint64_t{64} << 20 : std::uint64_t{1} << 30;
}

void SetWholeInflateBound(std::uint64_t bytes) { wholeBound = bytes; }

std::uint64_t WholeInflateBound() { return wholeBound; }

InflatePathCounts InflatePathsTaken() { return pathsTaken; }

namespace {

std::uint8_t* HeapBytes(std::uint32_t bytes) {
    return bytes == 0 ? nullptr : static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
}

}  // namespace

HeapBuffer::HeapBuffer(std::uint32_t bytes, bool cleared) : bytes_(HeapBytes(bytes)) {
    if (cleared && bytes_ != nullptr) std::memset(bytes_, 0, bytes);
}

void HeapBuffer::Reset(std::uint32_t bytes) {
    if (bytes_ != nullptr) platform::HeapRelease(bytes_);
    bytes_ = HeapBytes(bytes);
}

HeapBuffer::~HeapBuffer() {
    if (bytes_ != nullptr) platform::HeapRelease(bytes_);
}
