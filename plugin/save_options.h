// The procedure of the save-options dialog (dialog 8001), shared by the
// system's dialog on Windows and the portable layer's dialog model.
#pragma once

#include <cstdint>

#include "../platform/dialog.h"
#include "reviru32.h"

// WM_INITDIALOG shows the working copy of the settings; the OK command stores
// the choice in the profile file, quality first, and ends the dialog with 1;
// the Cancel command ends it with 2 and writes nothing. Returns TRUE only for
// WM_INITDIALOG, so that the platform sets the focus.
std::intptr_t RV_API saveOptionsDialogProc(platform::DialogWindow dialog, std::uint32_t message,
                                           std::uintptr_t wParam, std::intptr_t lParam);
