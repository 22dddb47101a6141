// The scripted user on the portable build: a presenter, installed through the
// loaded module's own rvSetDialogPresenter, that reads and clicks the controls
// of the dialog model as a host's window would on the user's behalf.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {

namespace {

// The host services of the loaded copy: the test program links the module's
// code as well, and its own rv functions would reach the wrong dialog state.
struct DialogServices {
    // The types come from the declarations in the header, so a changed signature there carries
    // over to these pointers.
    decltype(&rvSetDialogPresenter) setPresenter;
    decltype(&rvDialogCaption) caption;
    decltype(&rvDialogIsChecked) isChecked;
    decltype(&rvDialogClick) click;
    decltype(&rvDialogPressKey) pressKey;
    decltype(&rvDialogClose) close;
};

// The pointer's own type is deduced and used for the cast. A missing symbol is reported without
// ending the test and leaves null behind, so callers that go on must check.
template <typename Function>
void Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) ADD_FAILURE() << "the module has no " << name;
}

DialogServices FindServices(void* library) {
    DialogServices services{};
    Find(library, "rvSetDialogPresenter", services.setPresenter);
    Find(library, "rvDialogCaption", services.caption);
    Find(library, "rvDialogIsChecked", services.isChecked);
    Find(library, "rvDialogClick", services.click);
    Find(library, "rvDialogPressKey", services.pressKey);
    Find(library, "rvDialogClose", services.close);
    return services;
}

// Handed to the presenter as its context. It only points at what RunDialog holds, so it must not
// be used after that call returns.
struct Run {
    const DialogServices* services;
    const UserScript* script;
    Seen* seen;
};

Checks ReadChecks(const DialogServices& services, const RvDialog* dialog) {
    auto checked = [&](int id) { return services.isChecked(dialog, id) != 0; };
    return {checked(IDC_QUALITY_NORMAL), checked(IDC_QUALITY_BEST_SIZE),
            checked(IDC_QUALITY_BEST_SPEED), checked(IDC_INTERLACE)};
}

// Runs inside the module's setSaveOption call. The states are read before the first click and
// again before the leaving step, since that step ends the dialog.
int Present(RvDialog* dialog, void* context) {
    const Run& run = *static_cast<const Run*>(context);
    const DialogServices& services = *run.services;
    run.seen->caption = services.caption(dialog);
    run.seen->opened = ReadChecks(services, dialog);
    for (int id : run.script->clicks) EXPECT_EQ(services.click(dialog, id), 1) << "click " << id;
    run.seen->beforeLeaving = ReadChecks(services, dialog);
    switch (run.script->leave) {
        case Leave::OkButton:
            services.click(dialog, 1);
            break;
        case Leave::CancelButton:
            services.click(dialog, 2);
            break;
        case Leave::EnterKey:
            services.pressKey(dialog, rvKeyEnter);
            break;
        case Leave::EscapeKey:
            services.pressKey(dialog, rvKeyEscape);
            break;
        case Leave::CloseBox:
            services.close(dialog);
            break;
    }
    // The same value for every way out, although the tests expect 1 after OK and 2 after Cancel:
    // the end code comes from the leaving step, not from here.
    return 1;
}

// readlink adds no terminator, so the string is built from the returned length. The slash is kept:
// "/a/b/tests" has its last one at 4, and the first 5 characters give "/a/b/".
std::string OwnDirectory() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "./";
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

namespace {
ModuleCopy copy;
// Set only once all three functions are found, so a failed load is tried again at the next call.
bool loaded = false;
}  // namespace

const ModuleCopy* LoadModuleCopy() {
    if (loaded) return &copy;
    const std::string binary = OwnDirectory();
    // The process id keeps test programs that run at the same time out of each other's profile
    // file.
    copy.directory = binary + "dialog_tests." + std::to_string(getpid()) + "/";
    mkdir(copy.directory.c_str(), 0755);
    const std::string target = copy.directory + "libreviru32.so";
    {
        // The block closes both streams before dlopen, so that the copy is written out in full
        // when it is loaded.
        std::ifstream in(binary + "libreviru32.so", std::ios::binary);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!in || !out) {
            ADD_FAILURE() << "cannot copy libreviru32.so to " << target;
            return nullptr;
        }
    }
    copy.library = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (copy.library == nullptr) {
        ADD_FAILURE() << "cannot load " << target << ": " << dlerror();
        return nullptr;
    }
    Find(copy.library, "fioSetSaveOption", copy.setSaveOption);
    Find(copy.library, "fioSaveHeader", copy.saveHeader);
    Find(copy.library, "fioSaveDIBImg", copy.saveDibImg);
    // No message here, because Find has already reported the missing name.
    if (copy.setSaveOption == nullptr || copy.saveHeader == nullptr || copy.saveDibImg == nullptr) {
        return nullptr;
    }
    loaded = true;
    return &copy;
}

// The library is unloaded before its file goes, and both files go before rmdir, which removes only
// an empty directory. Nothing may use the copy afterwards.
void ReleaseModuleCopy() {
    if (!loaded) return;
    dlclose(copy.library);
    RemoveFile(copy.directory + "RUZEDA.INI");
    RemoveFile(copy.directory + "libreviru32.so");
    rmdir(copy.directory.c_str());
}

std::int32_t RunDialog(const ModuleCopy& module, const UserScript& script, Seen& seen) {
    const DialogServices services = FindServices(module.library);
    // Zero is neither the OK nor the Cancel code, so the caller's expectation fails as well.
    if (services.setPresenter == nullptr) return 0;
    Run run{&services, &script, &seen};
    services.setPresenter(Present, &run);
    const std::int32_t result = module.setSaveOption();
    // Takes the presenter out again while run still exists; otherwise the module would keep a
    // pointer to a dead local.
    services.setPresenter(nullptr, nullptr);
    return result;
}

RvFile CreateEmptyFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
}

void CloseFile(RvFile file) { close(static_cast<int>(file)); }

// The result is dropped, so a file that is absent and one that cannot be removed look the same to
// the caller.
void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace dialog_test
