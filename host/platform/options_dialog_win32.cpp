// The save-options dialog on Windows: the module shows its real dialog with
// DialogBoxParamA. A script acts on it from a timer of this thread, which the
// dialog's modal loop dispatches once the dialog is up.
#include <windows.h>

#include <cstring>

#include "platform/options_dialog.h"

namespace host {

namespace {

// What the timer is to do; one dialog at a time.
struct Task {
    const DialogScript* script = nullptr;  // set the controls, then OK
    ShownOptions* shown = nullptr;         // read the controls, then Cancel
};
Task task;

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void Press(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) return;  // not up yet
    KillTimer(nullptr, timer);
    if (task.script != nullptr) {
        const DialogScript& script = *task.script;
        if (script.quality >= 0)
            CheckRadioButton(dialog, kControlQualityNormal, kControlQualityNormal + 2,
                             kControlQualityNormal + script.quality);
        if (script.interlace >= 0)
            CheckDlgButton(dialog, kControlInterlace,
                           script.interlace ? BST_CHECKED : BST_UNCHECKED);
        Press(dialog, kControlOk);
    } else if (task.shown != nullptr) {
        ShownOptions& shown = *task.shown;
        shown.quality = -1;
        for (int q = 0; q < 3; ++q)
            if (IsDlgButtonChecked(dialog, kControlQualityNormal + q) == BST_CHECKED)
                shown.quality = q;
        shown.interlace = IsDlgButtonChecked(dialog, kControlInterlace) == BST_CHECKED ? 1 : 0;
        Press(dialog, kControlCancel);
    }
}

int32_t RunWithTimer(const ModuleApi& api, const Task& what) {
    task = what;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, OnTimer);
    const int32_t end = api.setSaveOption();
    if (timer != 0) KillTimer(nullptr, timer);
    task = Task{};
    return end;
}

}  // namespace

int32_t RunScriptedDialog(const ModuleApi& api, const DialogScript& script) {
    Task what;
    what.script = &script;
    return RunWithTimer(api, what);
}

// The real dialog keeps its controls to itself: only the profile tells.
int32_t RunInteractiveDialog(const ModuleApi& api, ShownOptions&) { return api.setSaveOption(); }

bool ReadShownOptions(const ModuleApi& api, ShownOptions& shown, std::string& error) {
    Task what;
    what.shown = &shown;
    const int32_t end = RunWithTimer(api, what);
    if (end == 2) return true;
    error = "the module's options dialog did not open (end code " + std::to_string(end) + ")";
    return false;
}

}  // namespace host
