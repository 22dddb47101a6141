// The save-options dialog end to end: the built module is loaded from a
// directory of its own, fioSetSaveOption opens the dialog and a scripted user
// works it (the real dialog window on Windows, the presenter elsewhere). The
// profile file beside the module is the only thing the dialog leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {
namespace {

constexpr const char* kNoFile = nullptr;

// One key of the profile, in the order of the file.
struct ProfileEntry {
    std::string section, key, value;
};

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    return true;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<ProfileEntry> ParseProfile(const std::string& text) {
    std::vector<ProfileEntry> entries;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            entries.push_back(
                {section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
        }
    }
    return entries;
}

// The index of `key` of section PNG in the file, or -1.
int FindPngKey(const std::vector<ProfileEntry>& entries, const std::string& key) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].section == "PNG" && entries[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

void WriteText(const std::string& path, const char* text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

constexpr Checks kNormal{true, false, false, false};

struct DialogCase {
    const char* name;
    const char* profileBefore;  // kNoFile: no profile file
    UserScript user;
    Checks opened;
    Checks beforeLeaving;
    std::int32_t endCode;
    // After OK: the values of QUALITY and INTERLACE. After Cancel: null, and
    // the file is as it was (or still absent).
    const char* quality;
    const char* interlace;
};

const DialogCase kCases[] = {
    {"NoProfileOpensOnNormalAndOkStoresIt",
     kNoFile,
     {{}, Leave::OkButton},
     kNormal,
     kNormal,
     1,
     "0",
     "0"},
    {"OkStoresBestSizeInterlaced",
     kNoFile,
     {{IDC_QUALITY_BEST_SIZE, IDC_INTERLACE}, Leave::OkButton},
     kNormal,
     {false, true, false, true},
     1,
     "1",
     "1"},
    {"EnterStoresLikeOk",
     "[PNG]\r\nQUALITY=2\r\nINTERLACE=0\r\n",
     {{IDC_INTERLACE}, Leave::EnterKey},
     {false, false, true, false},
     {false, false, true, true},
     1,
     "2",
     "1"},
    {"StoredChoiceShowsAndLastRadioClickWins",
     "[PNG]\r\nQUALITY=1\r\nINTERLACE=1\r\n",
     {{IDC_QUALITY_BEST_SPEED, IDC_QUALITY_NORMAL, IDC_INTERLACE}, Leave::OkButton},
     {false, true, false, true},
     kNormal,
     1,
     "0",
     "0"},
    {"CancelAfterChangesWritesNothing",
     "[PNG]\r\nQUALITY=1\r\nINTERLACE=1\r\n",
     {{IDC_QUALITY_NORMAL, IDC_INTERLACE}, Leave::CancelButton},
     {false, true, false, true},
     kNormal,
     2,
     nullptr,
     nullptr},
    {"CancelWithoutProfileCreatesNone",
     kNoFile,
     {{IDC_QUALITY_BEST_SPEED, IDC_INTERLACE}, Leave::CancelButton},
     kNormal,
     {false, false, true, true},
     2,
     nullptr,
     nullptr},
    {"EscapeCancels",
     "[PNG]\r\nQUALITY=2\r\nINTERLACE=0\r\n",
     {{IDC_QUALITY_BEST_SIZE}, Leave::EscapeKey},
     {false, false, true, false},
     {false, true, false, false},
     2,
     nullptr,
     nullptr},
    {"CloseBoxCancels",
     kNoFile,
     {{IDC_INTERLACE}, Leave::CloseBox},
     kNormal,
     {true, false, false, true},
     2,
     nullptr,
     nullptr},
    {"QualityOutOfRangeShowsNoChoiceAndOkStoresBestSpeed",
     "[PNG]\r\nQUALITY=5\r\nINTERLACE=0\r\n",
     {{}, Leave::OkButton},
     {false, false, false, false},
     {false, false, false, false},
     1,
     "2",
     "0"},
    {"NonzeroInterlaceShowsChecked",
     "[PNG]\r\nQUALITY=0\r\nINTERLACE=7\r\n",
     {{}, Leave::OkButton},
     {true, false, false, true},
     {true, false, false, true},
     1,
     "0",
     "1"},
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

class DialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        module_ = LoadModuleCopy();
        ASSERT_NE(module_, nullptr);
        profile_ = module_->directory + "RUZEDA.INI";
        RemoveFile(profile_);
    }
    void TearDown() override { RemoveFile(profile_); }

    const ModuleCopy* module_ = nullptr;
    std::string profile_;
};

TEST_P(DialogTest, UserWorksTheDialog) {
    const DialogCase& c = GetParam();
    if (c.profileBefore != kNoFile) WriteText(profile_, c.profileBefore);

    Seen seen;
    EXPECT_EQ(RunDialog(*module_, c.user, seen), c.endCode);
    EXPECT_EQ(seen.caption, "Dialog");
    EXPECT_TRUE(seen.opened == c.opened) << "check states when the dialog opened";
    EXPECT_TRUE(seen.beforeLeaving == c.beforeLeaving) << "check states after the clicks";

    std::string after;
    const bool exists = ReadText(profile_, after);
    if (c.quality == nullptr) {
        EXPECT_EQ(exists, c.profileBefore != kNoFile);
        if (exists) {
            EXPECT_EQ(after, c.profileBefore) << "Cancel changed the profile";
        }
        return;
    }
    ASSERT_TRUE(exists) << "OK wrote no profile beside the module";
    const auto entries = ParseProfile(after);
    const int quality = FindPngKey(entries, "QUALITY");
    const int interlace = FindPngKey(entries, "INTERLACE");
    ASSERT_GE(quality, 0) << after;
    ASSERT_GE(interlace, 0) << after;
    EXPECT_EQ(entries[quality].value, c.quality);
    EXPECT_EQ(entries[interlace].value, c.interlace);
    // Keys the file lacked are added as they are written: quality first.
    if (c.profileBefore == kNoFile) {
        EXPECT_LT(quality, interlace) << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& param) {
                             return std::string(param.param.name);
                         });

// The sibling modules keep their settings in the same file: the dialog's
// writes leave them alone.
TEST_F(DialogTest, OkKeepsTheSiblingModulesSettings) {
    WriteText(profile_, "[JPEG]\r\nQUALITY=75\r\n\r\n[PNG]\r\nINTERLACE=1\r\n");
    Seen seen;
    EXPECT_EQ(RunDialog(*module_, {{IDC_QUALITY_BEST_SIZE}, Leave::OkButton}, seen), 1);
    std::string after;
    ASSERT_TRUE(ReadText(profile_, after));
    const auto entries = ParseProfile(after);
    ASSERT_GE(entries.size(), 3u) << after;
    EXPECT_EQ(entries[0].section, "JPEG");
    EXPECT_EQ(entries[0].value, "75");
    EXPECT_EQ(entries[FindPngKey(entries, "QUALITY")].value, "1");
    EXPECT_EQ(entries[FindPngKey(entries, "INTERLACE")].value, "1");
}

// Every opening reads the file again: what one OK stored, the next opening
// shows, also after the file changed in between.
TEST_F(DialogTest, EachOpeningShowsWhatTheFileHoldsNow) {
    Seen first;
    EXPECT_EQ(
        RunDialog(*module_, {{IDC_QUALITY_BEST_SPEED, IDC_INTERLACE}, Leave::OkButton}, first), 1);
    Seen second;
    EXPECT_EQ(RunDialog(*module_, {{}, Leave::CancelButton}, second), 2);
    EXPECT_TRUE(second.opened == (Checks{false, false, true, true}));
    RemoveFile(profile_);
    Seen third;
    EXPECT_EQ(RunDialog(*module_, {{}, Leave::CancelButton}, third), 2);
    EXPECT_TRUE(third.opened == kNormal);
}

class ModuleCopyEnvironment : public ::testing::Environment {
public:
    void TearDown() override { ReleaseModuleCopy(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ModuleCopyEnvironment);

}  // namespace
}  // namespace dialog_test
