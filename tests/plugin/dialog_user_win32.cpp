// The scripted user on Windows: a timer of the calling thread fires inside the
// dialog's modal loop, finds the dialog window among the thread's windows and
// works it through button messages, as a user's clicks and keys would.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {

namespace {

struct Run {
    const UserScript* script;
    Seen* seen;
    int ticks;
};
Run* currentRun = nullptr;

// The thread's dialog window with caption "Dialog": other test programs may
// show the same dialog on the same display at the same time.
BOOL CALLBACK MatchDialog(HWND window, LPARAM found) {
    char caption[64] = {};
    char className[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(caption, "Dialog") != 0 || lstrcmpA(className, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND FindOwnDialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

Checks ReadChecks(HWND dialog) {
    auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
    return {checked(IDC_QUALITY_NORMAL), checked(IDC_QUALITY_BEST_SIZE),
            checked(IDC_QUALITY_BEST_SPEED), checked(IDC_INTERLACE)};
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Keys go through the modal loop, which hands them to the dialog manager, as
// a key press of the user does.
void PressKey(HWND dialog, WPARAM key) {
    HWND focus = GetFocus();
    PostMessageA(focus != nullptr ? focus : dialog, WM_KEYDOWN, key, 0);
}

void Leave(HWND dialog, dialog_test::Leave how) {
    switch (how) {
        case Leave::OkButton:
            Click(dialog, IDOK);
            break;
        case Leave::CancelButton:
            Click(dialog, IDCANCEL);
            break;
        case Leave::EnterKey:
            PressKey(dialog, VK_RETURN);
            break;
        case Leave::EscapeKey:
            PressKey(dialog, VK_ESCAPE);
            break;
        case Leave::CloseBox:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    Run& run = *currentRun;
    HWND dialog = FindOwnDialog();
    if (dialog == nullptr) {
        // Ten seconds without a dialog: give up, the test then times out.
        if (++run.ticks > 200) KillTimer(nullptr, timer);
        return;
    }
    KillTimer(nullptr, timer);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    run.seen->caption = caption;
    run.seen->opened = ReadChecks(dialog);
    for (int id : run.script->clicks) Click(dialog, id);
    run.seen->beforeLeaving = ReadChecks(dialog);
    Leave(dialog, run.script->leave);
}

}  // namespace

namespace {
ModuleCopy copy;
bool loaded = false;
}  // namespace

const ModuleCopy* LoadModuleCopy() {
    if (loaded) return &copy;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string binary(self);
    binary.resize(binary.rfind('\\') + 1);
    copy.directory = binary + "dialog_tests." + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(copy.directory.c_str(), nullptr);
    const std::string target = copy.directory + "REVIRU32.DLL";
    if (!CopyFileA((binary + "REVIRU32.DLL").c_str(), target.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy REVIRU32.DLL to " << target;
        return nullptr;
    }
    HMODULE library = LoadLibraryA(target.c_str());
    if (library == nullptr) {
        ADD_FAILURE() << "cannot load " << target << " (error " << GetLastError() << ")";
        return nullptr;
    }
    copy.library = library;
    copy.setSaveOption = reinterpret_cast<decltype(copy.setSaveOption)>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(11))));
    copy.saveHeader = reinterpret_cast<decltype(copy.saveHeader)>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(5))));
    copy.saveDibImg = reinterpret_cast<decltype(copy.saveDibImg)>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(42))));
    if (copy.setSaveOption == nullptr || copy.saveHeader == nullptr || copy.saveDibImg == nullptr) {
        ADD_FAILURE() << "REVIRU32.DLL lacks ordinal 11, 5 or 42";
        return nullptr;
    }
    loaded = true;
    return &copy;
}

std::int32_t RunDialog(const ModuleCopy& module, const UserScript& script, Seen& seen) {
    Run run{&script, &seen, 0};
    currentRun = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
    const std::int32_t result = module.setSaveOption();
    KillTimer(nullptr, timer);
    currentRun = nullptr;
    return result;
}

void ReleaseModuleCopy() {
    if (!loaded) return;
    FreeLibrary(static_cast<HMODULE>(copy.library));
    RemoveFile(copy.directory + "RUZEDA.INI");
    RemoveFile(copy.directory + "REVIRU32.DLL");
    RemoveDirectoryA(copy.directory.c_str());
}

RvFile CreateEmptyFile(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseFile(RvFile file) { CloseHandle(file); }

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace dialog_test
