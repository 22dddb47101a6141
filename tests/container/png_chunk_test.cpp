/*
 * Checks a chunk object's reading, filling, writing and releasing against real temporary files and
 * a heap that counts its live blocks. Files are built in memory with the 8-byte signature first,
 * so the chunk under test begins at position 8. The ownership tests count the live blocks before
 * an inner scope and again after it, when the chunk's destructor has run. Buffers given to Set
 * come from HeapCopy, because the chunk takes them over and frees them.
 */
#include "container/png_chunk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"
#include "png_recipe.h"
#include "support/faulty_heap.h"
#include "support/handle_reads.h"
#include "support/temp_file.h"

namespace {

using recipe::Bytes;
using recipe::DataOf;
using recipe::HeapCopy;
using test_file::Access;
using test_file::TempFile;

// A file of one chunk after the signature, followed by a marker that shows
// how far a read went.
const Bytes kMarker = recipe::Text("NEXT");

// Cases expected to fail leave the last three fields at their defaults, since the loop moves on
// before it compares them.
struct ReadCase {
    const char* name;
    Bytes chunk;
    ResultCode expected;
    std::uint32_t length = 0;    // when Ok
    const char* type = nullptr;  // when Ok
    std::uint32_t crc = 0;       // when Ok
};

// The reader hands on the stored CRC without judging it, so 0xDEADBEEF comes back as Ok. Type
// bytes up to 0x7F pass even when they are not letters, while one of 0x80 or more in any of the
// four places is a ReadError.
TEST(PngChunkRead, ReadsTheChunkAsItStandsAndEndsRightAfterIt) {
    const ReadCase cases[] = {
        {"length 0", recipe::Chunk("IEND", {}), ResultCode::Ok, 0, "IEND", 0xAE426082u},
        {"data", recipe::Chunk("tEXt", recipe::Text("a=b")), ResultCode::Ok, 3, "tEXt",
         recipe::OracleCrc(recipe::Text("tEXt"), recipe::Text("a=b"))},
        {"wrong CRC accepted", recipe::ChunkWithCrc("IDAT", {1, 2}, 0xDEADBEEFu), ResultCode::Ok, 2,
         "IDAT", 0xDEADBEEFu},
        {"digits and punctuation", recipe::Chunk("1#!9", {7}), ResultCode::Ok, 1, "1#!9", 0},
        {"byte 0x7F", recipe::Chunk(Bytes{'a', 0x7F, 'c', 'd'}, {}), ResultCode::Ok, 0,
         "a\x7F"
         "cd",
         0},
        {"byte 0x80 first", recipe::Chunk(Bytes{0x80, 'b', 'c', 'd'}, {}), ResultCode::ReadError},
        {"byte 0x80 second", recipe::Chunk(Bytes{'a', 0x80, 'c', 'd'}, {}), ResultCode::ReadError},
        {"byte 0xC3 third", recipe::Chunk(Bytes{'a', 'b', 0xC3, 'd'}, {}), ResultCode::ReadError},
        {"byte 0xFF fourth", recipe::Chunk(Bytes{'a', 'b', 'c', 0xFF}, {}), ResultCode::ReadError},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(recipe::Concat({recipe::Signature(), c.chunk, kMarker}));
        PngChunk chunk;
        ASSERT_EQ(ReadFromHandle(chunk, file.Handle(), 8), c.expected);
        if (c.expected != ResultCode::Ok) continue;
        EXPECT_EQ(chunk.length, c.length);
        // Comparing as a C string works because the type field keeps a zero byte after its four
        // characters.
        EXPECT_STREQ(reinterpret_cast<const char*>(chunk.type), c.type);
        // A crc of 0 in the table means it is not compared, as for "1#!9".
        if (c.crc != 0) {
            EXPECT_EQ(chunk.crc, c.crc);
        }
        // The expected data is the chunk without its 8 bytes of length and type and its 4 of CRC:
        // "a=b" makes a chunk of 15 bytes, of which bytes 8 to 10 remain.
        EXPECT_EQ(DataOf(chunk), Bytes(c.chunk.begin() + 8, c.chunk.end() - 4));
        EXPECT_EQ(chunk.data == nullptr, c.length == 0);
        std::uint8_t next[4] = {};
        // This read goes on from wherever the handle stands, so getting the marker proves that the
        // chunk read stopped right after the CRC.
        EXPECT_EQ(platform::LegacyRead(file.Handle(), next, 4), 4);
        EXPECT_EQ(Bytes(next, next + 4), kMarker);
    }
}

// The chunk has 19 bytes: length at 0, type at 4, data at 8 and CRC at 15. The cuts fall before,
// inside and between these fields, the last one a single byte short.
TEST(PngChunkRead, AFileEndingInsideAnyFieldIsAReadErrorAndKeepsNoData) {
    const Bytes chunk = recipe::Chunk("tEXt", recipe::Text("comment"));  // 4 + 4 + 7 + 4
    const struct {
        const char* field;
        std::size_t keep;  // bytes of the chunk the file still holds
    } cuts[] = {{"nothing", 0}, {"length", 2}, {"type", 6},    {"data start", 8},
                {"data", 11},   {"crc", 15},   {"crc end", 18}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.field);
        TempFile file(recipe::Concat({recipe::Signature(), recipe::Cut(chunk, cut.keep)}));
        const std::size_t live = test_heap::LiveBlocks();
        {
            PngChunk read;
            EXPECT_EQ(ReadFromHandle(read, file.Handle(), 8), ResultCode::ReadError);
            // With 15 bytes or more the data is complete and only the CRC is short, so the pointer
            // is checked just for the shorter cuts; the block count below covers them all.
            if (cut.keep < 15) {
                EXPECT_EQ(read.data, nullptr);
            }
        }
        EXPECT_EQ(test_heap::LiveBlocks(), live);
    }
}

// A length field is a claim, not a size: a chunk whose length runs past the
// end of the file is a ReadError before any buffer is sized by it.
TEST(PngChunkRead, ALengthBeyondTheFileAllocatesNothing) {
    // Only four bytes follow the header. The claims go from slightly too long to 0xFFFFFFF0, which
    // is negative as a signed number and wraps to 4 in 32 bits once the position 8 and the 12
    // bytes around the data are added.
    for (std::uint32_t claimed : {8u, 1000000u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(claimed);
        TempFile file(recipe::Concat(
            {recipe::Signature(), recipe::ChunkHeader(claimed, "IHDR"), Bytes{1, 2, 3, 4}}));
        const std::size_t live = test_heap::LiveBlocks();
        // Clears the record so that the largest request seen below belongs to this read alone.
        test_heap::ForgetLargestRequest();
        {
            PngChunk chunk;
            EXPECT_EQ(ReadFromHandle(chunk, file.Handle(), 8), ResultCode::ReadError);
            EXPECT_EQ(chunk.data, nullptr);
        }
        // 20 is the size of the whole file here: 8 of signature, 8 of header and 4 of data.
        EXPECT_LE(test_heap::LargestRequest(), 20u);
        EXPECT_EQ(test_heap::LiveBlocks(), live);
    }
}

// A negative position fails as a seek, but one past the end can be sought and fails only when
// nothing is read there, hence the two different codes.
TEST(PngChunkRead, PositionFailuresAndReadFailures) {
    const Bytes bytes = recipe::Concat({recipe::Signature(), recipe::Iend()});
    TempFile file(bytes);
    PngChunk chunk;
    EXPECT_EQ(ReadFromHandle(chunk, file.Handle(), -1), ResultCode::SeekError);
    EXPECT_EQ(ReadFromHandle(chunk, file.Handle(), 1000), ResultCode::ReadError);  // beyond the end
    TempFile unreadable(bytes, Access::WriteOnly);
    EXPECT_EQ(ReadFromHandle(chunk, unreadable.Handle(), 8), ResultCode::ReadError);
}

TEST(PngChunkRead, ANewReadFreesTheOldDataAndAFailedAllocationIsAReadError) {
    TempFile file(recipe::Concat({recipe::Signature(), recipe::Chunk("abcd", {1, 2, 3})}));
    const std::size_t live = test_heap::LiveBlocks();
    {
        PngChunk chunk;
        ASSERT_EQ(ReadFromHandle(chunk, file.Handle(), 8), ResultCode::Ok);
        ASSERT_EQ(ReadFromHandle(chunk, file.Handle(), 8), ResultCode::Ok);
        // One block more, not two: the second read gave back the buffer of the first.
        EXPECT_EQ(test_heap::LiveBlocks(), live + 1);
        // Refuses the very next allocation. It has to come after the two good reads, so that the
        // failing read starts with old data to drop.
        test_heap::FailingScope failing(0);
        EXPECT_EQ(ReadFromHandle(chunk, file.Handle(), 8), ResultCode::ReadError);
        EXPECT_EQ(chunk.data, nullptr);
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

// The CRC goes out as it was given, in big-endian order, and is not computed from the data:
// 0x01020304 ends the file with the bytes 1, 2, 3, 4.
TEST(PngChunkWrite, WritesLengthTypeDataAndCrcAsTheyAre) {
    const struct {
        const char* name;
        Bytes data;
        std::uint32_t crc;
    } cases[] = {{"length 0", {}, 0xAE426082u},
                 {"data", recipe::Filled(5), 0x01020304u},
                 {"any CRC", {9}, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        PngChunk chunk;
        const Bytes type = recipe::Text("IEND");
        ASSERT_EQ(chunk.Set(static_cast<std::uint32_t>(c.data.size()), HeapCopy(c.data),
                            type.data(), c.crc),
                  ResultCode::Ok);
        ASSERT_EQ(chunk.Write(file.Handle()), ResultCode::Ok);
        EXPECT_EQ(file.Contents(),
                  recipe::Concat({recipe::BigEndian(static_cast<std::uint32_t>(c.data.size())),
                                  type, c.data, recipe::BigEndian(c.crc)}));
    }
}

// Length 0 with null data is a valid chunk, so the refusal can come only from the file.
TEST(PngChunkWrite, AFileThatRefusesWritesGivesWriteError) {
    TempFile readOnly({}, Access::ReadOnly);
    PngChunk chunk;
    const Bytes type = recipe::Text("IEND");
    chunk.Set(0, nullptr, type.data(), 0);
    EXPECT_EQ(chunk.Write(readOnly.Handle()), ResultCode::WriteError);
}

// Set checks the data before it stores anything, but the type only after data and length are
// stored, so the two refusals leave the chunk in different states.
TEST(PngChunkSet, RefusesMissingArgumentsInItsOrder) {
    const std::size_t live = test_heap::LiveBlocks();
    {
        const Bytes type = recipe::Text("tEXt");
        PngChunk chunk;
        ASSERT_EQ(chunk.Set(3, HeapCopy({1, 2, 3}), type.data(), 7), ResultCode::Ok);

        EXPECT_EQ(chunk.Set(5, nullptr, type.data(), 9), ResultCode::BadArgument);
        EXPECT_EQ(chunk.length, 3u);  // nothing changed
        EXPECT_EQ(DataOf(chunk), (Bytes{1, 2, 3}));
        EXPECT_EQ(chunk.crc, 7u);

        // The chunk owns this buffer even though the call returns BadArgument, so the caller must
        // not free it. The three bytes held before are freed on the way, as the final block count
        // shows.
        std::uint8_t* given = HeapCopy({4, 5});
        EXPECT_EQ(chunk.Set(2, given, nullptr, 9), ResultCode::BadArgument);
        EXPECT_EQ(chunk.data, given);  // data and length already stored
        EXPECT_EQ(chunk.length, 2u);
        EXPECT_EQ(chunk.crc, 7u);

        // Giving the chunk its own buffer again does not free it.
        EXPECT_EQ(chunk.Set(2, given, type.data(), 1), ResultCode::Ok);
        EXPECT_EQ(DataOf(chunk), (Bytes{4, 5}));
        // Null data is refused only with a length above 0; with length 0 it empties the chunk and
        // frees its buffer.
        EXPECT_EQ(chunk.Set(0, nullptr, type.data(), 0), ResultCode::Ok);
        EXPECT_EQ(chunk.data, nullptr);
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

TEST(PngChunkRelease, EmptiesAllButTheTypeAndDestructionFreesOnce) {
    const std::size_t live = test_heap::LiveBlocks();
    {
        const Bytes type = recipe::Text("pHYs");
        PngChunk chunk;
        chunk.Set(2, HeapCopy({1, 2}), type.data(), 5);
        chunk.Release();
        // Counted while the chunk still lives, so it is Release that freed the data; the count
        // after the scope shows that the destructor did not free it again.
        EXPECT_EQ(test_heap::LiveBlocks(), live);
        EXPECT_EQ(chunk.length, 0u);
        EXPECT_EQ(chunk.crc, 0u);
        EXPECT_EQ(chunk.data, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(chunk.type), "pHYs");
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

TEST(PngChunk, StartsEmptyAndTheGettersShowTheFields) {
    PngChunk chunk;
    EXPECT_EQ(chunk.GetLength(), 0u);
    EXPECT_EQ(chunk.GetData(), nullptr);
    EXPECT_EQ(chunk.GetCrc(), 0u);
    // Five bytes: the four of the type and the terminator.
    EXPECT_EQ(std::memcmp(chunk.GetType(), "\0\0\0\0\0", 5), 0);
    const Bytes type = recipe::Text("IDAT");
    std::uint8_t* data = HeapCopy({1});
    chunk.Set(1, data, type.data(), 42);
    EXPECT_EQ(chunk.GetLength(), 1u);
    EXPECT_EQ(chunk.GetData(), data);
    EXPECT_EQ(chunk.GetCrc(), 42u);
    // The same address: the getter shows the chunk's own array, not a copy.
    EXPECT_EQ(chunk.GetType(), chunk.type);
}

// Case carries the properties: an upper-case first letter means critical, second public, fourth
// unsafe to copy. The third letter has no say, so "ABcD" gives the same answers as "IHDR".
TEST(PngChunk, PropertyBitsOfTheTypeBytes) {
    const struct {
        const char* type;
        // Compared exactly with 1 or 0, so a method that returned the masked letter bit itself,
        // 0x20, would not match.
        int critical, isPublic, unsafeToCopy;
    } cases[] = {
        {"IHDR", 1, 1, 1}, {"pHYs", 0, 1, 0}, {"tEXt", 0, 1, 0},
        {"prVt", 0, 0, 0}, {"ABcD", 1, 1, 1}, {"aBCd", 0, 1, 0},
    };
    for (const auto& c : cases) {
        PngChunk chunk;
        chunk.Set(0, nullptr, reinterpret_cast<const std::uint8_t*>(c.type), 0);
        EXPECT_EQ(chunk.IsCritical(), c.critical) << c.type;
        EXPECT_EQ(chunk.IsPublic(), c.isPublic) << c.type;
        EXPECT_EQ(chunk.IsUnsafeToCopy(), c.unsafeToCopy) << c.type;
    }
}

}  // namespace
