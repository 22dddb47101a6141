// Modal dialogs from the module's resources, and the few control operations
// the save-options dialog needs. On Windows these are the user-interface
// calls themselves; the portable layer runs the same dialog procedure over a
// dialog model of its own and shows it through the host's presenter.
#pragma once

#include <cstdint>

#include "reviru32.h"

namespace platform {

// A dialog window: an HWND on Windows, the dialog model elsewhere.
using DialogWindow = void*;

// A dialog procedure with the arguments and result that Windows gives it.
using DialogProcedure = std::intptr_t(RV_API*)(DialogWindow dialog, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam);

// The messages the module's dialog procedure handles, with their Windows values.
constexpr std::uint32_t kMessageInitDialog = 0x0110;  // WM_INITDIALOG
constexpr std::uint32_t kMessageCommand = 0x0111;     // WM_COMMAND
constexpr std::uintptr_t kCommandOk = 1;              // IDOK
constexpr std::uintptr_t kCommandCancel = 2;          // IDCANCEL

// Shows dialog `templateId` of the module modally, owned by the calling
// thread's active window, with 0 as the initialisation value, and returns the
// value the procedure ended it with; -1 when it cannot be shown.
std::intptr_t ShowModalDialog(unsigned templateId, DialogProcedure procedure);

// Ends `dialog` with `result` once the procedure returns.
void EndModalDialog(DialogWindow dialog, std::intptr_t result);

// Checks radio button `checked` and clears the others of first..last; an id
// outside that range clears them all.
void CheckRadio(DialogWindow dialog, int first, int last, int checked);

// Sets the check state of a check box or radio button: 0 clear, 1 checked.
void SetChecked(DialogWindow dialog, int id, unsigned state);

// Whether check box or radio button `id` is checked.
bool IsChecked(DialogWindow dialog, int id);

}  // namespace platform
