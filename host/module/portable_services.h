// The host services that the portable module exports (prefix "rv"): memory
// blocks, palettes and the dialog presenter. The loader finds them in the
// loaded library by name; the POSIX back-ends of the host call them here.
#pragma once

#include <dlfcn.h>

#include <string>

#include "reviru32.h"

namespace host {

struct PortableServices {
    RvMemory (*allocMemory)(uint32_t) = nullptr;
    void* (*lockMemory)(RvMemory) = nullptr;
    int (*unlockMemory)(RvMemory) = nullptr;
    int (*freeMemory)(RvMemory) = nullptr;
    RvPalette (*createPalette)(const RvPaletteEntry*, uint32_t) = nullptr;
    uint32_t (*getPaletteSize)(RvPalette) = nullptr;
    uint32_t (*getPaletteEntries)(RvPalette, uint32_t, uint32_t, RvPaletteEntry*) = nullptr;
    int (*deletePalette)(RvPalette) = nullptr;
    int (*setDialogPresenter)(RvDialogPresenter, void*) = nullptr;
    const char* (*dialogCaption)(const RvDialog*) = nullptr;
    uint32_t (*dialogControlCount)(const RvDialog*) = nullptr;
    int (*dialogGetControl)(const RvDialog*, uint32_t, RvDialogControl*) = nullptr;
    int (*dialogIsChecked)(const RvDialog*, int32_t) = nullptr;
    int (*dialogClick)(RvDialog*, int32_t) = nullptr;
    int (*dialogPressKey)(RvDialog*, int32_t) = nullptr;
    int (*dialogClose)(RvDialog*) = nullptr;
    int (*dialogIsEnded)(const RvDialog*) = nullptr;
};

// Finds `name` in the loaded library as `function`; on failure says in
// `error` that the module lacks the `what` of that name.
template <typename Function>
bool FindSymbol(void* library, const char* what, const char* name, Function& function,
                std::string& error) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) error = std::string("the module has no ") + what + " " + name;
    return function != nullptr;
}

// The services of the loaded module; all null before BindPortableServices.
const PortableServices& Services();

// Finds every service in `library` (a dlopen handle). False, with the name of
// the first one missing in `error`, when the module lacks one.
bool BindPortableServices(void* library, std::string& error);

// The same for the dialog presenter's services, which only `reviru options`
// needs: a module without them still converts files.
bool BindDialogServices(void* library, std::string& error);

}  // namespace host
