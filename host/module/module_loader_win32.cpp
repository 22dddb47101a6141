// Loading REVIRU32.DLL as a Windows host does: LoadLibraryA, then every
// operation by its export ordinal.
#include <windows.h>

#include "module/module_api.h"

// In the program's own folder, where LoadLibraryA looks first.
std::string DefaultModulePath() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    const std::size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "REVIRU32.DLL";
}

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
    const bool found =
        Find(library, 1, api.readPalette, error) && Find(library, 2, api.readHeader, error) &&
        Find(library, 5, api.saveHeader, error) && Find(library, 9, api.needSaveOption, error) &&
        Find(library, 10, api.needReadOption, error) &&
        Find(library, 11, api.setSaveOption, error) && Find(library, 41, api.readDibImg, error) &&
        Find(library, 42, api.saveDibImg, error) &&
        Find(library, 43, api.setWaitingCallback, error) && Find(library, 52, api.getCap, error);
    if (found)
        api.library = library;
    else
        FreeLibrary(library);
    return found;
}

void UnloadModule(ModuleApi& api) {
    if (api.library != nullptr) FreeLibrary(static_cast<HMODULE>(api.library));
    api = ModuleApi{};
}

std::string LoadedModulePath(const ModuleApi& api) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(api.library), path, MAX_PATH);
    return length == 0 ? DefaultModulePath() : std::string(path, length);
}
