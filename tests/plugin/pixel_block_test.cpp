/*
 * Checks the address PixelBlock works out from an image buffer and an offset, for pixels given by
 * pointer and by global memory handle, and the null it answers when it cannot reach any. The
 * handle case also follows the block's lock count through the object's life, since the lock is
 * taken on construction and given back on destruction.
 */
#include "plugin/pixel_block.h"

#include <gtest/gtest.h>

#include "support/host_services.h"

namespace {

struct Resolution {
    const char* name;
    std::int32_t offset;
    std::ptrdiff_t expected;  // from the block's address
};

class PixelBlockTest : public ::testing::TestWithParam<Resolution> {};

// Only the low 16 bits count, read as a signed number: 0x8000 means -32768, 0xFFFF means -1, and
// 0x12340028 keeps just 0x0028, which is 40.
TEST_P(PixelBlockTest, AddsSignedLow16BitsOfOffset) {
    const Resolution& c = GetParam();
    static unsigned char storage[0x20000];
    // The base lies in the middle of the 0x20000 bytes, so both extremes, -0x8000 and 0x7FFF, stay
    // inside the array.
    unsigned char* const base = storage + 0x10000;
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = base;
    PixelBlock block(&buffer, c.offset);
    EXPECT_EQ(block.firstByte(), base + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Offsets, PixelBlockTest,
                         ::testing::Values(Resolution{"zero", 0, 0}, Resolution{"positive", 40, 40},
                                           Resolution{"largestPositive", 0x7FFF, 0x7FFF},
                                           Resolution{"negative", 0x8000, -0x8000},
                                           Resolution{"minusOne", 0xFFFF, -1},
                                           Resolution{"upperBitsIgnored", 0x12340028, 40},
                                           Resolution{"upperBitsOnNegative", -2, -2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PixelBlock, GlobalHandleIsLockedWhileHeldAndBalancedAfter) {
    const RvMemory memory = host::AllocateBlock(64);
    ASSERT_TRUE(memory);
    // Locked briefly just to learn the address to expect; the count is read after the unlock, so
    // it is the balanced starting value.
    void* address = host::LockBlock(memory);
    host::UnlockBlock(memory);
    const std::uint32_t before = host::LockCount(memory);
    {
        ImageBuffer buffer{};
        buffer.storage = storageGlobalHandle;
        buffer.memoryHandle = memory;
        PixelBlock block(&buffer, 8);
        EXPECT_EQ(block.firstByte(), static_cast<std::uint8_t*>(address) + 8);
        EXPECT_EQ(host::LockCount(memory), before + 1);
    }
    EXPECT_EQ(host::LockCount(memory), before);
    host::FreeBlock(memory);
}

TEST(PixelBlock, RefusesOtherStorageAndUnlockableBlocks) {
    unsigned char pixels[4];
    for (std::uint16_t storage : {0, 2, 4, 0x101, 0xFFFF}) {
        ImageBuffer buffer{};
        buffer.storage = storage;
        // The pixel pointer is valid in every round, so a null answer can come only from the
        // storage value.
        buffer.bits = pixels;
        PixelBlock block(&buffer, 0);
        EXPECT_EQ(block.firstByte(), nullptr) << "storage " << storage;
    }
    ImageBuffer noBlock{};
    noBlock.storage = storageGlobalHandle;  // memoryHandle 0 cannot be locked
    EXPECT_EQ(PixelBlock(&noBlock, 0).firstByte(), nullptr);
    EXPECT_EQ(PixelBlock(nullptr, 0).firstByte(), nullptr);
}

}  // namespace
