/*
 * Checks the chunk classes one kind at a time, in both directions. For reading, the recipe
 * functions build the bytes of a PNG file, a temporary file holds them, and a chunk object read
 * from it must show the expected fields and buffer. For writing, fields are set by hand or taken
 * from a palette, and the file's bytes must equal a chunk the recipe functions build. The tests
 * share a fixture that compares the count of live heap blocks before and after, so buffer
 * ownership is tested along with the results. A test that makes memory fail prepares its inputs
 * first and arms the failure afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "container/file_window.h"
#include "container/idat_chunk.h"
#include "container/ihdr_chunk.h"
#include "container/phys_chunk.h"
#include "container/plte_chunk.h"
#include "platform/memory.h"
#include "png_recipe.h"
#include "support/faulty_heap.h"
#include "support/handle_reads.h"
#include "support/host_services.h"
#include "support/temp_file.h"

namespace {

using recipe::Bytes;
using recipe::DataOf;
using recipe::HeapCopy;
using test_file::Access;
using test_file::TempFile;

// Every test here checks that the module's heap is back where it started.
class ChunkKinds : public ::testing::Test {
protected:
    // The count is taken per test and compared as a difference, so blocks that were live before
    // the test do not matter.
    void SetUp() override { liveAtStart_ = test_heap::LiveBlocks(); }
    // Runs after the test body has returned, when the chunk objects declared there are already
    // destroyed. A block that a chunk took over and its destructor did not release is therefore
    // still counted here.
    void TearDown() override {
        test_heap::Reset();
        EXPECT_EQ(test_heap::LiveBlocks(), liveAtStart_) << "module heap blocks leaked";
    }

private:
    std::size_t liveAtStart_ = 0;
};

// ---- IHDR ----

struct Derivation {
    // The two inputs; the fields after them are what the read must derive.
    std::uint8_t colorType, depth;
    std::int32_t channels;
    // Listed apart from channels because the two do not always agree: type 6 at depth 8 has 4
    // channels and 4 * 8 = 32 bits, while type 7 at depth 8 also has 32 bits but 1 channel.
    std::uint32_t bitsPerPixel;
    std::int32_t hasAlpha, is16Bit, isGray;
};

// Every colour type and depth PNG allows, and two colour types it does not,
// which follow the same bit rules and are refused later by the read pipeline.
const Derivation kDerivations[] = {
    {0, 1, 1, 1, 0, 0, 1},   {0, 2, 1, 2, 0, 0, 1},   {0, 4, 1, 4, 0, 0, 1},
    {0, 8, 1, 8, 0, 0, 1},   {0, 16, 1, 16, 0, 1, 1}, {2, 8, 3, 24, 0, 0, 0},
    {2, 16, 3, 48, 0, 1, 0}, {3, 1, 1, 1, 0, 0, 0},   {3, 2, 1, 2, 0, 0, 0},
    {3, 4, 1, 4, 0, 0, 0},   {3, 8, 1, 8, 0, 0, 0},   {4, 8, 2, 16, 1, 0, 1},
    {4, 16, 2, 32, 1, 1, 1}, {6, 8, 4, 32, 1, 0, 0},  {6, 16, 4, 64, 1, 1, 0},
    {1, 8, 1, 8, 0, 0, 0},   {7, 8, 1, 32, 1, 0, 0},
};

TEST_F(ChunkKinds, IhdrReadDerivesTheGeometryOfEveryColourType) {
    for (const Derivation& d : kDerivations) {
        SCOPED_TRACE(testing::Message()
                     << "colour type " << int{d.colorType} << " depth " << int{d.depth});
        // Width and height have different bytes throughout, so a swapped field or a wrong byte
        // order shows. The file ends with the IHDR chunk, which starts at 8, right after the
        // signature.
        TempFile file(recipe::Concat(
            {recipe::Signature(), recipe::Ihdr(0x12345, 0x6789, d.depth, d.colorType, 1)}));
        IhdrChunk header;
        ASSERT_EQ(ReadFromHandle(header, file.Handle(), 8), ResultCode::Ok);
        EXPECT_EQ(header.width, 0x12345u);
        EXPECT_EQ(header.height, 0x6789);
        EXPECT_EQ(header.bitDepth, d.depth);
        EXPECT_EQ(header.channels, d.channels);
        EXPECT_EQ(header.bitsPerPixel, d.bitsPerPixel);
        EXPECT_EQ(header.hasAlpha, d.hasAlpha);
        EXPECT_EQ(header.is16Bit, d.is16Bit);
        EXPECT_EQ(header.interlaceMethod, 1);
        EXPECT_EQ(header.IsGray(), d.isGray);
        // rawHeader points into the chunk's own buffer and is no second copy, so it is good only
        // as long as data is. This is an ASSERT because the next line reads through the pointer.
        ASSERT_EQ(header.rawHeader, header.data);
        // Four bytes of width, four of height and one of depth come first, which puts the colour
        // type at index 9.
        EXPECT_EQ(header.rawHeader[9], d.colorType);
    }
}

TEST_F(ChunkKinds, IhdrReadRefusesUnusableHeaders) {
    // The results tell three kinds of trouble apart. BadHeader is a chunk that was read but cannot
    // be used, Failed is a chunk of another type, and ReadError is a file that ends too early. "12
    // bytes" is a complete chunk whose length says 12, while "cut inside" promises 13 data bytes
    // and the file stops after 20 - 8 = 12 of them.
    const struct {
        const char* name;
        Bytes chunk;
        ResultCode expected;
    } cases[] = {
        {"width 0", recipe::Ihdr(0, 5, 8, 0), ResultCode::BadHeader},
        {"height 0", recipe::Ihdr(5, 0, 8, 0), ResultCode::BadHeader},
        {"depth 0", recipe::Ihdr(5, 5, 0, 0), ResultCode::BadHeader},
        {"12 bytes", recipe::Chunk("IHDR", recipe::Cut(recipe::IhdrData(5, 5, 8, 0), 12)),
         ResultCode::BadHeader},
        {"no data", recipe::Chunk("IHDR", {}), ResultCode::BadHeader},
        {"not IHDR", recipe::Chunk("IHDr", recipe::IhdrData(5, 5, 8, 0)), ResultCode::Failed},
        {"cut inside", recipe::Cut(recipe::Ihdr(5, 5, 8, 0), 20), ResultCode::ReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the chunk: a short header would have to read past the file's
        // end, or past its buffer under the address sanitizer, to go wrong.
        TempFile file(recipe::Concat({recipe::Signature(), c.chunk}));
        IhdrChunk header;
        EXPECT_EQ(ReadFromHandle(header, file.Handle(), 8), c.expected);
        // Only a chunk of the wrong type is required to leave the object empty; after the other
        // refusals the test asks nothing of the buffer.
        if (c.expected == ResultCode::Failed) {
            EXPECT_EQ(header.data, nullptr);
            EXPECT_EQ(header.length, 0u);
        }
    }
}

TEST_F(ChunkKinds, IhdrWriteGivesThe25ByteChunk) {
    TempFile file;
    IhdrChunk header;
    header.width = 640;
    header.height = 480;
    // Write takes depth and colour type from the header... fields, which are set here directly;
    // bitDepth and channels, which the read side derives, are left alone.
    header.headerBitDepth = 8;
    header.headerColorType = 2;
    header.compressionMethod = 0;
    header.interlaceMethod = 0;
    header.filterType = 4;  // the encoder's choice; not part of the chunk
    ASSERT_EQ(header.Write(file.Handle()), ResultCode::Ok);
    // 640 is 0x280 and 480 is 0x1E0, each as four bytes with the highest first, followed by depth,
    // colour type, compression, filter and interlace. With length, type and CRC that makes 4 + 4 +
    // 13 + 4 = 25 bytes.
    const Bytes data = {0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01,
                        0xE0, 0x08, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(file.Contents(), recipe::Chunk("IHDR", data));
    EXPECT_EQ(file.Contents().size(), 25u);
    // Write also leaves the 13 bytes and their CRC in the object. The CRC covers the type and the
    // data but not the length.
    EXPECT_EQ(DataOf(header), data);
    EXPECT_EQ(header.crc, recipe::OracleCrc(recipe::Text("IHDR"), data));

    // A second save replaces the buffer instead of piling one up.
    header.interlaceMethod = 1;
    // A new file, so that its whole contents can be compared with one chunk; writing to the first
    // would leave both saves in play.
    TempFile second;
    ASSERT_EQ(header.Write(second.Handle()), ResultCode::Ok);
    EXPECT_EQ(second.Contents(), recipe::Ihdr(640, 480, 8, 2, 1));
}

TEST_F(ChunkKinds, WritesReportMemoryAndFileFailures) {
    TempFile readOnly({}, Access::ReadOnly);
    {
        IhdrChunk header;
        header.width = header.height = 1;
        EXPECT_EQ(header.Write(readOnly.Handle()), ResultCode::WriteError);
        // The handle is still read-only, so both failures are possible now, and memory must be the
        // one reported: Write needs its buffer before it gets to the file, even though an earlier
        // Write has already run. The enclosing block ends the scope, because the cases below need
        // the heap again.
        test_heap::FailingScope failing(0);
        EXPECT_EQ(header.Write(readOnly.Handle()), ResultCode::OutOfMemory);
    }
    {
        PhysChunk phys;
        EXPECT_EQ(phys.Write(readOnly.Handle()), ResultCode::WriteError);
        test_heap::FailingScope failing(0);
        EXPECT_EQ(phys.Write(readOnly.Handle()), ResultCode::OutOfMemory);
    }
    IdatChunk idat;
    // The chunk becomes the owner of the heap copy, which the test never frees. The type bytes
    // belong to a temporary that ends with this statement, so the pointer is good for the duration
    // of the call only.
    idat.Set(2, HeapCopy({1, 2}), recipe::Text("IDAT").data(), 0);
    EXPECT_EQ(idat.Write(readOnly.Handle()), ResultCode::WriteError);
    PlteChunk plte;
    plte.Set(3, HeapCopy({1, 2, 3}), recipe::Text("PLTE").data(), 0);
    EXPECT_EQ(plte.Write(readOnly.Handle()), ResultCode::WriteError);
}

// ---- IDAT ----

struct GatherCase {
    const char* name;
    Bytes afterHeader;  // the chunks after the signature and IHDR
    Bytes gathered;
};

// The two runs differ in length and fill, so a joined buffer shows which chunk a byte came from
// and in what order.
const Bytes kTen = recipe::Filled(10, 0x10);
const Bytes kFive = recipe::Filled(5, 0xA0);

TEST_F(ChunkKinds, IdatGatherJoinsTheRunOfConsecutiveIdatChunks) {
    // A file that ends early is no error here: each row must return Ok with the data bytes that
    // were there. Cutting the second chunk at 11 keeps 8 bytes of head and 3 of data, at 6 not
    // even the head, and at 15 all 5 data bytes with half a CRC. A length of 1000000 still yields
    // the 5 bytes present, but 0x7FFFFFF0 yields none: the second chunk's data starts at 33 + 22 +
    // 8 = 63, and 63 + 2147483632 is 48 past the largest signed 32-bit position.
    const GatherCase cases[] = {
        {"10 + 0 + 5",
         recipe::Concat({recipe::Chunk("IDAT", kTen), recipe::Chunk("IDAT", {}),
                         recipe::Chunk("IDAT", kFive), recipe::Iend()}),
         recipe::Concat({kTen, kFive})},
        {"wrong CRCs",
         recipe::Concat({recipe::ChunkWithCrc("IDAT", kTen, 1),
                         recipe::ChunkWithCrc("IDAT", kFive, 2), recipe::Iend()}),
         recipe::Concat({kTen, kFive})},
        {"another chunk ends the run",
         recipe::Concat({recipe::Chunk("IDAT", kTen), recipe::Chunk("tEXt", recipe::Text("x")),
                         recipe::Chunk("IDAT", kFive), recipe::Iend()}),
         kTen},
        {"idat in lower case is another chunk",
         recipe::Concat({recipe::Chunk("IDAT", kTen), recipe::Chunk("idat", kFive)}), kTen},
        {"no IEND", recipe::Concat({recipe::Chunk("IDAT", kTen), recipe::Chunk("IDAT", kFive)}),
         recipe::Concat({kTen, kFive})},
        {"only empty IDATs",
         recipe::Concat({recipe::Chunk("IDAT", {}), recipe::Chunk("IDAT", {}), recipe::Iend()}),
         {}},
        {"file ends inside the second data",
         recipe::Concat(
             {recipe::Chunk("IDAT", kTen), recipe::Cut(recipe::Chunk("IDAT", kFive), 11)}),
         recipe::Concat({kTen, recipe::Cut(kFive, 3)})},
        {"file ends inside the second header",
         recipe::Concat(
             {recipe::Chunk("IDAT", kTen), recipe::Cut(recipe::Chunk("IDAT", kFive), 6)}),
         kTen},
        {"file ends inside a CRC",
         recipe::Concat(
             {recipe::Chunk("IDAT", kTen), recipe::Cut(recipe::Chunk("IDAT", kFive), 15)}),
         recipe::Concat({kTen, kFive})},
        {"a length far beyond the file",
         recipe::Concat({recipe::Chunk("IDAT", kTen), recipe::ChunkHeader(1000000, "IDAT"), kFive}),
         recipe::Concat({kTen, kFive})},
        {"a length no file position can reach",
         recipe::Concat(
             {recipe::Chunk("IDAT", kTen), recipe::ChunkHeader(0xFFFFFFF0u, "IDAT"), kFive}),
         kTen},
        {"a length just past 2^31",
         recipe::Concat(
             {recipe::Chunk("IDAT", kTen), recipe::ChunkHeader(0x7FFFFFF0u, "IDAT"), kFive}),
         kTen},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes =
            recipe::Concat({recipe::Signature(), recipe::Ihdr(1, 1, 8, 0), c.afterHeader});
        TempFile file(bytes);
        // Straight from the handle (capacity 0 here), and through windows
        // smaller than a chunk head, than the run, and than the file's size.
        for (const std::uint32_t capacity : {0u, 3u, 16u, FileWindow::kWindowBytes}) {
            SCOPED_TRACE(capacity);
            IdatChunk idat;
            // Forgets the requests of the previous round, so that the limit below is about this
            // read alone.
            test_heap::ForgetLargestRequest();
            if (capacity == 0) {
                // 33 is the end of the IHDR chunk: 8 bytes of signature and 25 of chunk.
                ASSERT_EQ(ReadFromHandle(idat, file.Handle(), 33), ResultCode::Ok);
            } else {
                FileWindow window(file.Handle(), capacity);
                ASSERT_EQ(idat.ReadFrom(window, 33), ResultCode::Ok);
            }
            // The buffers are sized by what the file holds, whatever the lengths claim.
            EXPECT_LE(test_heap::LargestRequest(), bytes.size());
            EXPECT_EQ(idat.length, c.gathered.size());
            EXPECT_EQ(DataOf(idat), c.gathered);
            // An empty result has to be a null pointer, not a block of size zero; "only empty
            // IDATs" is the row that reaches this.
            EXPECT_EQ(idat.data == nullptr, c.gathered.empty());
        }
    }
}

TEST_F(ChunkKinds, IdatGatherWithoutIdatAtTheOffsetIsEmpty) {
    TempFile file(recipe::MinimalFile({recipe::Chunk("IDAT", kTen)}));
    IdatChunk idat;
    // In this 67-byte file 8 is the IHDR chunk, 1000 lies past the end and -4 before the start.
    // All three count as "no image data here" and not as a read error, so a caller has to look at
    // the length.
    for (std::int32_t offset : {8, 1000, -4}) {
        ASSERT_EQ(ReadFromHandle(idat, file.Handle(), offset), ResultCode::Ok) << offset;
        EXPECT_EQ(idat.length, 0u);
        EXPECT_EQ(idat.data, nullptr);
    }
}

TEST_F(ChunkKinds, IdatGatherOutOfMemoryLeavesTheChunkEmpty) {
    TempFile file(recipe::MinimalFile({recipe::Chunk("IDAT", kTen)}));
    IdatChunk idat;
    test_heap::FailingScope failing(0);
    // The IDAT chunk is there and readable, so the failed allocation is the only reason for the
    // result. Length must go back to 0 with the pointer, or it would promise bytes that no buffer
    // holds.
    EXPECT_EQ(ReadFromHandle(idat, file.Handle(), 33), ResultCode::OutOfMemory);
    EXPECT_EQ(idat.length, 0u);
    EXPECT_EQ(idat.data, nullptr);
}

// ---- PLTE ----

std::vector<host::Rgb> Colours(std::size_t count) {
    std::vector<host::Rgb> colours;
    // The casts keep the low 8 bits, so colours repeat from entry 256 on: entry 300 is (44, 52,
    // 211), the same as entry 44. Entries within the first 256 all differ, and a shorter list is a
    // prefix of a longer one, which the FromPalette test relies on.
    for (std::size_t i = 0; i < count; ++i)
        colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(255 - i)});
    return colours;
}

// The layout of PLTE data: red, green, blue for each entry, without padding or a count.
Bytes Triples(const std::vector<host::Rgb>& colours) {
    Bytes bytes;
    for (const host::Rgb& c : colours) bytes.insert(bytes.end(), {c.red, c.green, c.blue});
    return bytes;
}

TEST_F(ChunkKinds, PlteToPaletteTakesWholeEntries) {
    // Seven bytes give 7 / 3 = 2 entries and the odd byte is dropped. Reading does not stop at
    // PNG's limit of 256 entries, unlike FromPalette, which does.
    const struct {
        const char* name;
        Bytes data;
        std::vector<host::Rgb> colours;
    } cases[] = {
        {"7 bytes", {1, 2, 3, 4, 5, 6, 7}, {{1, 2, 3}, {4, 5, 6}}},
        {"256 entries", Triples(Colours(256)), Colours(256)},
        {"more than PNG allows", Triples(Colours(300)), Colours(300)},
        {"1 entry", {9, 8, 7}, {{9, 8, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(recipe::MinimalFile({recipe::Chunk("PLTE", c.data)}));
        PlteChunk plte;
        ASSERT_EQ(ReadFromHandle(plte, file.Handle(), 33), ResultCode::Ok);
        const RvPalette palette = plte.ToPalette();
        ASSERT_NE(palette, RvPalette{});
        EXPECT_EQ(host::PaletteColours(palette), c.colours);
        // ToPalette hands the palette over to its caller, who has to delete it.
        host::DeletePalette(palette);
    }
}

TEST_F(ChunkKinds, PlteOfMoreEntriesThanAPaletteCountsIsCutNotWrapped) {
    PlteChunk plte;
    // 65538 entries would wrap to 2 in a 16-bit count. The palette must hold the first 65535
    // instead, so its last colour is entry 65534, at byte 3 * 65534 = 196602.
    const std::size_t entries = 65536 + 2;
    const Bytes data = recipe::Filled(3 * entries, 1);
    plte.Set(static_cast<std::uint32_t>(data.size()), HeapCopy(data), recipe::Text("PLTE").data(),
             0);
    const RvPalette palette = plte.ToPalette();
    ASSERT_NE(palette, RvPalette{});
    const std::vector<host::Rgb> colours = host::PaletteColours(palette);
    ASSERT_EQ(colours.size(), 65535u);
    EXPECT_EQ(colours.back(),
              (host::Rgb{data[3 * 65534], data[3 * 65534 + 1], data[3 * 65534 + 2]}));
    host::DeletePalette(palette);
}

TEST_F(ChunkKinds, PlteToPaletteWithoutMemoryGivesNoPalette) {
    PlteChunk plte;
    plte.Set(3, HeapCopy({1, 2, 3}), recipe::Text("PLTE").data(), 0);
    // Armed only now, because the heap copy above needs memory itself.
    test_heap::FailingScope failing(0);
    EXPECT_EQ(plte.ToPalette(), RvPalette{});
}

TEST_F(ChunkKinds, FromPaletteTakesUpTo256EntriesAsTriples) {
    // 256 and 257 stand on either side of the limit: both must give 3 * 256 = 768 bytes.
    for (std::size_t count : {1u, 2u, 16u, 256u, 257u, 300u}) {
        SCOPED_TRACE(testing::Message() << count << " entries");
        const std::vector<host::Rgb> colours = Colours(count);
        const RvPalette palette = host::CreatePalette(colours);
        PlteChunk plte;
        ASSERT_EQ(plte.FromPalette(palette), ResultCode::Ok);
        const std::size_t kept = count < 256 ? count : 256;
        EXPECT_EQ(plte.length, 3 * kept);
        EXPECT_EQ(DataOf(plte), Triples(Colours(kept)));
        host::DeletePalette(palette);
    }
}

TEST_F(ChunkKinds, FromPaletteFailuresLeaveTheChunkEmpty) {
    const RvPalette palette = host::CreatePalette(Colours(4));
    PlteChunk plte;
    // Fills the chunk with 4 entries, 12 bytes, so that the empty state checked below shows that a
    // failed call drops the old contents as well.
    ASSERT_EQ(plte.FromPalette(palette), ResultCode::Ok);
    {
        test_heap::FailingScope failing(0);
        EXPECT_EQ(plte.FromPalette(palette), ResultCode::OutOfMemory);
        EXPECT_EQ(plte.length, 0u);
        EXPECT_EQ(plte.data, nullptr);
    }
    host::DeletePalette(palette);
    ASSERT_EQ(plte.FromPalette(palette), ResultCode::Failed);  // the handle is gone
    EXPECT_EQ(plte.length, 0u);
    EXPECT_EQ(plte.data, nullptr);
    EXPECT_EQ(plte.FromPalette(RvPalette{}), ResultCode::Failed);
}

TEST_F(ChunkKinds, PlteWriteOfAPaletteIsAValidChunk) {
    const RvPalette palette = host::CreatePalette(Colours(16));
    PlteChunk plte;
    ASSERT_EQ(plte.FromPalette(palette), ResultCode::Ok);
    // The palette goes before the write: the chunk has to keep its own bytes and may not go back
    // to the handle.
    host::DeletePalette(palette);
    TempFile file;
    ASSERT_EQ(plte.Write(file.Handle()), ResultCode::Ok);
    EXPECT_EQ(file.Contents(), recipe::Chunk("PLTE", Triples(Colours(16))));
    EXPECT_EQ(file.Contents().size(), 12u + 48u);
}

// ---- pHYs ----

TEST_F(ChunkKinds, PhysReadTakesTheValuesOnlyWithAKnownUnit) {
    const Bytes values = recipe::Concat({recipe::BigEndian(2835), recipe::BigEndian(0x01020304)});
    // The unit is the ninth data byte. Units 1 and 2 let both values through unchanged, with no
    // conversion between them; unit 0, or a chunk too short to have the byte, gives 0 for both,
    // and bytes after the ninth are ignored.
    const struct {
        const char* name;
        Bytes data;
        std::uint32_t x, y;
    } cases[] = {
        {"metre", recipe::Concat({values, {1}}), 2835, 0x01020304},
        {"unit byte 2", recipe::Concat({values, {2}}), 2835, 0x01020304},
        {"unknown unit", recipe::Concat({values, {0}}), 0, 0},
        {"8 bytes", values, 0, 0},
        {"no data", {}, 0, 0},
        {"a longer chunk", recipe::Concat({values, {1, 9, 9}}), 2835, 0x01020304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(recipe::Concat({recipe::Signature(), recipe::Chunk("pHYs", c.data)}));
        PhysChunk phys;
        // Neither 0 nor a value from the table, so a zero below must have been written by the read
        // and is not left over.
        phys.pixelsPerUnitX = phys.pixelsPerUnitY = 77;
        ASSERT_EQ(ReadFromHandle(phys, file.Handle(), 8), ResultCode::Ok);
        EXPECT_EQ(phys.pixelsPerUnitX, c.x);
        EXPECT_EQ(phys.pixelsPerUnitY, c.y);
    }
    // Cut at 20, the file holds 8 bytes of signature, 8 of head and 4 of the 8 data bytes. A chunk
    // that is short by its own length reads as Ok, but one the file cuts off is a ReadError.
    TempFile cut(
        recipe::Cut(recipe::Concat({recipe::Signature(), recipe::Chunk("pHYs", values)}), 20));
    PhysChunk phys;
    EXPECT_EQ(ReadFromHandle(phys, cut.Handle(), 8), ResultCode::ReadError);
}

TEST_F(ChunkKinds, PhysWriteGivesThe21ByteChunkInMetres) {
    TempFile file;
    PhysChunk phys;
    phys.pixelsPerUnitX = 3780;
    // The top bit is set, so treating the value as signed anywhere on the way would show.
    phys.pixelsPerUnitY = 0x80000001u;
    ASSERT_EQ(phys.Write(file.Handle()), ResultCode::Ok);
    // 3780 is 0x0EC4. The last byte is the unit, 1 for metres, which Write adds by itself; 9 data
    // bytes and 12 around them make 21.
    const Bytes data = {0x00, 0x00, 0x0E, 0xC4, 0x80, 0x00, 0x00, 0x01, 0x01};
    EXPECT_EQ(file.Contents(), recipe::Chunk("pHYs", data));
    EXPECT_EQ(file.Contents().size(), 21u);
}

}  // namespace
