// A choice made in the dialog reaches the next save only through the profile
// file: each case chooses (or stores a value by hand), then saves a small
// true-colour image and reads the choice back out of the PNG: the interlace
// method in IHDR, the deflate level in the zlib header of IDAT and, without
// interlacing, the row filter.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr int kStride = kWidth * 3;  // a multiple of 4 already

// What the saved PNG says about the options it was written with.
struct SavedOptions {
    int interlace = -1;
    int levelFlags = -1;   // FLEVEL of the zlib header: 0 for level 1, 2 for 6, 3 for 9
    int firstFilter = -1;  // the filter byte of the first row, when not interlaced
};

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

SavedOptions ReadSavedOptions(const std::vector<unsigned char>& png) {
    SavedOptions saved;
    if (png.size() < 33) return saved;
    saved.interlace = png[28];  // the last byte of the IHDR data
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = BigEndian(png, at);
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT" &&
            at + 8 + length <= png.size() && length >= 2) {
            saved.levelFlags = png[at + 9] >> 6;
            unsigned char rows[4096];
            uLongf size = sizeof rows;
            if (uncompress(rows, &size, &png[at + 8], length) == Z_OK && saved.interlace == 0) {
                saved.firstFilter = rows[0];
            }
            break;
        }
        at += 12 + length;
    }
    return saved;
}

struct SaveCase {
    const char* name;
    const char* profileByHand;  // null: the dialog makes the choice
    UserScript user;
    std::int32_t endCode;  // 0: the dialog is not opened
    SavedOptions expected;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase kCases[] = {
    {"BestSizeInterlaced",
     nullptr,
     {{IDC_QUALITY_BEST_SIZE, IDC_INTERLACE}, Leave::OkButton},
     1,
     {1, 3, -1}},
    {"BestSpeed", nullptr, {{IDC_QUALITY_BEST_SPEED}, Leave::OkButton}, 1, {0, 0, 1}},
    {"Normal", nullptr, {{IDC_QUALITY_NORMAL}, Leave::OkButton}, 1, {0, 2, 4}},
    // Cancel leaves the stored Best Size in force (the level flags of its
    // highest levels; for so small a gradient zlib's stream at 9, with
    // Paeth, is the shorter one and is kept).
    {"CancelKeepsTheStoredChoice",
     "[PNG]\r\nQUALITY=1\r\nINTERLACE=0\r\n",
     {{IDC_QUALITY_BEST_SPEED, IDC_INTERLACE}, Leave::CancelButton},
     2,
     {0, 3, 4}},
    // Without the dialog, a stored 5 saves as Normal.
    {"StoredOutOfRangeQualitySavesAsNormal",
     "[PNG]\r\nQUALITY=5\r\nINTERLACE=0\r\n",
     {{}, {}},
     0,
     {0, 2, 4}},
};

class DialogSaveTest : public ::testing::TestWithParam<SaveCase> {
protected:
    void SetUp() override {
        module_ = LoadModuleCopy();
        ASSERT_NE(module_, nullptr);
        profile_ = module_->directory + "RUZEDA.INI";
        image_ = module_->directory + "saved.png";
        RemoveFile(profile_);
    }
    void TearDown() override {
        RemoveFile(profile_);
        RemoveFile(image_);
    }

    // Saves an 8 x 4 true-colour gradient; false when the module fails.
    bool SaveImage() {
        std::vector<unsigned char> pixels(kStride * kHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7);
        ImageHeader header{};
        header.width = kWidth;
        header.height = kHeight;
        header.bytesPerLine = kStride;
        header.bitsPerPixel = 24;
        header.xResolution = header.yResolution = 72;
        module_->saveHeader(0, &header, 0, 0);
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = pixels.data();
        const RvFile file = CreateEmptyFile(image_);
        const std::int32_t saved = module_->saveDibImg(file, &buffer, 0);
        CloseFile(file);
        return saved == 1;
    }

    const ModuleCopy* module_ = nullptr;
    std::string profile_, image_;
};

TEST_P(DialogSaveTest, NextSaveFollowsTheStoredChoice) {
    const SaveCase& c = GetParam();
    if (c.profileByHand != nullptr) {
        std::ofstream(profile_, std::ios::binary) << c.profileByHand;
    }
    if (c.endCode != 0) {
        Seen seen;
        ASSERT_EQ(RunDialog(*module_, c.user, seen), c.endCode);
    }
    ASSERT_TRUE(SaveImage());
    const SavedOptions saved = ReadSavedOptions(ReadBytes(image_));
    EXPECT_EQ(saved.interlace, c.expected.interlace);
    EXPECT_EQ(saved.levelFlags, c.expected.levelFlags);
    EXPECT_EQ(saved.firstFilter, c.expected.firstFilter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogSaveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace dialog_test
