#include "save_options_dialog.h"

#include "resource_ids.h"

namespace {

constexpr int kStatic = -1;  // the group box is never addressed by its id
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// In the order of the template: the group box starts the group that makes
// the three radio buttons exclusive.
const ControlTemplate kSaveOptionsControls[] = {
    {kIdOk, "OK", ControlKind::DefaultPushButton, true, false, 14, 110, 36, 14},
    {kIdCancel, "Cancel", ControlKind::PushButton, true, false, 64, 110, 39, 14},
    {IDC_INTERLACE, "Interlace", ControlKind::AutoCheckBox, true, false, 28, 93, 44, 10},
    {kStatic, "Compression Quality", ControlKind::GroupBox, false, true, 21, 13, 77, 70},
    {IDC_QUALITY_NORMAL, "Normal", ControlKind::AutoRadioButton, false, false, 36, 29, 40, 10},
    {IDC_QUALITY_BEST_SIZE, "Best Size", ControlKind::AutoRadioButton, false, false, 36, 46, 48,
     10},
    {IDC_QUALITY_BEST_SPEED, "Best Speed", ControlKind::AutoRadioButton, false, false, 36, 63, 54,
     10},
};

}  // namespace

const DialogTemplate kSaveOptionsDialog = {
    IDD_SAVE_OPTIONS,
    "Dialog",
    "MS Sans Serif",
    8,
    0,
    0,
    127,
    130,
    kSaveOptionsControls,
    sizeof kSaveOptionsControls / sizeof kSaveOptionsControls[0],
};

const DialogTemplate* FindDialogTemplate(unsigned id) {
    return id == kSaveOptionsDialog.id ? &kSaveOptionsDialog : nullptr;
}
