// Dialogs on Windows: the module's dialog resources, run by the system.
#include <windows.h>

#include "../dialog.h"
#include "../module_instance.h"

namespace platform {

std::intptr_t ShowModalDialog(unsigned templateId, DialogProcedure procedure) {
    // DialogProcedure is DLGPROC with portable names for the same types:
    // HWND as void*, WPARAM and LPARAM as the integers of their width.
    return DialogBoxParamA(static_cast<HINSTANCE>(platform::ModuleInstance()),
                           MAKEINTRESOURCEA(templateId), GetActiveWindow(),
                           reinterpret_cast<DLGPROC>(procedure), 0);
}

void EndModalDialog(DialogWindow dialog, std::intptr_t result) {
    EndDialog(static_cast<HWND>(dialog), result);
}

void CheckRadio(DialogWindow dialog, int first, int last, int checked) {
    CheckRadioButton(static_cast<HWND>(dialog), first, last, checked);
}

void SetChecked(DialogWindow dialog, int id, unsigned state) {
    CheckDlgButton(static_cast<HWND>(dialog), id, state);
}

bool IsChecked(DialogWindow dialog, int id) {
    return IsDlgButtonChecked(static_cast<HWND>(dialog), id) == BST_CHECKED;
}

}  // namespace platform
