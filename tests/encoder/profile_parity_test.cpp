// Hand-edited profiles beside the module read the same on both builds: the
// module's own load (loadSaveOptions, as every save and the dialog run it)
// gives the settings of the table, and so does the profile layer asked with a
// fallback that no row stores. The writes of the portable build keep reading
// the same: each edit's result reads as the table says, and so does the
// module's own write into each edit's starting file.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "plugin/save_settings.h"
#include "profile_cases.h"
#include "save_fixture.h"

namespace {

using namespace profile_cases;

std::int32_t AsLoaded(std::int32_t expected) { return expected == kAbsent ? 0 : expected; }

class ProfileParity : public ::testing::Test {
protected:
    void SetUp() override { save_fixture::RemoveProfile(); }
    void TearDown() override { save_fixture::RemoveProfile(); }

    static void ExpectSettings(std::int32_t quality, std::int32_t interlace) {
        loadSaveOptions();
        EXPECT_EQ(qualitySetting, AsLoaded(quality));
        EXPECT_EQ(interlaceSetting, AsLoaded(interlace));
        const std::string path = save_fixture::ProfilePath();
        EXPECT_EQ(platform::ReadProfileInt("PNG", "QUALITY", kAbsent, path.c_str()), quality);
        EXPECT_EQ(platform::ReadProfileInt("PNG", "INTERLACE", kAbsent, path.c_str()), interlace);
    }
};

class ProfileParityReads : public ProfileParity, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileParityReads, GiveTheTablesSettings) {
    save_fixture::WriteProfile(GetParam().file);
    ExpectSettings(GetParam().quality, GetParam().interlace);
}

INSTANTIATE_TEST_SUITE_P(HandEdited, ProfileParityReads, ::testing::ValuesIn(ReadCases()),
                         [](const auto& param) { return std::string(param.param.name); });

class ProfileParityEdits : public ProfileParity, public ::testing::WithParamInterface<EditCase> {};

// What the portable build wrote reads the same here.
TEST_P(ProfileParityEdits, PortableResultReads) {
    save_fixture::WriteProfile(GetParam().after);
    ExpectSettings(GetParam().quality, GetParam().interlace);
}

// This build's own write into the hand-edited file reads as the portable
// build's result does.
TEST_P(ProfileParityEdits, OwnWriteReads) {
    save_fixture::WriteProfile(GetParam().before);
    loadSaveOptions();  // fills profilePath and sectionName, as the dialog relies on
    ASSERT_TRUE(
        platform::WriteProfileValue(sectionName, GetParam().key, GetParam().value, profilePath));
    ExpectSettings(GetParam().quality, GetParam().interlace);
}

INSTANTIATE_TEST_SUITE_P(HandEdited, ProfileParityEdits, ::testing::ValuesIn(EditCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
