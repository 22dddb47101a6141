// The input as a PNG file, taken apart chunk by chunk: FindChunk for each
// type the module knows, one walk through a window of a size the input picks
// for all of them at once, and every chunk kind's Read at each chunk the walk
// meets (and at a few offsets that are no chunk at all).
//
// The invariants compare what a Read or FindChunk reports with the input
// bytes themselves: a chunk read whole holds the file's length, type and
// data; an IDAT run holds exactly the data bytes of the consecutive IDAT
// chunks that lie in the file; a position FindChunk returns holds the type
// asked for. Every chunk object gives its buffers back.
#include <cstring>
#include <vector>

#include "container/chunk_search.h"
#include "container/file_window.h"
#include "container/idat_chunk.h"
#include "container/ihdr_chunk.h"
#include "container/phys_chunk.h"
#include "container/plte_chunk.h"
#include "fuzz_support.h"
#include "platform/palette.h"
#include "support/faulty_heap.h"
#include "support/handle_reads.h"

namespace {

constexpr int kMaxChunksWalked = 64;
const char* const kKnownTypes[] = {"IHDR", "PLTE", "IDAT", "IEND", "pHYs"};

struct Input {
    const std::uint8_t* bytes;
    std::size_t size;

    // Whether `count` bytes from `offset` on lie inside the input.
    bool Holds(std::int64_t offset, std::uint64_t count) const {
        return offset >= 0 && std::uint64_t(offset) <= size &&
               count <= size - std::uint64_t(offset);
    }
};

bool IsResultCode(ResultCode result) {
    switch (result) {
        case ResultCode::Failed:
        case ResultCode::Ok:
        case ResultCode::BadArgument:
        case ResultCode::ReadError:
        case ResultCode::SeekError:
        case ResultCode::WriteError:
        case ResultCode::BadHeader:
        case ResultCode::OutOfMemory:
        case ResultCode::CompressError:
            return true;
    }
    return false;
}

// A chunk that Read took whole: what the file holds at `offset`.
void CheckWholeChunk(const PngChunk& chunk, const Input& input, std::int32_t offset) {
    FUZZ_CHECK(input.Holds(offset, 8));
    if (!input.Holds(offset, 8)) return;
    const std::uint8_t* at = input.bytes + offset;
    FUZZ_CHECK(chunk.length == fuzz::BigEndian32(at));
    FUZZ_CHECK(std::memcmp(chunk.type, at + 4, 4) == 0 && chunk.type[4] == 0);
    FUZZ_CHECK(input.Holds(std::int64_t{offset} + 8, chunk.length));
    if (!input.Holds(std::int64_t{offset} + 8, chunk.length)) return;
    FUZZ_CHECK(chunk.length == 0 || chunk.data != nullptr);
    if (chunk.length != 0 && chunk.data != nullptr)
        FUZZ_CHECK(std::memcmp(chunk.data, at + 8, chunk.length) == 0);
}

// The data of the run of IDAT chunks at `offset`, as far as the input holds
// it: a file that ends inside a chunk gives the bytes that are there.
std::vector<std::uint8_t> IdatRun(const Input& input, std::int64_t offset) {
    std::vector<std::uint8_t> run;
    while (input.Holds(offset, 8) && std::memcmp(input.bytes + offset + 4, "IDAT", 4) == 0) {
        const std::uint32_t length = fuzz::BigEndian32(input.bytes + offset);
        const std::int64_t next = offset + 12 + length;
        if (next > INT32_MAX) break;
        const std::uint64_t present = input.size - std::uint64_t(offset + 8);
        const std::uint64_t taken = length < present ? length : present;
        run.insert(run.end(), input.bytes + offset + 8, input.bytes + offset + 8 + taken);
        if (taken != length) break;
        offset = next;
    }
    return run;
}

void ReadAsGeneric(RvFile file, const Input& input, std::int32_t offset) {
    PngChunk chunk;
    // Twice into the same object: a second Read replaces the first one's buffer.
    for (int round = 0; round < 2; ++round) {
        const ResultCode result = ReadFromHandle(chunk, file, offset);
        FUZZ_CHECK(IsResultCode(result));
        if (result == ResultCode::Ok) CheckWholeChunk(chunk, input, offset);
    }
    chunk.Release();
    FUZZ_CHECK(chunk.data == nullptr);
}

void ReadAsHeader(RvFile file, const Input& input, std::int32_t offset) {
    IhdrChunk chunk;
    const ResultCode result = ReadFromHandle(chunk, file, offset);
    FUZZ_CHECK(IsResultCode(result));
    if (result != ResultCode::Ok) return;
    CheckWholeChunk(chunk, input, offset);
    FUZZ_CHECK(std::memcmp(chunk.type, "IHDR", 4) == 0);
    FUZZ_CHECK(chunk.length >= 13 && chunk.rawHeader != nullptr);
    if (chunk.length < 13 || chunk.rawHeader == nullptr) return;
    FUZZ_CHECK(chunk.width == fuzz::BigEndian32(chunk.rawHeader));
    FUZZ_CHECK(std::uint32_t(chunk.height) == fuzz::BigEndian32(chunk.rawHeader + 4));
    FUZZ_CHECK(chunk.bitDepth == chunk.rawHeader[8]);
    FUZZ_CHECK(chunk.channels >= 1 && chunk.channels <= 4);
    (void)chunk.IsGray();
}

void ReadAsImageData(RvFile file, const Input& input, std::int32_t offset) {
    IdatChunk chunk;
    const ResultCode result = ReadFromHandle(chunk, file, offset);
    FUZZ_CHECK(IsResultCode(result));
    if (result != ResultCode::Ok) return;
    const std::vector<std::uint8_t> expected = IdatRun(input, offset);
    FUZZ_CHECK(chunk.length == expected.size());
    FUZZ_CHECK((chunk.length == 0) == (chunk.data == nullptr));
    if (chunk.length == expected.size() && chunk.data != nullptr)
        FUZZ_CHECK(std::memcmp(chunk.data, expected.data(), expected.size()) == 0);
}

void ReadAsResolution(RvFile file, const Input& input, std::int32_t offset) {
    PhysChunk chunk;
    const ResultCode result = ReadFromHandle(chunk, file, offset);
    FUZZ_CHECK(IsResultCode(result));
    if (result != ResultCode::Ok) return;
    CheckWholeChunk(chunk, input, offset);
    // A pHYs too short for its unit byte, or of unknown unit, gives no
    // resolution; a short one is never read past its data.
    if (chunk.length >= 9 && chunk.data != nullptr && chunk.data[8] != 0) {
        FUZZ_CHECK(chunk.pixelsPerUnitX == fuzz::BigEndian32(chunk.data));
        FUZZ_CHECK(chunk.pixelsPerUnitY == fuzz::BigEndian32(chunk.data + 4));
    } else {
        FUZZ_CHECK(chunk.pixelsPerUnitX == 0 && chunk.pixelsPerUnitY == 0);
    }
}

void ReadAsPalette(RvFile file, const Input& input, std::int32_t offset) {
    PlteChunk chunk;
    const ResultCode result = ReadFromHandle(chunk, file, offset);
    FUZZ_CHECK(IsResultCode(result));
    if (result != ResultCode::Ok) return;
    CheckWholeChunk(chunk, input, offset);
    const platform::PaletteHandle palette = chunk.ToPalette();
    if (palette == 0) return;
    // Never more entries than the chunk holds, never a count that wrapped, and
    // no palette at all for a chunk without one whole entry.
    const std::uint32_t entries = platform::PaletteEntryCount(palette);
    FUZZ_CHECK(entries <= chunk.length / 3);
    FUZZ_CHECK(entries != 0);
    std::vector<platform::PaletteEntry> copy(entries);
    if (entries != 0) {
        FUZZ_CHECK(platform::ReadPaletteEntries(palette, 0, entries, copy.data()) == entries);
        for (std::uint32_t i = 0; i < entries; ++i)
            FUZZ_CHECK(copy[i].red == chunk.data[3 * i] && copy[i].green == chunk.data[3 * i + 1] &&
                       copy[i].blue == chunk.data[3 * i + 2]);
    }
    fuzz::DeletePalette(palette);
}

// The chunk reads allocate what a length field declares before they find
// the file too short for it: up to 4 GiB for a file of a few bytes (listed in
// crashers/README.md). Such a read costs seconds under AddressSanitizer and
// shows nothing new each time, so offsets that declare far more data than
// the file holds are left out here; fuzz_read still meets them.
constexpr std::uint64_t kMaxOverrun = 16u << 20;

std::uint64_t DeclaredLength(const Input& input, std::int64_t offset) {
    return input.Holds(offset, 4) ? fuzz::BigEndian32(input.bytes + offset) : 0;
}

// The data lengths of the IDAT run at `offset` added up, as the gather does
// before it allocates.
std::uint64_t DeclaredRunLength(const Input& input, std::int64_t offset) {
    std::uint64_t total = 0;
    while (input.Holds(offset, 8) && std::memcmp(input.bytes + offset + 4, "IDAT", 4) == 0) {
        total += DeclaredLength(input, offset);
        offset += 12 + std::int64_t(DeclaredLength(input, offset));
    }
    return total;
}

void ReadEveryKind(RvFile file, const Input& input, std::int32_t offset) {
    if (DeclaredLength(input, offset) > input.size + kMaxOverrun) return;
    ReadAsGeneric(file, input, offset);
    ReadAsHeader(file, input, offset);
    if (DeclaredRunLength(input, offset) <= input.size + kMaxOverrun)
        ReadAsImageData(file, input, offset);
    ReadAsResolution(file, input, offset);
    ReadAsPalette(file, input, offset);
}

// Where FindChunk must find `type`: the first chunk of that type on the walk
// from the signature, -1 when the file ends first, 0 without a signature or
// when a length leads beyond what a 32-bit file position can say.
std::int32_t ExpectedPosition(const char* type, const Input& input) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (input.size < 8 || std::memcmp(input.bytes, kSignature, 8) != 0) return 0;
    for (std::int64_t position = 8; input.Holds(position, 8);) {
        if (std::memcmp(input.bytes + position + 4, type, 4) == 0)
            return static_cast<std::int32_t>(position);
        position += 12 + std::int64_t{fuzz::BigEndian32(input.bytes + position)};
        if (position > INT32_MAX) return 0;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::PrepareModule();
    const fuzz::MemoryFile file(data, size);
    if (!file.IsOpen()) return 0;
    const Input input{data, size};
    const std::size_t liveBlocks = test_heap::LiveBlocks();

    for (const char* type : kKnownTypes) {
        const std::int32_t position = FindChunk(file.Handle(), type, 0);
        FUZZ_CHECK(position == ExpectedPosition(type, input));
        if (position > 0) ReadEveryKind(file.Handle(), input, position);
    }
    {
        FileWindow window(file.Handle(), 1 + static_cast<std::uint32_t>(size % 97));
        ChunkQuery queries[sizeof kKnownTypes / sizeof kKnownTypes[0]];
        for (std::size_t i = 0; i < sizeof queries / sizeof queries[0]; ++i)
            queries[i] = {kKnownTypes[i], 0};
        FindChunks(window, 0, queries, static_cast<int>(sizeof queries / sizeof queries[0]));
        for (const ChunkQuery& query : queries)
            FUZZ_CHECK(query.position == ExpectedPosition(query.wanted, input));
    }
    // The chunk walk from the first chunk on, as far as the lengths lead.
    std::int64_t offset = 8;
    for (int i = 0; i < kMaxChunksWalked && input.Holds(offset, 8); ++i) {
        ReadEveryKind(file.Handle(), input, static_cast<std::int32_t>(offset));
        offset += 12 + std::int64_t{fuzz::BigEndian32(data + offset)};
    }
    // Offsets that hold no chunk: the last byte, past the end. (Not the
    // start: a signature read as a length asks for 2.3 GB, which a fuzzer
    // counts as running out of memory on every input.)
    for (std::int64_t odd : {std::int64_t(size) - 1, std::int64_t(size) + 4})
        if (odd >= 0 && odd <= INT32_MAX) ReadEveryKind(file.Handle(), input, std::int32_t(odd));
    FUZZ_CHECK(test_heap::LiveBlocks() == liveBlocks);
    return 0;
}
