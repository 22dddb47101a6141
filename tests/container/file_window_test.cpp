#include "container/file_window.h"

#include <gtest/gtest.h>

#include <string>

#include "png_recipe.h"
#include "support/temp_file.h"

namespace {

using recipe::Bytes;
using test_file::Access;
using test_file::TempFile;

// A file whose every byte tells its position.
Bytes Numbered(std::size_t size) {
    Bytes bytes(size);
    // The i / 256 term keeps the pattern from repeating every 256 bytes: position 0 holds 0 and
    // position 256 holds 1, so a fetch that is off by 256 is caught.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    return bytes;
}

struct Request {
    std::int64_t position;
    std::uint32_t count;
};

// Forward, backward, across window edges, larger than a window, at and past
// the end: one window object serves the whole sequence, as a walk and a gather
// use it.
const Request kRequests[] = {
    {0, 8},   {8, 8},    {16, 0},  {12, 30},  {3, 1},    {250, 40}, {287, 13},
    {0, 300}, {299, 1},  {299, 5}, {300, 4},  {301, 1},  {5000, 8}, {40, 200},
    {41, 1},  {100, 100}, {7, 7},  {290, 20}, {0, 1},   {1, 299},
};

TEST(FileWindow, DeliversTheFileBytesForEveryRequestAndWindowSize) {
    const Bytes contents = Numbered(300);
    TempFile file(contents);
    // A window of 0 bytes, which would make every file read as empty, is
    // refused for the default one.
    for (const std::uint32_t capacity : {0u, 1u, 3u, 8u, 13u, 64u, 299u, 300u, 4096u,
                                         FileWindow::kWindowBytes}) {
        FileWindow window(file.Handle(), capacity);
        for (const Request& r : kRequests) {
            SCOPED_TRACE("window " + std::to_string(capacity) + ", " + std::to_string(r.count) +
                         " bytes at " + std::to_string(r.position));
            Bytes got(r.count, 0xEE);
            std::uint32_t done = 12345;
            ASSERT_EQ(window.Fetch(r.position, got.data(), r.count, &done), Fetched::Ok);
            const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(r.position),
                                                           contents.size());
            const std::size_t to = std::min<std::size_t>(from + r.count, contents.size());
            ASSERT_EQ(done, to - from);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + done),
                      Bytes(contents.begin() + static_cast<std::ptrdiff_t>(from),
                            contents.begin() + static_cast<std::ptrdiff_t>(to)));
        }
        std::int64_t size = 0;
        ASSERT_TRUE(window.Size(&size));
        EXPECT_EQ(size, 300);
    }
}

TEST(FileWindow, PositionsBeforeTheFileAndUnreadableFilesFail) {
    TempFile file(Numbered(40));
    TempFile unreadable(Numbered(40), Access::WriteOnly);
    for (const std::uint32_t capacity : {4u, FileWindow::kWindowBytes}) {
        SCOPED_TRACE(capacity);
        // Eight bytes are twice the smaller window, so the good fetch below has to fill that
        // window more than once.
        std::uint8_t bytes[8];
        std::uint32_t done = 0;
        FileWindow window(file.Handle(), capacity);
        EXPECT_EQ(window.Fetch(-1, bytes, 8, &done), Fetched::SeekFailed);
        EXPECT_EQ(done, 0u);
        EXPECT_EQ(window.Fetch(0, bytes, 8, &done), Fetched::Ok);  // the window still serves
        EXPECT_EQ(done, 8u);
        FileWindow refused(unreadable.Handle(), capacity);
        // The count still holds 8 from the fetch before, so the 0 expected below shows that a
        // failed read clears it.
        EXPECT_EQ(refused.Fetch(0, bytes, 8, &done), Fetched::ReadFailed);
        EXPECT_EQ(done, 0u);
    }
}

}  // namespace
