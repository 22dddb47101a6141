// The save's output buffer: bytes filled into the rooms it hands out come back
// in order whatever the pattern of the fills, it never holds more than its
// limit, it keeps at most about one block unused, and a block the heap refuses
// ends the growth with the bytes so far intact and nothing leaked.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "container/growing_buffer.h"
#include "container/idat_stream.h"
#include "png_recipe.h"
#include "support/faulty_heap.h"
#include "support/temp_file.h"

namespace {

using recipe::Bytes;

std::uint8_t ByteAt(std::size_t i) { return static_cast<std::uint8_t>(i * 131 + i / 251); }

// Fills `buffer` with `total` bytes, each fill as much of the room as the
// next entry of `fills` says (0: the whole room); false when a room is refused.
bool FillWith(GrowingBuffer& buffer, std::size_t total, const std::vector<std::uint32_t>& fills) {
    std::size_t written = 0;
    for (std::size_t step = 0; written < total; ++step) {
        std::uint32_t room = 0;
        std::uint8_t* at = buffer.Room(&room);
        if (at == nullptr) return false;
        std::uint32_t count = fills.empty() ? 0 : fills[step % fills.size()];
        if (count == 0 || count > room) count = room;
        if (count > total - written) count = static_cast<std::uint32_t>(total - written);
        for (std::uint32_t i = 0; i < count; ++i) at[i] = ByteAt(written + i);
        buffer.Fill(count);
        written += count;
    }
    return true;
}

Bytes Contents(const GrowingBuffer& buffer) {
    Bytes bytes;
    buffer.ForEachPiece([&bytes](const std::uint8_t* piece, std::uint32_t count) {
        bytes.insert(bytes.end(), piece, piece + count);
        return true;
    });
    return bytes;
}

Bytes Expected(std::size_t total) {
    Bytes bytes(total);
    for (std::size_t i = 0; i < total; ++i) bytes[i] = ByteAt(i);
    return bytes;
}

struct GrowthCase {
    const char* name;
    std::size_t total;
    std::vector<std::uint32_t> fills;
};

class GrowingBufferGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GrowingBufferGrowth, KeepsTheBytesInOrderWithLittleUnused) {
    const GrowthCase& c = GetParam();
    const std::size_t live = test_heap::LiveBlocks();
    {
        GrowingBuffer buffer;
        ASSERT_TRUE(FillWith(buffer, c.total, c.fills));
        EXPECT_EQ(buffer.Size(), c.total);
        EXPECT_EQ(Contents(buffer), Expected(c.total));
        // The high-water mark: at most one block's room unused, and for a
        // small stream no more room than the stream itself and a first block.
        const std::uint32_t unused = buffer.Capacity() - buffer.Size();
        EXPECT_LT(unused, GrowingBuffer::kLargestBlock);
        EXPECT_LE(unused, buffer.Size() + GrowingBuffer::kFirstBlock);
        EXPECT_EQ(test_heap::LiveBlocks(), live + buffer.Blocks());
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, GrowingBufferGrowth,
    ::testing::Values(GrowthCase{"OneByte", 1, {}}, GrowthCase{"ExactlyTheFirstBlock", 4096, {}},
                      GrowthCase{"OnePastTheFirstBlock", 4097, {}},
                      // Past the largest block size: many growths, whole rooms.
                      GrowthCase{"ManyGrowthsWholeRooms", 5 * 1024 * 1024 + 3, {}},
                      // Deflate's way: rooms filled in uneven parts, some fills
                      // empty, a byte at a time across block edges.
                      GrowthCase{"OddFills", 3 * 1024 * 1024 + 17, {1, 4095, 0, 7, 65537, 3}},
                      GrowthCase{"ByteAtATime", 40000, {1}}),
    [](const auto& param) { return std::string(param.param.name); });

// The limit is a hard bound: the last block is cut to it, and then no room.
TEST(GrowingBuffer, HoldsNoMoreThanItsLimit) {
    for (const std::uint32_t limit : {1u, 13u, 4096u, 10000u, 1500000u}) {
        SCOPED_TRACE(limit);
        GrowingBuffer buffer(limit);
        ASSERT_TRUE(FillWith(buffer, limit, {}));
        std::uint32_t room = 7;
        EXPECT_EQ(buffer.Room(&room), nullptr);
        EXPECT_EQ(room, 0u);
        EXPECT_EQ(buffer.Capacity(), limit);
        EXPECT_EQ(Contents(buffer), Expected(limit));
        buffer.Reset(limit + 1);  // a new limit starts empty
        EXPECT_EQ(buffer.Size(), 0u);
        EXPECT_TRUE(FillWith(buffer, limit + 1, {}));
    }
}

// Each growth refused in turn: no room, the bytes so far intact, and every
// block given back when the buffer goes.
TEST(GrowingBuffer, RefusedGrowthKeepsWhatItHolds) {
    const std::size_t live = test_heap::LiveBlocks();
    const std::size_t total = 2 * 1024 * 1024;
    std::uint32_t blocks = 0;
    {
        GrowingBuffer buffer;
        ASSERT_TRUE(FillWith(buffer, total, {}));
        blocks = buffer.Blocks();
    }
    ASSERT_GT(blocks, 3u);
    for (std::uint32_t n = 0; n < blocks; ++n) {
        SCOPED_TRACE(n);
        {
            GrowingBuffer buffer;
            test_heap::FailingScope failing(static_cast<int>(n));
            EXPECT_FALSE(FillWith(buffer, total, {}));
            EXPECT_EQ(buffer.Blocks(), n);
            EXPECT_EQ(buffer.Size(), buffer.Capacity());
            EXPECT_EQ(Contents(buffer), Expected(buffer.Size()));
        }
        EXPECT_EQ(test_heap::LiveBlocks(), live);
    }
}

// The stream, cut into blocks, goes out as one chunk: the length, the type,
// the bytes in order and the CRC of them all.
TEST(IdatStream, WritesOneChunkOfTheWholeStream) {
    for (const std::size_t total : {std::size_t{0}, std::size_t{300}, std::size_t{70000}}) {
        SCOPED_TRACE(total);
        IdatStream idat;
        ASSERT_TRUE(FillWith(idat.data, total, {1000, 0, 1}));
        test_file::TempFile file;
        ASSERT_EQ(idat.Write(file.Handle()), ResultCode::Ok);
        EXPECT_EQ(file.Contents(), recipe::Chunk("IDAT", Expected(total)));
    }
}

}  // namespace
