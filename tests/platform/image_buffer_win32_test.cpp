// The decoder's whole-image buffer on Windows: the block last given back is
// lent again to a request it can hold, and one above the bound of what is
// kept is released at once.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

TEST(ImageBuffer, TheBlockGivenBackServesTheNextDecodeUpToTheBound) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    void* const first = platform::TakeImageBuffer(8 * kMiB);
    ASSERT_NE(first, nullptr);
    platform::ReturnImageBuffer(first, 8 * kMiB);
    // A smaller request takes the kept block, and gives it back at its full size.
    void* const smaller = platform::TakeImageBuffer(2 * kMiB);
    EXPECT_EQ(smaller, first);
    platform::ReturnImageBuffer(smaller, 2 * kMiB);
    EXPECT_EQ(platform::TakeImageBuffer(8 * kMiB), first);
    platform::ReturnImageBuffer(first, 8 * kMiB);
    // A larger one replaces it; one above the bound is never kept.
    const std::size_t above = platform::kHeldImageBufferBytes + kMiB;
    void* const large = platform::TakeImageBuffer(above);
    ASSERT_NE(large, nullptr);
    platform::ReturnImageBuffer(large, above);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(large, &info, sizeof info), sizeof info);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << "the large block was released";
}

}  // namespace
