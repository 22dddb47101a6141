// Dialogs of the portable layer: a small model of a Windows dialog (its
// template and the check state of each control), run by the module's own
// dialog procedure and shown by the presenter that the host installed.
#include <cstddef>

#include "../../resources/save_options_dialog.h"
#include "../dialog.h"
#include "../module_lock.h"
#include "reviru32.h"

namespace {

// Room for the controls of the largest template the module has.
constexpr unsigned kMaxControls = 16;

// The host's presenter and the context it goes with, installed and read as
// one under the module lock. A dialog runs inside fioSetSaveOption, which
// holds that lock until the dialog has closed, so the presenter a dialog is
// shown with stays installed for the dialog's whole run.
struct Presenter {
    RvDialogPresenter show;
    void* context;
};

Presenter installedPresenter{nullptr, nullptr};

// Holds the module lock for a scope: takes it unless the calling thread
// holds it already (the export that shows the dialog), in which case that
// holder keeps it.
class HeldModuleLock {
public:
    HeldModuleLock() : taken_(platform::EnterModuleLock()) {}
    ~HeldModuleLock() {
        if (taken_) platform::LeaveModuleLock();
    }
    HeldModuleLock(const HeldModuleLock&) = delete;
    HeldModuleLock& operator=(const HeldModuleLock&) = delete;

private:
    bool taken_;
};

bool IsCheckable(ControlKind kind) {
    return kind == ControlKind::AutoCheckBox || kind == ControlKind::AutoRadioButton;
}

}  // namespace

struct RvDialog {
    const DialogTemplate* layout;
    platform::DialogProcedure procedure;
    bool checked[kMaxControls];
    bool ended;
    std::intptr_t endCode;
};

namespace {

// The index of control `id`, or -1; the group box's id -1 names no control.
int IndexOf(const RvDialog& dialog, int id) {
    if (id == -1) return -1;
    for (unsigned i = 0; i < dialog.layout->controlCount; ++i) {
        if (dialog.layout->controls[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// A command reaches the procedure as Windows sends it: the id in the low
// word, the notification (BN_CLICKED, 0) in the high word.
void SendCommand(RvDialog& dialog, int id) {
    const auto wParam = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id));
    dialog.procedure(&dialog, platform::kMessageCommand, wParam, 0);
}

// An automatic radio button clears the other radio buttons of its group: the
// controls from the one that starts the group up to the next group.
void SelectRadio(RvDialog& dialog, unsigned index) {
    const ControlTemplate* controls = dialog.layout->controls;
    unsigned first = index;
    while (first > 0 && !controls[first].startsGroup) --first;
    for (unsigned i = first; i < dialog.layout->controlCount; ++i) {
        if (i != first && controls[i].startsGroup) break;
        if (controls[i].kind == ControlKind::AutoRadioButton) dialog.checked[i] = i == index;
    }
}

int DefaultButtonId(const RvDialog& dialog) {
    for (unsigned i = 0; i < dialog.layout->controlCount; ++i) {
        if (dialog.layout->controls[i].kind == ControlKind::DefaultPushButton) {
            return dialog.layout->controls[i].id;
        }
    }
    return static_cast<int>(platform::kCommandOk);
}

std::int32_t PublicKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::DefaultPushButton:
            return rvControlDefaultPushButton;
        case ControlKind::PushButton:
            return rvControlPushButton;
        case ControlKind::AutoCheckBox:
            return rvControlCheckBox;
        case ControlKind::AutoRadioButton:
            return rvControlRadioButton;
        case ControlKind::GroupBox:
            return rvControlGroupBox;
    }
    return 0;
}

}  // namespace

namespace platform {

std::intptr_t ShowModalDialog(unsigned templateId, DialogProcedure procedure) {
    const HeldModuleLock lock;
    const Presenter presenter = installedPresenter;
    const DialogTemplate* layout = FindDialogTemplate(templateId);
    if (presenter.show == nullptr || layout == nullptr || procedure == nullptr ||
        layout->controlCount > kMaxControls) {
        return -1;
    }
    RvDialog dialog{layout, procedure, {}, false, 0};
    procedure(&dialog, kMessageInitDialog, 0, 0);
    if (!dialog.ended) {
        const int shown = presenter.show(&dialog, presenter.context);
        if (!dialog.ended && shown == 0) return -1;
        // A presenter that returns with the dialog open has let the user go
        // away from it: close it as the close box does.
        if (!dialog.ended) SendCommand(dialog, static_cast<int>(kCommandCancel));
        // A procedure that refuses to close leaves no end code to give.
        if (!dialog.ended) return -1;
    }
    return dialog.endCode;
}

void EndModalDialog(DialogWindow dialog, std::intptr_t result) {
    auto* model = static_cast<RvDialog*>(dialog);
    model->ended = true;
    model->endCode = result;
}

void CheckRadio(DialogWindow dialog, int first, int last, int checked) {
    auto* model = static_cast<RvDialog*>(dialog);
    for (int id = first; id <= last; ++id) {
        const int index = IndexOf(*model, id);
        if (index >= 0) model->checked[index] = id == checked;
    }
}

void SetChecked(DialogWindow dialog, int id, unsigned state) {
    auto* model = static_cast<RvDialog*>(dialog);
    const int index = IndexOf(*model, id);
    if (index >= 0 && IsCheckable(model->layout->controls[index].kind)) {
        model->checked[index] = state != 0;
    }
}

bool IsChecked(DialogWindow dialog, int id) {
    const auto* model = static_cast<const RvDialog*>(dialog);
    const int index = IndexOf(*model, id);
    return index >= 0 && model->checked[index];
}

}  // namespace platform

extern "C" {

int rvSetDialogPresenter(RvDialogPresenter presenter, void* context) {
    // Waits for a dialog (or any other export) that another thread runs; a
    // call from the thread inside the module (the presenter itself, the
    // progress callback) would wait for itself and is refused instead.
    if (!platform::EnterModuleLock()) return 0;
    installedPresenter = Presenter{presenter, presenter != nullptr ? context : nullptr};
    platform::LeaveModuleLock();
    return 1;
}

const char* rvDialogCaption(const RvDialog* dialog) {
    return dialog != nullptr ? dialog->layout->caption : nullptr;
}

uint32_t rvDialogControlCount(const RvDialog* dialog) {
    return dialog != nullptr ? dialog->layout->controlCount : 0;
}

int rvDialogGetControl(const RvDialog* dialog, uint32_t index, RvDialogControl* out) {
    if (dialog == nullptr || out == nullptr || index >= dialog->layout->controlCount) return 0;
    const ControlTemplate& control = dialog->layout->controls[index];
    *out = RvDialogControl{control.id,
                           PublicKind(control.kind),
                           control.text,
                           control.x,
                           control.y,
                           control.width,
                           control.height,
                           control.tabStop ? 1 : 0,
                           control.startsGroup ? 1 : 0};
    return 1;
}

int rvDialogIsChecked(const RvDialog* dialog, int32_t id) {
    return dialog != nullptr && platform::IsChecked(const_cast<RvDialog*>(dialog), id) ? 1 : 0;
}

int rvDialogClick(RvDialog* dialog, int32_t id) {
    if (dialog == nullptr || dialog->ended) return 0;
    const int index = IndexOf(*dialog, id);
    if (index < 0) return 0;
    switch (dialog->layout->controls[index].kind) {
        case ControlKind::GroupBox:
            return 0;
        case ControlKind::AutoCheckBox:
            dialog->checked[index] = !dialog->checked[index];
            break;
        case ControlKind::AutoRadioButton:
            SelectRadio(*dialog, static_cast<unsigned>(index));
            break;
        case ControlKind::DefaultPushButton:
        case ControlKind::PushButton:
            break;
    }
    SendCommand(*dialog, id);
    return 1;
}

int rvDialogPressKey(RvDialog* dialog, int32_t key) {
    if (dialog == nullptr || dialog->ended) return 0;
    if (key == rvKeyEnter) {
        SendCommand(*dialog, DefaultButtonId(*dialog));
    } else if (key == rvKeyEscape) {
        SendCommand(*dialog, static_cast<int>(platform::kCommandCancel));
    } else {
        return 0;
    }
    return 1;
}

int rvDialogClose(RvDialog* dialog) {
    if (dialog == nullptr || dialog->ended) return 0;
    SendCommand(*dialog, static_cast<int>(platform::kCommandCancel));
    return 1;
}

int rvDialogIsEnded(const RvDialog* dialog) { return dialog != nullptr && dialog->ended ? 1 : 0; }

}  // extern "C"
