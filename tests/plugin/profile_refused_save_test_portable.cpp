// A save whose profile cannot be read for lack of memory fails as a save
// fails for lack of memory anywhere else: 0, and not a byte written. It never
// goes on with the options of another profile (the bare name's, in the home
// folder) or with the defaults. Every allocation the profile's read makes is
// refused in turn, once and from then on; a missing profile still means the
// defaults.
//
// The portable profile keeps its text in standard strings, so this program
// replaces the global allocation functions; it holds only this test, in a
// folder of its own, beside which the module finds its profile.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "reviru32.h"
#include "support/failing_new.h"
#include "support/temp_file.h"

namespace {

std::string ProfileBesideProgram() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1) + "RUZEDA.INI";
}

constexpr int kWidth = 8, kHeight = 6;

// Saves a small 24-bit image into a new file: the result and the file.
struct Saved {
    int result;
    test_file::Bytes file;
};

Saved Save(long refuseAllocation, bool fromThenOn) {
    ImageHeader header{};
    header.width = kWidth;
    header.height = kHeight;
    header.bitsPerPixel = 24;
    header.bytesPerLine = (kWidth * 3 + 3) & ~3;
    std::vector<std::uint8_t> pixels(std::size_t{header.bytesPerLine} * kHeight, 0x4C);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = pixels.data();
    test_file::TempFile out;
    EXPECT_EQ(fioSaveHeader(0, &header, 0, 0), 1);
    failing_new::RefuseAfter(refuseAllocation, fromThenOn);
    const int result = fioSaveDIBImg(out.Handle(), &buffer, 0);
    failing_new::RefuseNone();
    return {result, out.Contents()};
}

// The interlace method byte of the IHDR chunk: the option the profile gave.
int InterlaceOf(const test_file::Bytes& file) { return file.size() > 28 ? file[28] : -1; }

TEST(RefusedProfile, SaveFailsWholeAndNeverTakesOtherOptions) {
    const std::string profile = ProfileBesideProgram();
    ASSERT_FALSE(profile.empty());
    // Options other than the defaults, so that a save made with the defaults
    // or with another profile's would show.
    std::ofstream(profile, std::ios::binary | std::ios::trunc)
        << "[PNG]\r\nQUALITY=1\r\nINTERLACE=1\r\n";

    const Saved chosen = Save(-1, false);
    ASSERT_EQ(chosen.result, 1);
    EXPECT_EQ(InterlaceOf(chosen.file), 1);

    for (const bool fromThenOn : {false, true}) {
        long refusedRuns = 0;
        for (long n = 0;; ++n) {
            const long before = failing_new::Refusals();
            const Saved saved = Save(n, fromThenOn);
            if (failing_new::Refusals() == before) {
                // Past the last allocation: the save as chosen.
                EXPECT_EQ(saved.result, 1);
                EXPECT_EQ(saved.file, chosen.file);
                break;
            }
            ++refusedRuns;
            EXPECT_EQ(saved.result, 0) << "allocation " << n << (fromThenOn ? " on" : "");
            EXPECT_TRUE(saved.file.empty()) << "allocation " << n << (fromThenOn ? " on" : "");
        }
        EXPECT_GT(refusedRuns, 0);
    }

    // No profile at all: the defaults, Normal and not interlaced.
    ::unlink(profile.c_str());
    const Saved defaults = Save(-1, false);
    EXPECT_EQ(defaults.result, 1);
    EXPECT_EQ(InterlaceOf(defaults.file), 0);
}

}  // namespace
