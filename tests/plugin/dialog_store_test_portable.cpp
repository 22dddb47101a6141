// A choice the profile cannot take: OK still ends the dialog with 1, the
// file stays as it was, and the next opening of the dialog shows what the
// file holds, which is how a host tells a stored choice from a lost one. The
// profile is made read-only by its mode, which root too must respect here
// (Wine lets root write such a file, so this runs on the portable build).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DialogStore : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadModuleCopy();
        ASSERT_NE(module_, nullptr);
        profile_ = module_->directory + "RUZEDA.INI";
        RemoveFile(profile_);
    }
    void TearDown() override { RemoveFile(profile_); }

    Checks Opened() {
        Seen seen;
        EXPECT_EQ(RunDialog(*module_, {{}, Leave::CancelButton}, seen), 2);
        return seen.opened;
    }

    const ModuleCopy* module_ = nullptr;
    std::string profile_;
};

TEST_F(DialogStore, ChoiceTheProfileCannotTakeShowsAtTheNextOpening) {
    const std::string before = "[PNG]\r\nQUALITY=0\r\nINTERLACE=0\r\n";
    {
        std::ofstream out(profile_, std::ios::binary);
        out << before;
    }
    ASSERT_EQ(::chmod(profile_.c_str(), 0444), 0);
    const UserScript bestSizeInterlaced{{IDC_QUALITY_BEST_SIZE, IDC_INTERLACE}, Leave::OkButton};
    Seen seen;
    EXPECT_EQ(RunDialog(*module_, bestSizeInterlaced, seen), 1);
    EXPECT_EQ(ReadAll(profile_), before);
    EXPECT_TRUE(Opened() == (Checks{true, false, false, false}));

    ASSERT_EQ(::chmod(profile_.c_str(), 0644), 0);
    EXPECT_EQ(RunDialog(*module_, bestSizeInterlaced, seen), 1);
    EXPECT_TRUE(Opened() == (Checks{false, true, false, true}));
}

}  // namespace
}  // namespace dialog_test
