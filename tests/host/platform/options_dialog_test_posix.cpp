// The host's side of the portable options dialog, over a stand-in for the
// module's presenter services: this program exports them itself, and the
// host binds them by name as it binds the module's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "module/portable_services.h"
#include "platform/options_dialog.h"

// The module's dialog is opaque to the host; this one holds nothing.
struct RvDialog {};

namespace {

struct StandIn {
    int accept = 1;  // what rvSetDialogPresenter answers
    RvDialogPresenter installed = nullptr;
    void* context = nullptr;
    int dialogsOpened = 0;
    int clicked = 0;  // the last control clicked
} standIn;

int32_t RV_API ShowDialog() {
    ++standIn.dialogsOpened;
    if (standIn.installed == nullptr) return -1;
    RvDialog dialog;
    standIn.installed(&dialog, standIn.context);
    return standIn.clicked == host::kControlOk ? 1 : 2;
}

}  // namespace

extern "C" {
int rvSetDialogPresenter(RvDialogPresenter presenter, void* context) {
    if (standIn.accept != 1) return 0;
    standIn.installed = presenter;
    standIn.context = context;
    return 1;
}
const char* rvDialogCaption(const RvDialog*) { return "Options"; }
uint32_t rvDialogControlCount(const RvDialog*) { return 0; }
int rvDialogGetControl(const RvDialog*, uint32_t, RvDialogControl*) { return 0; }
int rvDialogIsChecked(const RvDialog*, int32_t) { return 0; }
int rvDialogClick(RvDialog*, int32_t id) { return standIn.clicked = id, 1; }
int rvDialogPressKey(RvDialog*, int32_t) { return 1; }
int rvDialogClose(RvDialog*) { return 1; }
int rvDialogIsEnded(const RvDialog*) { return 1; }
}

namespace {

class OptionsDialog : public testing::Test {
protected:
    void SetUp() override {
        standIn = StandIn{};
        std::string error;
        ASSERT_TRUE(host::BindDialogServices(dlopen(nullptr, RTLD_NOW), error)) << error;
        api.setSaveOption = ShowDialog;
    }
    ModuleApi api;
};

TEST_F(OptionsDialog, AnInstalledPresenterRunsTheDialogAndIsRemovedAfterwards) {
    host::DialogScript script;
    script.quality = 1;
    EXPECT_EQ(host::RunScriptedDialog(api, script), 1);
    EXPECT_EQ(standIn.dialogsOpened, 1);
    EXPECT_EQ(standIn.installed, nullptr);
    host::ShownOptions shown;
    std::string error;
    EXPECT_TRUE(host::ReadShownOptions(api, shown, error)) << error;
}

// Refused, the dialog is not opened at all: it would run with whatever
// presenter was there before, or none.
TEST_F(OptionsDialog, ARefusedPresenterOpensNoDialog) {
    standIn.accept = 0;
    host::DialogScript script;
    script.interlace = 1;
    EXPECT_EQ(host::RunScriptedDialog(api, script), host::kPresenterRefused);
    host::ShownOptions chosen;
    EXPECT_EQ(host::RunInteractiveDialog(api, chosen), host::kPresenterRefused);
    std::string error;
    EXPECT_FALSE(host::ReadShownOptions(api, chosen, error));
    EXPECT_NE(error.find("refused the host's dialog presenter"), std::string::npos) << error;
    EXPECT_EQ(standIn.dialogsOpened, 0);
}

}  // namespace
