// Running the module's save-options dialog (fioSetSaveOption) for the user,
// by script or interactively. Windows shows the module's real dialog; the
// portable build hands it to a presenter that the host installs.
#pragma once

#include <string>

#include "module/module_api.h"

namespace host {

// The controls' identifiers in the module's dialog template.
constexpr int kControlOk = 1;
constexpr int kControlCancel = 2;
constexpr int kControlInterlace = 8002;
constexpr int kControlQualityNormal = 8008;  // Best Size and Best Speed follow

// What a script does to the dialog before it presses OK: a quality of 0, 1
// or 2 clicks that radio button; an interlace of 0 or 1 sets the check box.
// -1 leaves the control as the dialog shows it.
struct DialogScript {
    int quality = -1;
    int interlace = -1;
};

// What the dialog shows: the options in force when it opens.
struct ShownOptions {
    int quality = -1;    // 0, 1 or 2; -1 when no radio button is checked (or not known)
    int interlace = -1;  // 0 or 1; -1 when not known
};

// The end code when the module would not take the host's presenter, so that
// no dialog was shown and nothing was stored.
constexpr int32_t kPresenterRefused = -2;

// Each returns the dialog's end code: 1 after OK, 2 after Cancel, 0 or -1
// when the dialog could not be shown, kPresenterRefused as above. The
// interactive one puts what the user chose into `chosen` where the platform
// lets the host see it.
int32_t RunScriptedDialog(const ModuleApi& api, const DialogScript& script);
int32_t RunInteractiveDialog(const ModuleApi& api, ShownOptions& chosen);

// Opens the dialog, reads its controls and cancels it, so nothing is written.
bool ReadShownOptions(const ModuleApi& api, ShownOptions& shown, std::string& error);

}  // namespace host
