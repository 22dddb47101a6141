/*
 * Checks the walk from chunk to chunk that finds where a type starts. One table of files, wanted
 * types and expected positions drives two tests: a search straight from the handle, and searches
 * through windows of several sizes, where one walk answers many queries and must agree with
 * separate walks. Further tests cover the type comparison, the fixed byte arrays, the walk that
 * stops at the first IDAT, and a file that cannot be read. Throughout, a positive answer is the
 * chunk's position in the file, -1 means the type was not found, and 0 means there was nothing to
 * walk or a length led out of range.
 */
#include "container/chunk_search.h"

#include <gtest/gtest.h>

#include <string>

#include "container/crc32.h"
#include "container/file_window.h"
#include "png_recipe.h"
#include "support/temp_file.h"
#include "support/handle_reads.h"

namespace {

using recipe::Bytes;
using test_file::Access;
using test_file::TempFile;

const char* const kWantedTypes[] = {"IHDR", "IDAT", "PLTE", "pHYs"};

TEST(ChunkTypeEquals, ComparesFourBytesExactly) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"IDAT", "IDAT", 1}, {"idat", "IDAT", 0}, {"pHYs", "PHYS", 0}, {"IDAT", "IDAX", 0},
        {"XDAT", "IDAT", 0}, {"IDATa", "IDATb", 1},  // only four bytes count
        {nullptr, "IDAT", 0}, {"IDAT", nullptr, 0}, {nullptr, nullptr, 0},
    };
    // A null pointer equals nothing, not even another null.
    for (const auto& c : cases)
        EXPECT_EQ(ChunkTypeEquals(c.a, c.b), c.expected)
            << (c.a ? c.a : "null") << " against " << (c.b ? c.b : "null");
}

TEST(FixedBytes, AreTheSignatureAndACompleteIendChunk) {
    EXPECT_EQ(Bytes(PngSignature, PngSignature + 8), recipe::Signature());
    EXPECT_EQ(Bytes(IendChunkBytes, IendChunkBytes + 12), recipe::Iend());
    // The type starts at byte 4, after the length. IEND has no data, so the CRC is that of the
    // four type bytes alone, and a null data pointer with count 0 must be accepted.
    EXPECT_EQ(ChunkCrc(IendChunkBytes + 4, nullptr, 0), 0xAE426082u);
}

// A small well-formed palette file: IHDR at 8, PLTE at 33, pHYs at 48, IDAT at 69, IEND at 84.
const Bytes kWellFormed = recipe::Concat({
    recipe::Signature(), recipe::Ihdr(2, 2, 8, 3), recipe::Chunk("PLTE", {0, 0, 0}),
    recipe::Chunk("pHYs", {0, 0, 0, 1, 0, 0, 0, 1, 1}), recipe::Chunk("IDAT", {1, 2, 3}),
    recipe::Iend()});

// Takes the bytes by value, so the shared well-formed file stays as it is.
Bytes Patched(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

struct SearchCase {
    const char* name;
    Bytes file;
    const char* wanted;
    // Where the signature is expected, not where a chunk starts.
    std::int32_t offset;
    // Counted from the start of the file and not from the offset: with 4 bytes of junk in front,
    // IDAT at 69 is expected at 73.
    std::int32_t expected;
};

std::vector<SearchCase> SearchCases() {
    // The length rows start with a chunk at 8, so the next one would be at 8 + 12 + length. With
    // 0xFFFFFFF4, 12 + length is 0 in 32 bits, and a wrapping walk would stay on the same chunk
    // for ever. 0x7FFFFFF0 leads to 2147483652, past the largest signed 32-bit position, and gives
    // 0. 0x7FFFFFFF - 20 leads exactly to that largest position, so the walk goes on, finds the
    // file ended and gives -1.
    std::vector<SearchCase> cases = {
        {"IHDR", kWellFormed, "IHDR", 0, 8},
        {"PLTE", kWellFormed, "PLTE", 0, 33},
        {"pHYs", kWellFormed, "pHYs", 0, 48},
        {"IDAT", kWellFormed, "IDAT", 0, 69},
        {"IEND", kWellFormed, "IEND", 0, 84},
        {"absent type", kWellFormed, "tEXt", 0, -1},
        {"types compare with their case", kWellFormed, "idat", 0, -1},
        {"signature at an offset", recipe::Concat({recipe::Text("junk"), kWellFormed}), "IDAT", 4,
         73},
        {"offset that misses the signature", kWellFormed, "IHDR", 1, 0},
        {"negative offset", kWellFormed, "IHDR", -8, 0},
        {"two pHYs give the first",
         recipe::MinimalFile({recipe::Chunk("pHYs", Bytes(9, 1)), recipe::Chunk("pHYs", Bytes(9, 2))}),
         "pHYs", 0, 33},
        {"found after IEND", recipe::Concat({kWellFormed, recipe::Chunk("zzZz", {5})}), "zzZz", 0,
         96},
        {"wrong CRCs and odd types are walked",
         recipe::MinimalFile({recipe::ChunkWithCrc("1;?~", {1, 2}, 0), recipe::ChunkWithCrc("IDAT", {}, 5)}),
         "IDAT", 0, 47},
        {"the walk does not check type bytes",
         recipe::MinimalFile({recipe::Chunk(Bytes{0xFF, 0x80, 0x00, 'x'}, {1}), recipe::Chunk("IDAT", {})}),
         "IDAT", 0, 46},
        {"file ends inside a chunk's data",
         recipe::Concat({recipe::Signature(), recipe::Ihdr(1, 1, 8, 0), recipe::ChunkHeader(50, "IDAT"),
                         Bytes(10, 0)}),
         "pHYs", 0, -1},
        {"file ends inside a header",
         recipe::Concat({recipe::Signature(), recipe::Ihdr(1, 1, 8, 0), Bytes(3, 0)}), "IDAT",
         0, -1},
        {"a length that would wrap",
         recipe::Concat({recipe::Signature(), recipe::ChunkHeader(0xFFFFFFF4u, "tEXt"), Bytes(8, 0),
                         recipe::Iend()}),
         "IEND", 0, 0},
        {"a length beyond what a position can say",
         recipe::Concat({recipe::Signature(), recipe::ChunkHeader(0x7FFFFFF0u, "tEXt"), Bytes(8, 0),
                         recipe::Iend()}),
         "IEND", 0, 0},
        {"the longest length that still reaches a position",
         recipe::Concat({recipe::Signature(), recipe::ChunkHeader(0x7FFFFFFFu - 20, "tEXt")}), "IEND", 0,
         -1},
    };
    for (const char* wanted : kWantedTypes) {
        cases.push_back({"only a signature", recipe::Signature(), wanted, 0, -1});
        cases.push_back({"empty file", {}, wanted, 0, 0});
        cases.push_back({"short file", recipe::Cut(kWellFormed, 7), wanted, 0, 0});
        // One flipped bit in any of the eight signature bytes must be enough for 0, whichever type
        // is wanted.
        for (std::size_t at = 0; at < 8; ++at)
            cases.push_back({"damaged signature",
                             Patched(kWellFormed, at, static_cast<std::uint8_t>(kWellFormed[at] ^ 0x20)),
                             wanted, 0, 0});
    }
    return cases;
}

TEST(FindChunk, FindsTheFirstChunkOfTheTypeOrSaysWhyNot) {
    for (const SearchCase& c : SearchCases()) {
        TempFile file(c.file);
        EXPECT_EQ(FindChunk(file.Handle(), c.wanted, c.offset), c.expected)
            << c.name << ", looking for " << c.wanted;
    }
}

// The reading exports walk a window over the file, of any size against the
// chunks, and ask several questions of one walk: every answer is the one the
// table gives for a walk of its own.
TEST(FindChunks, OneWalkThroughAWindowAnswersEveryTypeAsItsOwnWalkDoes) {
    const char* const types[] = {"IHDR", "IDAT", "PLTE", "pHYs", "IEND", "tEXt", "zzZz"};
    constexpr int kTypes = sizeof types / sizeof types[0];
    for (const SearchCase& c : SearchCases()) {
        TempFile file(c.file);
        // 1 and 5 are smaller than the 8 bytes of a chunk head, so even a single head has to be
        // put together from several fills.
        for (const std::uint32_t capacity : {1u, 5u, 12u, 64u, FileWindow::kWindowBytes}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(capacity));
            FileWindow window(file.Handle(), capacity);
            EXPECT_EQ(FindChunk(window, c.wanted, c.offset), c.expected) << c.wanted;
            ChunkQuery queries[kTypes + 1];
            // 12345 is no expected answer in the table, so a position the walk forgot to set fails
            // the comparison.
            for (int i = 0; i < kTypes; ++i) queries[i] = {types[i], 12345};
            // Often repeats a type from the list, so two queries of one walk ask for the same
            // chunk and both must be answered.
            queries[kTypes] = {c.wanted, 12345};
            // Uses the window that the search above has already moved, so the walk must be able to
            // go back to the start.
            FindChunks(window, c.offset, queries, kTypes + 1);
            EXPECT_EQ(queries[kTypes].position, c.expected) << c.wanted;
            for (int i = 0; i < kTypes; ++i)
                EXPECT_EQ(queries[i].position, FindChunk(file.Handle(), types[i], c.offset))
                    << types[i];
        }
    }
}

// A source that records how far into the file the walk read.
class FarthestRead : public ChunkSource {
public:
    explicit FarthestRead(ChunkSource& inner) : inner_(inner) {}
    Fetched Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                  std::uint32_t* done) override {
        // Counts what was asked for, not what was delivered, so a read that comes back short or
        // fails is recorded too.
        if (position + count > farthest) farthest = position + count;
        return inner_.Fetch(position, buffer, count, done);
    }
    bool Size(std::int64_t* size) override { return inner_.Size(size); }
    std::int64_t farthest = 0;

private:
    // Only a reference: the wrapped source has to outlive this object.
    ChunkSource& inner_;
};

// Chunks that PNG places before the image data are looked for up to the
// first IDAT chunk only: one standing after it is not taken, and a missing
// one costs no walk through the rest of the file.
TEST(FindChunks, ChunksBeforeTheImageDataEndTheWalkAtTheFirstIdat) {
    // IHDR at 8, IDAT at 33, IEND at 46.
    const Bytes withIdat = recipe::MinimalFile({recipe::Chunk("IDAT", {1})});
    // The walk has to read the 8 bytes of the IDAT head to see its type, up to 41, and nothing
    // after that.
    const std::int64_t afterIdatHeader = 33 + 8;
    // The IDAT that ends the walk still answers a query for IDAT itself. A PLTE after it gives -1
    // although the file contains one.
    const struct {
        const char* name;
        Bytes file;
        const char* wanted;
        std::int32_t expected;
        std::int64_t readsUpTo;  // 0: anywhere
    } cases[] = {
        {"before IDAT", kWellFormed, "pHYs", 48, 0},
        {"IDAT itself", kWellFormed, "IDAT", 69, 0},
        {"after IDAT",
         recipe::Concat({recipe::Signature(), recipe::Ihdr(2, 2, 8, 3), recipe::Chunk("IDAT", {1}),
                         recipe::Chunk("PLTE", {0, 0, 0}), recipe::Iend()}),
         "PLTE", -1, afterIdatHeader},
        {"missing, with much after IDAT",
         recipe::Concat({recipe::Cut(withIdat, 46), Bytes(1 << 20, 0), recipe::Iend()}), "pHYs", -1,
         afterIdatHeader},
        {"file ends before any IDAT",
         recipe::Concat({recipe::Signature(), recipe::Ihdr(1, 1, 8, 0)}), "pHYs", -1, 0},
    };
    for (const auto& c : cases) {
        TempFile file(c.file);
        FileWindow window(file.Handle(), 16);
        // Wrapped around the window and not placed beneath it, so it records what the walk asks
        // for; the window's own fills of up to 16 bytes would blur the limit.
        FarthestRead source(window);
        // The third value asks for the walk to end at the first IDAT.
        ChunkQuery query{c.wanted, 12345, true};
        FindChunks(source, 0, &query, 1);
        EXPECT_EQ(query.position, c.expected) << c.name;
        if (c.readsUpTo != 0) {
            EXPECT_LE(source.farthest, c.readsUpTo) << c.name;
        }
    }
}

TEST(FindChunk, AFileThatCannotBeReadGivesZero) {
    // The contents are well formed, so the failing reads alone decide the result: 0, as for a
    // missing signature, and not the -1 of an absent chunk.
    TempFile file(kWellFormed, Access::WriteOnly);
    for (const char* wanted : kWantedTypes) EXPECT_EQ(FindChunk(file.Handle(), wanted, 0), 0);
}

}  // namespace
