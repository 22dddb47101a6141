/*
 * Holds the one table of service pointers for the whole process and fills it from a loaded module.
 * The two Bind functions write straight into the table, and Services hands out a reference to it,
 * so callers see the module bound last. The pointers lead into that library and may be called only
 * while it stays loaded.
 */
#include "module/portable_services.h"

namespace host {

namespace {

PortableServices services;

template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& error) {
    return FindSymbol(library, "host service", name, function, error);
}

}  // namespace

const PortableServices& Services() { return services; }

// Stops at the first missing name: entries before it are already replaced, its own is null and
// those after it keep their former values.
bool BindPortableServices(void* library, std::string& error) {
    PortableServices& s = services;
    return Find(library, "rvAllocMemory", s.allocMemory, error) &&
           Find(library, "rvLockMemory", s.lockMemory, error) &&
           Find(library, "rvUnlockMemory", s.unlockMemory, error) &&
           Find(library, "rvFreeMemory", s.freeMemory, error) &&
           Find(library, "rvCreatePalette", s.createPalette, error) &&
           Find(library, "rvGetPaletteSize", s.getPaletteSize, error) &&
           Find(library, "rvGetPaletteEntries", s.getPaletteEntries, error) &&
           Find(library, "rvDeletePalette", s.deletePalette, error);
}

// Kept apart from the functions above so that a failure here need not fail the whole load.
bool BindDialogServices(void* library, std::string& error) {
    PortableServices& s = services;
    return Find(library, "rvSetDialogPresenter", s.setDialogPresenter, error) &&
           Find(library, "rvDialogCaption", s.dialogCaption, error) &&
           Find(library, "rvDialogControlCount", s.dialogControlCount, error) &&
           Find(library, "rvDialogGetControl", s.dialogGetControl, error) &&
           Find(library, "rvDialogIsChecked", s.dialogIsChecked, error) &&
           Find(library, "rvDialogClick", s.dialogClick, error) &&
           Find(library, "rvDialogPressKey", s.dialogPressKey, error) &&
           Find(library, "rvDialogClose", s.dialogClose, error) &&
           Find(library, "rvDialogIsEnded", s.dialogIsEnded, error);
}

}  // namespace host
