// The profile layer on either system: reading values, and writes that leave
// what other modules keep in the same file in place.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/profile.h"
#include "support/temp_file.h"

namespace {

// A profile file of its own per test, removed afterwards.
class Profile : public ::testing::Test {
protected:
    void Write(const std::string& text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::int32_t Read(const char* section, const char* key, std::int32_t fallback = 0) {
        return platform::ReadProfileInt(section, key, fallback, path_.c_str());
    }
    bool Set(const char* section, const char* key, const char* value) {
        return platform::WriteProfileValue(section, key, value, path_.c_str());
    }

    test_file::TempFile file_;  // gives a fresh path in the temporary folder
    std::string path_ = file_.Path() + ".INI";

    void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Read("PNG", "QUALITY"), 0);
    EXPECT_EQ(Read("PNG", "QUALITY", 7), 7);
    Write("[GIF]\r\nQUALITY=3\r\n[PNG]\r\nOTHER=4\r\nINTERLACE=\r\n");
    EXPECT_EQ(Read("PNG", "QUALITY", 9), 9);
    EXPECT_EQ(Read("JPEG", "QUALITY", 9), 9);
    EXPECT_EQ(Read("PNG", "INTERLACE", 6), 6);  // present but empty
}

TEST_F(Profile, ReadsDecimalValuesWithoutRegardToCase) {
    Write(
        "; QUALITY=9 in a comment\r\n"
        "[gif]\r\nQuality=3\r\n"
        "[Png]\r\nquality=5\r\nInterlace=1\r\nNegative=-3\r\nTrailing=12abc\r\n"
        "[PNG]\r\nQUALITY=8\r\n");
    EXPECT_EQ(Read("PNG", "QUALITY"), 5);  // the first matching section counts
    EXPECT_EQ(Read("png", "INTERLACE"), 1);
    EXPECT_EQ(Read("GIF", "QUALITY"), 3);
    EXPECT_EQ(Read("PNG", "NEGATIVE"), -3);
    EXPECT_EQ(Read("PNG", "TRAILING"), 12);
}

// The file is shared with sibling modules: after our writes their sections,
// keys and values read as before.
TEST_F(Profile, WritesKeepTheOtherModulesSettings) {
    Write(
        "[GIF]\r\nQUALITY=7\r\nTransparent=1\r\n[PNG]\r\nINTERLACE=0\r\nExtra=12\r\n"
        "[JPEG]\r\nQuality=75\r\n");
    ASSERT_TRUE(Set("PNG", "QUALITY", "2"));
    ASSERT_TRUE(Set("PNG", "INTERLACE", "1"));
    EXPECT_EQ(Read("PNG", "QUALITY"), 2);
    EXPECT_EQ(Read("PNG", "INTERLACE"), 1);
    EXPECT_EQ(Read("PNG", "EXTRA"), 12);
    EXPECT_EQ(Read("GIF", "QUALITY"), 7);
    EXPECT_EQ(Read("GIF", "TRANSPARENT"), 1);
    EXPECT_EQ(Read("JPEG", "QUALITY"), 75);
}

TEST_F(Profile, WriteCreatesFileAndSection) {
    ASSERT_TRUE(Set("PNG", "QUALITY", "0"));
    ASSERT_TRUE(Set("PNG", "INTERLACE", "0"));
    EXPECT_EQ(Read("PNG", "QUALITY", 5), 0);
    EXPECT_EQ(Read("PNG", "INTERLACE", 5), 0);
    ASSERT_TRUE(Set("OTHER", "KEY", "44"));
    EXPECT_EQ(Read("OTHER", "KEY"), 44);
    EXPECT_EQ(Read("PNG", "QUALITY", 5), 0);
}

TEST_F(Profile, NullKeyOrValueWritesNothing) {
    Write("[PNG]\r\nQUALITY=1\r\n");
    EXPECT_FALSE(Set("PNG", nullptr, "2"));
    EXPECT_FALSE(Set("PNG", "QUALITY", nullptr));
    EXPECT_EQ(Read("PNG", "QUALITY"), 1);
}

}  // namespace
