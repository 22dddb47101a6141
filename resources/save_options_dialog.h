// The save-options dialog as data: the portable build shows it from this
// table, and the resource script of the DLL is checked against it.
#pragma once

#include <cstdint>

enum class ControlKind { DefaultPushButton, PushButton, AutoCheckBox, GroupBox, AutoRadioButton };

struct ControlTemplate {
    int id;
    const char* text;
    ControlKind kind;
    bool tabStop;
    bool startsGroup;
    std::int16_t x, y, width, height;  // dialog units
};

struct DialogTemplate {
    unsigned id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    std::int16_t x, y, width, height;  // dialog units
    const ControlTemplate* controls;
    unsigned controlCount;
};

// Dialog 8001, the only dialog the module shows.
extern const DialogTemplate kSaveOptionsDialog;

// The dialog template with resource id `id`, or null.
const DialogTemplate* FindDialogTemplate(unsigned id);
