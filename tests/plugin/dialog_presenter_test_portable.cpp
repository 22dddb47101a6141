// The presenter contract of the portable build: what a host sees of the
// dialog, and what happens when it cannot or does not finish it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "dialog_user.h"
#include "resources/resource_ids.h"
#include "resources/save_options_dialog.h"

namespace dialog_test {
namespace {

// Loads a copy of the module, finds its dialog services by name and installs presenters that act
// as the host. A call to setSaveOption runs the installed presenter, which gets the dialog and
// works on it through those services. The tests then judge by the returned code and by whether the
// profile file exists: -1 when the dialog was not shown, 2 when it was cancelled and 1 when it was
// accepted, and the file appears in the last case alone.
struct Services {
    // Taking the types from the header's declarations makes a changed signature show up when the
    // test is compiled, since dlsym itself returns an untyped pointer.
    decltype(&rvSetDialogPresenter) setPresenter;
    decltype(&rvDialogCaption) caption;
    decltype(&rvDialogControlCount) controlCount;
    decltype(&rvDialogGetControl) getControl;
    decltype(&rvDialogIsChecked) isChecked;
    decltype(&rvDialogClick) click;
    decltype(&rvDialogIsEnded) isEnded;
};

class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadModuleCopy();
        ASSERT_NE(module_, nullptr);
        Find("rvSetDialogPresenter", services_.setPresenter);
        Find("rvDialogCaption", services_.caption);
        Find("rvDialogControlCount", services_.controlCount);
        Find("rvDialogGetControl", services_.getControl);
        Find("rvDialogIsChecked", services_.isChecked);
        Find("rvDialogClick", services_.click);
        Find("rvDialogIsEnded", services_.isEnded);
        profile_ = module_->directory + "RUZEDA.INI";
        // A profile left by an earlier run would make the ProfileExists() checks wrong.
        RemoveFile(profile_);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when this pointer may still be null. Removing
        // the presenter matters because its context can point to a local variable of the test that
        // has just ended.
        if (services_.setPresenter != nullptr) services_.setPresenter(nullptr, nullptr);
        RemoveFile(profile_);
    }
    template <typename Function>
    void Find(const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(module_->library, name));
        // A failure here returns from Find alone, so SetUp goes on to the next name; googletest
        // then skips the test body because a fatal failure was recorded.
        ASSERT_NE(function, nullptr) << name;
    }
    bool ProfileExists() const { return std::ifstream(profile_).good(); }

    const ModuleCopy* module_ = nullptr;
    Services services_{};
    std::string profile_;
};

TEST_F(PresenterTest, WithoutPresenterTheDialogCannotBeShown) {
    services_.setPresenter(nullptr, nullptr);
    EXPECT_EQ(module_->setSaveOption(), -1);
    EXPECT_FALSE(ProfileExists());
}

TEST_F(PresenterTest, PresenterThatCannotShowItGivesMinusOne) {
    // A presenter's 0 means that the dialog was not shown, and the caller gets the same -1 as with
    // no presenter at all.
    services_.setPresenter([](RvDialog*, void*) { return 0; }, nullptr);
    EXPECT_EQ(module_->setSaveOption(), -1);
    EXPECT_FALSE(ProfileExists());
}

// A presenter that returns with the dialog open: closed as by the close box.
TEST_F(PresenterTest, DialogLeftOpenIsCancelled) {
    static const Services* services = &services_;
    services_.setPresenter(
        [](RvDialog* dialog, void*) {
            services->click(dialog, IDC_QUALITY_BEST_SIZE);
            // The 1 says that the dialog was shown, but the click above only picks a quality and
            // does not end it, so the result is 2 and not -1.
            return 1;
        },
        nullptr);
    EXPECT_EQ(module_->setSaveOption(), 2);
    EXPECT_FALSE(ProfileExists());
}

// The host sees the template's controls in order, and only the controls that
// take clicks take them; once the dialog has ended it takes none.
TEST_F(PresenterTest, HostSeesTheTemplateAndTheEnd) {
    struct Outcome {
        const Services* services;
        std::string caption;
        std::vector<RvDialogControl> controls;
        // The services answer 0 or 1 here, so a field still at -1 shows that the presenter never
        // reached that step.
        int groupBoxClick = -1, unknownClick = -1, okClick = -1, clickAfterEnd = -1;
        int endedBefore = -1, endedAfter = -1;
    } outcome{&services_, {}, {}};
    services_.setPresenter(
        [](RvDialog* dialog, void* context) {
            auto& o = *static_cast<Outcome*>(context);
            o.caption = o.services->caption(dialog);
            RvDialogControl control;
            // The host needs no count: the index runs up until getControl gives 0, and the number
            // collected is compared with the template afterwards.
            for (uint32_t i = 0; o.services->getControl(dialog, i, &control) != 0; ++i) {
                o.controls.push_back(control);
            }
            o.groupBoxClick = o.services->click(dialog, -1);
            o.unknownClick = o.services->click(dialog, 4711);
            // Read after the two refused clicks and before OK: a 0 here proves that they were
            // refused for their ids and not because the dialog had ended.
            o.endedBefore = o.services->isEnded(dialog);
            o.okClick = o.services->click(dialog, 1);
            o.endedAfter = o.services->isEnded(dialog);
            o.clickAfterEnd = o.services->click(dialog, IDC_INTERLACE);
            return 1;
        },
        &outcome);
    EXPECT_EQ(module_->setSaveOption(), 1);
    EXPECT_EQ(outcome.caption, "Dialog");
    ASSERT_EQ(outcome.controls.size(), kSaveOptionsDialog.controlCount);
    // Indexed by control number in the loop below, so a control added to the template needs its
    // kind here at the same position.
    const int kinds[] = {rvControlDefaultPushButton, rvControlPushButton,  rvControlCheckBox,
                         rvControlGroupBox,          rvControlRadioButton, rvControlRadioButton,
                         rvControlRadioButton};
    for (unsigned i = 0; i < outcome.controls.size(); ++i) {
        const ControlTemplate& expected = kSaveOptionsDialog.controls[i];
        const RvDialogControl& seen = outcome.controls[i];
        EXPECT_EQ(seen.id, expected.id);
        EXPECT_STREQ(seen.text, expected.text);
        EXPECT_EQ(seen.kind, kinds[i]);
        EXPECT_EQ(seen.x, expected.x);
        EXPECT_EQ(seen.height, expected.height);
        EXPECT_EQ(seen.tabStop != 0, expected.tabStop);
        EXPECT_EQ(seen.startsGroup != 0, expected.startsGroup);
    }
    EXPECT_EQ(outcome.groupBoxClick, 0);
    EXPECT_EQ(outcome.unknownClick, 0);
    EXPECT_EQ(outcome.endedBefore, 0);
    EXPECT_EQ(outcome.okClick, 1);
    EXPECT_EQ(outcome.endedAfter, 1);
    EXPECT_EQ(outcome.clickAfterEnd, 0);
    EXPECT_TRUE(ProfileExists());
}

}  // namespace
}  // namespace dialog_test
