// The portable profile writer: byte for byte, every line but the one written
// stays as it was, and the lines it adds end as the file's lines end.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/portable/profile_path.h"
#include "profile_cases.h"
#include "platform/profile.h"
#include "plugin/save_settings.h"
#include "save_test_platform.h"
#include "support/temp_file.h"

namespace {

class PortableProfile : public ::testing::Test {
protected:
    void Write(const std::string& text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Contents() {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void TearDown() override { std::remove(path_.c_str()); }

    test_file::TempFile file_;
    std::string path_ = file_.Path() + ".INI";
};

struct WriteCase {
    const char* name;
    std::string before;
    const char *section, *key, *value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

const std::string kShared =
    "; settings of the format modules\r\n"
    "[GIF]\r\n"
    "QUALITY=7\r\n"
    "  Transparent = 1 \r\n"
    "\r\n"
    "[png]\r\n"
    "interlace = 0\r\n"
    "; the dialog writes these\r\n"
    "Extra=abc\r\n"
    "\r\n"
    "; JPEG follows\r\n"
    "[JPEG]\r\n"
    "Quality=75\r\n";

class PortableProfileWrites : public PortableProfile,
                              public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PortableProfileWrites, ChangeOnlyTheirLine) {
    const WriteCase& c = GetParam();
    Write(c.before);
    ASSERT_TRUE(platform::WriteProfileValue(c.section, c.key, c.value, path_.c_str()));
    EXPECT_EQ(Contents(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortableProfileWrites,
    ::testing::Values(
        // A new key goes after the section's last entry, before the blank
        // line and the comment that head the next section.
        WriteCase{"NewKeyInSharedFile", kShared, "PNG", "QUALITY", "2",
                  "; settings of the format modules\r\n[GIF]\r\nQUALITY=7\r\n"
                  "  Transparent = 1 \r\n\r\n[png]\r\ninterlace = 0\r\n"
                  "; the dialog writes these\r\nExtra=abc\r\nQUALITY=2\r\n\r\n"
                  "; JPEG follows\r\n[JPEG]\r\nQuality=75\r\n"},
        // An existing key keeps its spelling and what stands before its value.
        WriteCase{"ExistingKeyKeepsItsSpelling", kShared, "PNG", "INTERLACE", "1",
                  "; settings of the format modules\r\n[GIF]\r\nQUALITY=7\r\n"
                  "  Transparent = 1 \r\n\r\n[png]\r\ninterlace =1\r\n"
                  "; the dialog writes these\r\nExtra=abc\r\n\r\n"
                  "; JPEG follows\r\n[JPEG]\r\nQuality=75\r\n"},
        WriteCase{"NewSectionAtTheEnd", "[GIF]\nQUALITY=7\n", "PNG", "QUALITY", "0",
                  "[GIF]\nQUALITY=7\n[PNG]\nQUALITY=0\n"},
        WriteCase{"NoFinalLineEnd", "[PNG]\r\nINTERLACE=1", "PNG", "QUALITY", "1",
                  "[PNG]\r\nINTERLACE=1\r\nQUALITY=1\r\n"},
        WriteCase{"NoFinalLineEndNewSection", "[GIF]\nA=1", "PNG", "QUALITY", "1",
                  "[GIF]\nA=1\n[PNG]\nQUALITY=1\n"},
        WriteCase{"EmptySection", "[PNG]\n[JPEG]\nQ=1\n", "png", "QUALITY", "2",
                  "[PNG]\nQUALITY=2\n[JPEG]\nQ=1\n"},
        WriteCase{"EmptyFile", "", "PNG", "QUALITY", "0", "[PNG]\nQUALITY=0\n"},
        // The first of two equal keys, and the first of two equal sections,
        // are the ones read: the write goes there and leaves the others.
        WriteCase{"KeyTwice", "[PNG]\r\nQUALITY=1\r\nquality=2\r\n", "PNG", "QUALITY", "0",
                  "[PNG]\r\nQUALITY=0\r\nquality=2\r\n"},
        WriteCase{"SectionTwice", "[PNG]\nA=1\n[GIF]\nB=2\n[PNG]\nQUALITY=1\n", "PNG",
                  "QUALITY", "2", "[PNG]\nA=1\nQUALITY=2\n[GIF]\nB=2\n[PNG]\nQUALITY=1\n"},
        WriteCase{"VeryLongLine", "[GIF]\nList=" + std::string(70000, 'x') + "\n[PNG]\nQUALITY=1",
                  "PNG", "QUALITY", "2",
                  "[GIF]\nList=" + std::string(70000, 'x') + "\n[PNG]\nQUALITY=2"}),
    [](const auto& param) { return std::string(param.param.name); });

// The hand-edited files whose results both builds read alike
// (profile_parity_test.cpp): the portable build makes exactly those results.
class PortableProfileEdits : public PortableProfile,
                             public ::testing::WithParamInterface<profile_cases::EditCase> {};

TEST_P(PortableProfileEdits, GiveTheResultBothBuildsRead) {
    Write(GetParam().before);
    ASSERT_TRUE(platform::WriteProfileValue("PNG", GetParam().key, GetParam().value, path_.c_str()));
    EXPECT_EQ(Contents(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(HandEdited, PortableProfileEdits,
                         ::testing::ValuesIn(profile_cases::EditCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A UTF-16 file takes what the module writes (ASCII); text it could not
// carry in the file's own form fails the write and leaves the file whole.
TEST_F(PortableProfile, Utf16FileRefusesTextItCannotCarry) {
    const std::string before = profile_cases::Utf16(u"[PNG]\r\nQUALITY=2\r\n", true);
    Write(before);
    EXPECT_FALSE(platform::WriteProfileValue("PNG", "NAME", "Zo\xC3\xAB", path_.c_str()));
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(platform::ReadProfileInt("PNG", "QUALITY", 77, path_.c_str()), 2);
}

TEST_F(PortableProfile, MissingFileIsCreatedWithLineFeeds) {
    ASSERT_TRUE(platform::WriteProfileValue("PNG", "QUALITY", "0", path_.c_str()));
    ASSERT_TRUE(platform::WriteProfileValue("PNG", "INTERLACE", "1", path_.c_str()));
    EXPECT_EQ(Contents(), "[PNG]\nQUALITY=0\nINTERLACE=1\n");
}

// A bare name, as the profile goes by when the module lies on a read-only
// medium, means the user's home directory: $HOME when it names an existing
// directory, the password database's otherwise (a HOME of nobody's, such as
// /nonexistent, or one left unset). Only the resolution is checked: the test
// must not write into the real home directory.
class PortableProfilePath : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        hadHome_ = home != nullptr;
        if (hadHome_) savedHome_ = home;
    }
    void TearDown() override {
        if (hadHome_)
            ::setenv("HOME", savedHome_.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    bool hadHome_ = false;
    std::string savedHome_;
};

TEST_F(PortableProfilePath, BareNameLivesInTheHomeDirectory) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string database = entry->pw_dir;
    test_file::TempFile plainFile;
    const std::string folder = save_platform::ProgramDirectory();  // ends in '/'
    const std::string existing = folder.substr(0, folder.size() - 1);
    struct Case {
        const char* home;  // null: unset
        std::string expected;
    };
    const Case cases[] = {
        {existing.c_str(), existing},
        {"/nonexistent/home", database},
        {plainFile.Path().c_str(), database},  // a file, not a directory
        {"relative/home", database},
        {"", database},
        {nullptr, database},
    };
    for (const Case& c : cases) {
        if (c.home != nullptr)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        SCOPED_TRACE(c.home != nullptr ? c.home : "(unset)");
        EXPECT_EQ(platform::portable::HomeDirectory(), c.expected);
        EXPECT_EQ(platform::portable::ResolveProfilePath("RUZEDA.INI"), c.expected + "/RUZEDA.INI");
    }
    EXPECT_EQ(platform::portable::ResolveProfilePath("/opt/app/RUZEDA.INI"), "/opt/app/RUZEDA.INI");
    EXPECT_EQ(platform::portable::ResolveProfilePath("sub/RUZEDA.INI"), "sub/RUZEDA.INI");
}

// A module folder the user may not write is a read-only medium: the profile
// goes by its bare name, to the user's home, also for root, whom the system
// lets write anything. The folder is the test program's own (the module's
// code is linked into it), made read-only only while locateProfile looks.
TEST(PortableProfileLocation, FolderWithoutWriteBitsSendsTheProfileHome) {
    const std::string folder = save_platform::ProgramDirectory();
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    locateProfile();
    EXPECT_EQ(std::string(profilePath), folder + "RUZEDA.INI");
    ASSERT_EQ(::chmod(folder.c_str(), status.st_mode & 07555), 0);
    locateProfile();
    ::chmod(folder.c_str(), status.st_mode & 07777);
    EXPECT_STREQ(profilePath, "RUZEDA.INI");
    locateProfile();
    EXPECT_EQ(std::string(profilePath), folder + "RUZEDA.INI");
}

TEST_F(PortableProfile, ModuleFileNameIsCutToTheBuffer) {
    char path[260];
    const std::uint32_t length = platform::ModuleFileName(path, sizeof path);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, sizeof path);
    EXPECT_EQ(path[0], '/');
    char small[8];
    EXPECT_GE(platform::ModuleFileName(small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), std::string(path, 7));
    EXPECT_FALSE(platform::IsOnReadOnlyMedium(path_.c_str()));
}

}  // namespace
