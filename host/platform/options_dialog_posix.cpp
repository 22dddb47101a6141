// The save-options dialog in the portable build: the module builds it and
// hands it to the presenter installed here, which acts for the user.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/portable_services.h"
#include "platform/options_dialog.h"

namespace host {

namespace {

// ReadShownOptions tests this ahead of RunWith so that it can report the lack of a presenter in
// its own words rather than as end code -1.
bool HasPresenterServices() { return Services().setDialogPresenter != nullptr; }

// Installs `presenter` for one fioSetSaveOption call. The module refuses it
// on a thread that is inside the module; the dialog is then not opened at
// all, since it would run with whatever presenter was installed before.
int32_t RunWith(const ModuleApi& api, RvDialogPresenter presenter, void* context) {
    if (!HasPresenterServices()) return -1;
    if (Services().setDialogPresenter(presenter, context) != 1) return kPresenterRefused;
    const int32_t end = api.setSaveOption();
    Services().setDialogPresenter(nullptr, nullptr);
    return end;
}

int ScriptedPresenter(RvDialog* dialog, void* context) {
    const auto& script = *static_cast<const DialogScript*>(context);
    const PortableServices& s = Services();
    // The radio buttons have consecutive identifiers: a quality of 2 clicks 8008 + 2 = 8010.
    if (script.quality >= 0) s.dialogClick(dialog, kControlQualityNormal + script.quality);
    // A click toggles the check box, so it is sent only when the state differs. With interlace 1
    // and the box already checked, a click would clear it.
    if (script.interlace >= 0 && s.dialogIsChecked(dialog, kControlInterlace) != script.interlace)
        s.dialogClick(dialog, kControlInterlace);
    s.dialogClick(dialog, kControlOk);
    return 1;
}

// Quality stays -1 when none of the three radio buttons is checked.
void ReadControls(const RvDialog* dialog, ShownOptions& shown) {
    const PortableServices& s = Services();
    shown.quality = -1;
    for (int q = 0; q < 3; ++q)
        if (s.dialogIsChecked(dialog, kControlQualityNormal + q)) shown.quality = q;
    shown.interlace = s.dialogIsChecked(dialog, kControlInterlace) != 0 ? 1 : 0;
}

int ReadingPresenter(RvDialog* dialog, void* context) {
    ReadControls(dialog, *static_cast<ShownOptions*>(context));
    // The controls are read before this click ends the dialog. Cancel is also what gives the end
    // code 2 that ReadShownOptions takes as success.
    Services().dialogClick(dialog, kControlCancel);
    return 1;
}

// The dialog drawn as text: every control in template order, the clickable
// ones numbered.
void DrawDialog(const RvDialog* dialog) {
    const PortableServices& s = Services();
    std::printf("\n== %s ==\n", s.dialogCaption(dialog));
    const uint32_t count = s.dialogControlCount(dialog);
    for (uint32_t i = 0; i < count; ++i) {
        RvDialogControl control{};
        if (!s.dialogGetControl(dialog, i, &control)) continue;
        const bool checked = s.dialogIsChecked(dialog, control.id) != 0;
        switch (control.kind) {
            case rvControlGroupBox:
                std::printf("  %s\n", control.text);
                break;
            case rvControlRadioButton:
                // The number shown is the control's index plus one. Group boxes use up an index
                // without showing it, so the numbers may have gaps: after a group box at index 0
                // the first button is 2.
                std::printf("  %2u) (%c) %s\n", i + 1, checked ? '*' : ' ', control.text);
                break;
            case rvControlCheckBox:
                std::printf("  %2u) [%c] %s\n", i + 1, checked ? 'x' : ' ', control.text);
                break;
            case rvControlDefaultPushButton:
                std::printf("  %2u) <%s> (Enter)\n", i + 1, control.text);
                break;
            default:
                std::printf("  %2u) <%s>\n", i + 1, control.text);
                break;
        }
    }
    std::printf("Number to click, Enter for the default button, q to cancel: ");
    // The prompt has no newline, so it is flushed to be visible before the read blocks.
    std::fflush(stdout);
}

// The controls as they stand before each answer: after OK, what was chosen.
int TerminalPresenter(RvDialog* dialog, void* context) {
    const PortableServices& s = Services();
    char line[64];
    while (!s.dialogIsEnded(dialog)) {
        // Read on each round because the answer may end the dialog. The values are filled in after
        // a cancel too, so the end code must be consulted before they count as a choice.
        ReadControls(dialog, *static_cast<ShownOptions*>(context));
        DrawDialog(dialog);
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::printf("\n");
            s.dialogPressKey(dialog, rvKeyEscape);  // end of input: as Escape
            break;
        }
        const std::string answer(line);
        if (answer == "\n" || answer == "\r\n") {
            s.dialogPressKey(dialog, rvKeyEnter);
        } else if (answer[0] == 'q' || answer[0] == 'Q') {
            s.dialogPressKey(dialog, rvKeyEscape);
        } else {
            char* end = nullptr;
            const long number = std::strtol(line, &end, 10);
            RvDialogControl control{};
            // Text that is not a number gives 0 and is refused here. An answer of 3 looks up index
            // 2, and that lookup must come before the click, which needs the identifier it fills
            // in.
            if (number < 1 ||
                !s.dialogGetControl(dialog, static_cast<uint32_t>(number - 1), &control) ||
                !s.dialogClick(dialog, control.id))
                std::printf("No such control to click.\n");
        }
    }
    return 1;
}

}  // namespace

int32_t RunScriptedDialog(const ModuleApi& api, const DialogScript& script) {
    // The cast only fits the script into the untyped context; ScriptedPresenter turns it back into
    // a const pointer.
    return RunWith(api, ScriptedPresenter, const_cast<DialogScript*>(&script));
}

int32_t RunInteractiveDialog(const ModuleApi& api, ShownOptions& chosen) {
    return RunWith(api, TerminalPresenter, &chosen);
}

bool ReadShownOptions(const ModuleApi& api, ShownOptions& shown, std::string& error) {
    if (!HasPresenterServices()) {
        error = "the module offers no dialog presenter";
        return false;
    }
    const int32_t end = RunWith(api, ReadingPresenter, &shown);
    if (end == 2) return true;
    if (end == kPresenterRefused) {
        error = "the module refused the host's dialog presenter";
        return false;
    }
    error = "the module's options dialog did not open (end code " + std::to_string(end) + ")";
    return false;
}

}  // namespace host
