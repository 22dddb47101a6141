#include "sequential_encoder.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <optional>

#include "../platform/memory.h"
#include "../plugin/dib_layout.h"
#include "../plugin/module_state.h"
#include "../plugin/progress.h"
#include "encode_geometry.h"
#include "filter_row.h"
#include "row_source.h"
#include "whole_deflate.h"

namespace {

// Large enough that deflate's per-call work does not show, small enough that
// the strip is still in the cache when deflate copies it into its window.
constexpr std::uint32_t kStripTarget = 128 * 1024;

std::uint8_t* AllocateBytes(std::uint32_t bytes) {
    return static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
}

// PNG's rows run top to bottom and hold true colour as red, green, blue; the
// DIB's run bottom to top and hold blue, green, red. The DIB's padding stays
// behind. Each row is filtered against the unfiltered row above it, as PNG
// defines the filters: for palette images that is the DIB row itself, for
// true colour the reordered copy of it kept from the row before. Images of
// fewer than 8 bits per pixel are not filtered.
class FilteredRows : public RowSource {
public:
    // `scratch` holds the strip of `stripBytes`, then ScratchRows(g) rows of
    // g.rowBytes: zeros (the row above the image), one for the trials of a
    // filter chosen per row, and two for reordered true-colour rows.
    FilteredRows(const std::uint8_t* firstPixel, const EncodeGeometry& g, std::uint8_t* scratch,
                 std::uint32_t stripBytes)
        : firstPixel_(firstPixel), g_(g), strip_(scratch), stripBytes_(stripBytes) {
        Restart(g.rowFilter);
        if (ScratchRows(g) == 0) return;
        std::uint8_t* rows = scratch + stripBytes;
        std::memset(rows, 0, g.rowBytes);
        zeros_ = above_ = rows;
        trial_ = rows + g.rowBytes;
        if (g.pixelBits != 24) return;
        reordered_[0] = rows + 2 * std::size_t{g.rowBytes};
        reordered_[1] = rows + 3 * std::size_t{g.rowBytes};
    }

    // Rows of scratch the filtering needs besides the strip: none for images
    // that are not filtered, the row of zeros and the trial row, and for true
    // colour two reordered rows.
    static std::uint32_t ScratchRows(const EncodeGeometry& g) {
        if (g.pixelBits < 8) return 0;
        return g.pixelBits == 24 ? 4 : 2;
    }

    const std::uint8_t* Next(std::uint32_t* bytes) override {
        std::uint32_t used = 0;
        for (; next_ < g_.height && stripBytes_ - used >= g_.rowPitch; ++next_) {
            WriteRow(next_, strip_ + used);
            used += g_.rowPitch;
        }
        *bytes = used;
        return strip_;
    }

    void Restart(std::int32_t filterType) override {
        filter_ = g_.pixelBits >= 8 ? filterType : 0;
        next_ = 0;
        above_ = zeros_;
    }

private:
    void WriteRow(std::uint32_t r, std::uint8_t* out) {
        const std::uint8_t* source = DibRow(firstPixel_, g_.height, g_.dibStride, r);
        const auto length = static_cast<std::int32_t>(g_.rowBytes);
        out[0] = static_cast<std::uint8_t>(filter_);
        if (filter_ == 0) {
            if (g_.pixelBits == 24)
                ReorderTrueColour(out + 1, source, length);
            else
                std::memcpy(out + 1, source, g_.rowBytes);
            return;
        }
        const std::uint8_t* current = source;
        if (g_.pixelBits == 24) {
            std::uint8_t* reordered = reordered_[r % 2];
            ReorderTrueColour(reordered, source, length);
            current = reordered;
        }
        if (filter_ == kFilterPerRow)
            out[0] = static_cast<std::uint8_t>(
                FilterRowChoosing(above_, current, out + 1, trial_, length, g_.filterDistance));
        else
            FilterRowInto(filter_, above_, current, out + 1, length, g_.filterDistance);
        above_ = current;
    }

    const std::uint8_t* firstPixel_;
    const EncodeGeometry& g_;
    std::uint8_t* strip_;
    std::uint32_t stripBytes_;
    std::int32_t filter_ = 0;
    std::uint32_t next_ = 0;
    const std::uint8_t* zeros_ = nullptr;
    const std::uint8_t* above_ = nullptr;
    std::uint8_t* trial_ = nullptr;
    std::uint8_t* reordered_[2] = {nullptr, nullptr};
};

// Gives deflate the buffer's next free room once it has filled what it had;
// false when the buffer cannot grow any further.
bool ProvideRoom(GrowingBuffer& output) {
    if (zStream.avail_out != 0) return true;
    std::uint32_t room = 0;
    zStream.next_out = output.Room(&room);
    zStream.avail_out = room;
    return room != 0;
}

// Runs deflate on what zStream holds until it is done with it: without a
// flush until the whole piece is taken in, with Z_FINISH until the stream
// ends. The buffer grows as deflate fills it; Z_BUF_ERROR when it cannot.
int DeflateInto(GrowingBuffer& output, int flush) {
    for (;;) {
        if (!ProvideRoom(output)) return Z_BUF_ERROR;
        const std::uint32_t room = zStream.avail_out;
        const int status = deflate(&zStream, flush);
        output.Fill(room - zStream.avail_out);
        if (status != Z_OK) return status;
        if (flush == Z_NO_FLUSH && zStream.avail_in == 0) return Z_OK;
    }
}

// Starts the module's zStream at idat.compressionLevel with an empty output
// buffer; false, with the buffer empty, when that cannot be done. The first
// block is taken before deflate's state, so that a heap that cannot give it
// fails the save at once.
bool StartDeflate(IdatStream& idat) {
    idat.data.Clear();
    std::uint32_t room = 0;
    std::uint8_t* firstRoom = idat.data.Room(&room);
    if (firstRoom == nullptr) return false;
    RouteZlibToModuleHeap();
    // The macro passes the version and record size of the zlib the module is
    // built with; zlib's defaults (32 KB window, memory level 8) give the
    // zlib header and Adler-32 trailer PNG requires.
    if (deflateInit(&zStream, idat.compressionLevel) != Z_OK) {
        idat.data.Clear();
        return false;
    }
    zStream.next_out = firstRoom;
    zStream.avail_out = room;
    return true;
}

// A sample of the laid-out data: kSlices pieces spread evenly over it,
// 1/kShare of it in all (at least kLeast bytes, all of it for less data),
// gathered into one block. The same sample of two layouts of the same
// geometry covers the same rows of the image.
class DataSample {
public:
    static constexpr std::uint32_t kSlices = 8;
    static constexpr std::uint32_t kShare = 64;
    static constexpr std::uint32_t kLeast = 32 * 1024;

    explicit DataSample(std::uint32_t dataSize) : dataSize_(dataSize) {
        std::uint32_t bytes = dataSize / kShare;
        if (bytes < kLeast) bytes = kLeast < dataSize ? kLeast : dataSize;
        slice_ = bytes / kSlices;
        if (slice_ == 0) return;
        bytes_ = AllocateBytes(slice_ * kSlices);
    }
    ~DataSample() {
        if (bytes_ != nullptr) platform::HeapRelease(bytes_);
    }
    DataSample(const DataSample&) = delete;
    DataSample& operator=(const DataSample&) = delete;

    bool Held() const { return bytes_ != nullptr; }
    std::uint32_t Size() const { return slice_ * kSlices; }
    const std::uint8_t* Bytes() const { return bytes_; }

    void Gather(const std::uint8_t* data) {
        const std::uint64_t step = (dataSize_ - slice_) / (kSlices - 1);
        for (std::uint32_t i = 0; i < kSlices; ++i)
            std::memcpy(bytes_ + std::size_t{i} * slice_, data + i * step, slice_);
    }

private:
    std::uint32_t dataSize_;
    std::uint32_t slice_ = 0;
    std::uint8_t* bytes_ = nullptr;
};

// zlib's stream of `size` bytes at `data` at idat.compressionLevel into
// `output` (empty on failure).
bool DeflateWithZlib(GrowingBuffer& output, const IdatStream& idat, const std::uint8_t* data,
                     std::uint32_t size) {
    IdatStream other;
    other.compressionLevel = idat.compressionLevel;
    other.data.Reset(output.Limit());
    WholeBuffer piece(data, size);
    const bool made = CompressRows(other, piece, size) == ResultCode::Ok;
    output.Swap(other.data);
    return made;
}

// Which compressor deflates the whole data.
enum class Compressors { kLibdeflate, kZlib };

std::uint32_t SampleStreamLimit(std::uint32_t size) { return size + size / 8 + 1024; }

// The row filter of libdeflate's first stream.
std::int32_t FirstFilter(const IdatStream& idat, const EncodeGeometry& g) {
    return idat.wholeFilter >= 0 ? idat.wholeFilter : g.rowFilter;
}

// The compressors chosen, and the data where it is laid out for libdeflate's
// first stream already.
struct Choice {
    Compressors compressors = Compressors::kLibdeflate;
    const std::uint8_t* laidOut = nullptr;
};

// zlib's stream of a sample against libdeflate's: zlib where it is below
// `percent` of libdeflate's. (Trying both on the whole data where the samples
// are close costs the old time and more on every such image, for a gain of a
// per cent at most.) Whole numbers, so that every build decides alike.
Compressors Compare(std::uint32_t zlibBytes, std::uint32_t libdeflateBytes, std::uint32_t percent) {
    const std::uint64_t zlibShare = std::uint64_t{zlibBytes} * 100;
    return zlibShare < std::uint64_t{libdeflateBytes} * percent ? Compressors::kZlib
                                                                : Compressors::kLibdeflate;
}

// Lays out the data as zlib's path does, then as libdeflate's first stream
// does, and compares the two compressors on a sample of each. libdeflate
// alone where the sample cannot be had, so that a tight heap costs no more.
Choice ChooseCompressors(const IdatStream& idat, RowSource& rows, const EncodeGeometry& g) {
    DataSample sample(g.dataSize);
    if (!sample.Held()) return {};
    std::uint32_t bytes = 0;
    rows.Restart(g.rowFilter);
    const std::uint8_t* data = rows.Next(&bytes);
    if (bytes != g.dataSize) return {};
    sample.Gather(data);
    GrowingBuffer zlib(SampleStreamLimit(sample.Size()));
    const bool zlibMade = DeflateWithZlib(zlib, idat, sample.Bytes(), sample.Size());
    if (FirstFilter(idat, g) != g.rowFilter) {
        rows.Restart(FirstFilter(idat, g));
        data = rows.Next(&bytes);
        if (bytes != g.dataSize) return {};
    }
    Choice choice;
    choice.laidOut = data;
    sample.Gather(data);
    GrowingBuffer libdeflate(SampleStreamLimit(sample.Size()));
    if (zlibMade && DeflateWhole(libdeflate, sample.Bytes(), sample.Size(), idat.wholeLevel))
        choice.compressors = Compare(zlib.Size(), libdeflate.Size(), idat.zlibTrialPercent);
    return choice;
}

// The alternative layout's one-call stream, where the save has one, kept in
// place of idat.data's stream when it is shorter.
void TryAlternative(IdatStream& idat, RowSource& rows, const EncodeGeometry& g) {
    if (idat.alternativeLevel == 0) return;
    rows.Restart(idat.alternativeFilter);
    std::uint32_t bytes = 0;
    const std::uint8_t* data = rows.Next(&bytes);
    GrowingBuffer other(g.outputSize);
    if (bytes == g.dataSize && DeflateWhole(other, data, bytes, idat.alternativeLevel) &&
        other.Size() < idat.data.Size()) {
        idat.data.Swap(other);
        idat.oneCall = true;
    }
}

// libdeflate's one-call streams: the first layout, then the alternative one,
// kept when its stream is shorter. False, with idat.data empty, when the
// first cannot be made.
bool DeflateWithLibdeflate(IdatStream& idat, RowSource& rows, const EncodeGeometry& g,
                           const std::uint8_t* laidOut) {
    std::uint32_t bytes = g.dataSize;
    const std::uint8_t* data = laidOut;
    if (data == nullptr) {
        rows.Restart(FirstFilter(idat, g));
        data = rows.Next(&bytes);
    }
    if (bytes != g.dataSize || !DeflateWhole(idat.data, data, bytes, idat.wholeLevel)) {
        idat.data.Clear();
        return false;
    }
    idat.oneCall = true;
    TryAlternative(idat, rows, g);
    return true;
}

// The whole data in one piece, as a whole strip hands it out. Where the save
// asks for the trial, a sample decides whether libdeflate or zlib deflates
// it, so that no save is much larger than zlib's path makes it; else
// libdeflate does. Where libdeflate cannot make its stream, zlib deflates the
// data as its streaming path lays it out, so that the file is the one that
// path gives; where zlib was chosen and cannot, libdeflate's stream is the
// file. The alternative layout is tried beside either.
ResultCode CompressWhole(IdatStream& idat, RowSource& rows, const EncodeGeometry& g) {
    const Choice choice = idat.zlibTrialPercent != 0 ? ChooseCompressors(idat, rows, g) : Choice{};
    if (choice.compressors == Compressors::kLibdeflate &&
        DeflateWithLibdeflate(idat, rows, g, choice.laidOut))
        return ResultCode::Ok;
    rows.Restart(g.rowFilter);
    idat.data.Reset(g.outputSize);
    const ResultCode zlib = CompressRows(idat, rows, g.dataSize);
    if (choice.compressors != Compressors::kZlib) return zlib;
    // zlib chosen: the alternative is still tried (Best Size stays no larger
    // than Normal's stream), and where zlib could not make its stream,
    // libdeflate's is the file.
    if (zlib == ResultCode::Ok) {
        TryAlternative(idat, rows, g);
        return zlib;
    }
    return DeflateWithLibdeflate(idat, rows, g, nullptr) ? ResultCode::Ok : zlib;
}

// The sequential layout: every image row, filtered, top row first.
class SequentialLayout : public RowLayout {
public:
    SequentialLayout(const std::uint8_t* firstPixel, const EncodeGeometry& g)
        : firstPixel_(firstPixel), g_(g) {}
    std::uint64_t ScratchBytes() const override {
        return std::uint64_t{FilteredRows::ScratchRows(g_)} * g_.rowBytes;
    }
    bool CanLayOut() const override { return true; }
    RowSource& Rows(std::uint8_t* scratch, std::uint32_t stripBytes) override {
        return rows_.emplace(firstPixel_, g_, scratch, stripBytes);
    }

private:
    const std::uint8_t* firstPixel_;
    const EncodeGeometry& g_;
    std::optional<FilteredRows> rows_;
};

// The strip buffer of a save, from the module's heap, followed by the
// layout's scratch.
struct Strip {
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    bool whole = false;  // holds all of the data, for the one-call compressor
};

bool TakeStrip(const IdatStream& idat, const EncodeGeometry& g, std::uint32_t longestRow,
               std::uint32_t extra, Strip* strip) {
    *strip = Strip{};
    if (idat.wholeLevel != 0 && g.dataSize <= WholeDeflateBound() &&
        std::uint64_t{g.dataSize} + extra <= std::numeric_limits<std::int32_t>::max()) {
        strip->bytes = AllocateBytes(g.dataSize + extra);
        if (strip->bytes != nullptr) {
            strip->size = g.dataSize;
            strip->whole = true;
            return true;
        }
    }
    std::uint32_t bytes = kStripTarget / longestRow * longestRow;
    if (bytes < longestRow) bytes = longestRow;
    if (bytes > g.dataSize) bytes = g.dataSize;
    if (std::uint64_t{bytes} + extra > std::numeric_limits<std::int32_t>::max()) return false;
    strip->bytes = AllocateBytes(bytes + extra);
    strip->size = bytes;
    return strip->bytes != nullptr;
}

void ReleaseStrip(Strip* strip) {
    if (strip->bytes != nullptr) platform::HeapRelease(strip->bytes);
    *strip = Strip{};
}

// Limits idat.data to g.outputSize bytes, compresses the g.dataSize bytes
// `rows` hands out into it and reports progress 96.
ResultCode CompressIntoChunk(IdatStream& idat, RowSource& rows, const EncodeGeometry& g,
                             const Strip& strip) {
    idat.data.Reset(g.outputSize);
    idat.oneCall = false;
    const ResultCode result =
        strip.whole ? CompressWhole(idat, rows, g) : CompressRows(idat, rows, g.dataSize);
    stepProgress(96);
    return result;
}

}  // namespace

ResultCode EncodeLayout(IdatStream& idat, const EncodeGeometry& g, RowLayout& layout) {
    const std::uint64_t extra = layout.ScratchBytes();
    Strip strip;
    if (extra > std::numeric_limits<std::int32_t>::max() ||
        !TakeStrip(idat, g, g.rowPitch, static_cast<std::uint32_t>(extra), &strip))
        return ResultCode::OutOfMemory;
    // The rows are laid out (and filtered) as the compressor takes them in;
    // 16 and 48 are part of the progress values a save reports.
    stepProgress(16);
    ResultCode result = ResultCode::Failed;
    if (layout.CanLayOut()) {
        stepProgress(48);
        result = CompressIntoChunk(idat, layout.Rows(strip.bytes, strip.size), g, strip);
    }
    ReleaseStrip(&strip);
    return result;
}

ResultCode EncodeSequential(IdatStream& idat, const IhdrChunk& header,
                            const std::uint8_t* firstPixel) {
    EncodeGeometry g;
    const ResultCode geometry = SequentialGeometry(header, &g);
    if (geometry != ResultCode::Ok) return geometry;
    SequentialLayout layout(firstPixel, g);
    return EncodeLayout(idat, g, layout);
}

ResultCode CompressRows(IdatStream& idat, RowSource& rows, std::uint32_t inputSize) {
    if (!StartDeflate(idat)) return ResultCode::CompressError;
    std::uint32_t handed = 0;
    int status = Z_OK;
    for (;;) {
        std::uint32_t bytes = 0;
        zStream.next_in = const_cast<Bytef*>(rows.Next(&bytes));  // zlib's interface predates const
        if (bytes > inputSize - handed) bytes = inputSize - handed;
        zStream.avail_in = bytes;
        handed += bytes;
        if (handed == inputSize) break;  // the last piece finishes the stream
        if (bytes == 0) {                // the rows ended before the data did
            status = Z_BUF_ERROR;
            break;
        }
        status = DeflateInto(idat.data, Z_NO_FLUSH);
        if (status != Z_OK) break;
    }
    if (status == Z_OK) status = DeflateInto(idat.data, Z_FINISH);
    const bool whole = status == Z_STREAM_END;
    if (deflateEnd(&zStream) != Z_OK || !whole) {
        idat.data.Clear();
        return ResultCode::CompressError;
    }
    CountZlibStream();
    return ResultCode::Ok;
}
