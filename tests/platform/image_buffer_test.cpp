// The decoder's whole-image buffer: writable for all its bytes on every
// system (image_buffer_win32_test.cpp: what the Windows build keeps).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"

namespace {

TEST(ImageBuffer, HoldsEveryByteAskedFor) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4097}, std::size_t{5} << 20}) {
        auto* buffer = static_cast<unsigned char*>(platform::TakeImageBuffer(bytes));
        ASSERT_NE(buffer, nullptr) << bytes;
        std::memset(buffer, 0x5A, bytes);
        EXPECT_EQ(buffer[bytes - 1], 0x5A);
        platform::ReturnImageBuffer(buffer, bytes);
    }
}

}  // namespace
