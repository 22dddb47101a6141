// Loading REVIRU32.DLL as a Windows host does: LoadLibraryA, then every
// operation by its export ordinal.
#include <windows.h>

#include "module/module_api.h"

// LoadLibraryA looks in the program's own folder first.
std::string DefaultModulePath() { return "REVIRU32.DLL"; }

namespace {

template <typename Function>
bool Find(HMODULE library, WORD ordinal, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
    if (function == nullptr)
        error = "the module has no export at ordinal " + std::to_string(ordinal);
    return function != nullptr;
}

}  // namespace

bool LoadModule(const std::string& path, ModuleApi& api, std::string& error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        error =
            "cannot load the module " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return Find(library, 1, api.readPalette, error) && Find(library, 2, api.readHeader, error) &&
           Find(library, 5, api.saveHeader, error) && Find(library, 9, api.needSaveOption, error) &&
           Find(library, 10, api.needReadOption, error) &&
           Find(library, 11, api.setSaveOption, error) &&
           Find(library, 41, api.readDibImg, error) && Find(library, 42, api.saveDibImg, error) &&
           Find(library, 43, api.setWaitingCallback, error) && Find(library, 52, api.getCap, error);
}
