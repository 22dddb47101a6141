// The save-options dialog: fioSetSaveOption shows dialog 8001 over the
// settings as the profile file holds them now, and the dialog procedure writes
// the user's choice back on OK. The same procedure runs the system's dialog
// on Windows and the portable layer's dialog model elsewhere.
#include <cstdint>

#include "../platform/profile.h"
#include "../platform/strings.h"
#include "../resources/resource_ids.h"
#include "module_call.h"
#include "reviru32.h"
#include "save_options.h"
#include "save_settings.h"

namespace {

// A quality outside 0..2 names no radio button: CheckRadioButton then clears
// all three, and OK without a choice stores Best Speed. The id is computed
// only for values in range, so that no stored number can overflow it.
int RadioButtonFor(std::int32_t quality) {
    return quality >= 0 && quality <= 2 ? IDC_QUALITY_NORMAL + quality : 0;
}

void ShowSettings(platform::DialogWindow dialog) {
    platform::CheckRadio(dialog, IDC_QUALITY_NORMAL, IDC_QUALITY_BEST_SPEED,
                         RadioButtonFor(qualitySetting));
    // Every save treats a nonzero INTERLACE as interlaced, so the check box
    // shows any nonzero value as checked.
    platform::SetChecked(dialog, IDC_INTERLACE, interlaceSetting != 0 ? 1u : 0u);
}

// The quality first, then interlacing: the order in which the profile learns
// the new choice. Whether the writes succeed is not asked: OK closes the
// dialog with 1 either way, and the next save reads whatever the file holds.
// A host that must know whether the choice was stored opens the dialog once
// more and reads what it shows: every opening loads the file again.
void StoreChoice(platform::DialogWindow dialog) {
    platform::LoadModuleString(IDS_KEY_QUALITY, keyName, kProfileTextSize);
    if (platform::IsChecked(dialog, IDC_QUALITY_NORMAL)) {
        qualitySetting = 0;
    } else if (platform::IsChecked(dialog, IDC_QUALITY_BEST_SIZE)) {
        qualitySetting = 1;
    } else {
        qualitySetting = 2;
    }
    const char qualityText[2] = {static_cast<char>('0' + qualitySetting), '\0'};
    platform::WriteProfileValue(sectionName, keyName, qualityText, profilePath);

    platform::LoadModuleString(IDS_KEY_INTERLACE, keyName, kProfileTextSize);
    interlaceSetting = platform::IsChecked(dialog, IDC_INTERLACE) ? 1 : 0;
    const char interlaceText[2] = {static_cast<char>('0' + interlaceSetting), '\0'};
    platform::WriteProfileValue(sectionName, keyName, interlaceText, profilePath);
}

}  // namespace

std::intptr_t RV_API saveOptionsDialogProc(platform::DialogWindow dialog, std::uint32_t message,
                                           std::uintptr_t wParam, std::intptr_t /*lParam*/) {
    if (message == platform::kMessageInitDialog) {
        ShowSettings(dialog);
        return 1;  // the platform sets the focus
    }
    if (message != platform::kMessageCommand) return 0;
    // Only the exact command values: a notification in the high word is some
    // other event of the button, not a press.
    if (wParam == platform::kCommandOk) {
        StoreChoice(dialog);
        platform::EndModalDialog(dialog, static_cast<std::intptr_t>(platform::kCommandOk));
    } else if (wParam == platform::kCommandCancel) {
        platform::EndModalDialog(dialog, static_cast<std::intptr_t>(platform::kCommandCancel));
    }
    return 0;
}

extern "C" int32_t RV_API fioSetSaveOption(void) {
    // A call from inside the module's own call to the host (the dialog
    // presenter) gets the answer of a dialog that could not be shown.
    const ModuleCall call;
    if (!call.entered()) return -1;
    // Without the stored choice the dialog would show, and OK would store,
    // settings the user never made: it is not shown.
    if (!loadSaveOptions()) return -1;
    const std::intptr_t endCode =
        platform::ShowModalDialog(IDD_SAVE_OPTIONS, saveOptionsDialogProc);
    // The end code travels as a 16-bit value: -1, the failure to show the
    // dialog, stays -1.
    return static_cast<std::int16_t>(endCode);
}
