// Loading REVIRU32.DLL as a Windows host does: LoadLibraryW, then every
// operation by its export ordinal.
#include <windows.h>

#include "module/module_api.h"
#include "platform/wide_win32.h"

namespace {

// The file a loaded module (or the program, for null) was loaded from, at
// any length; empty when the system cannot say.
std::string LoadedFrom(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(name.size());
        const DWORD length = GetModuleFileNameW(module, &name[0], size);
        if (length == 0) return {};
        if (length < size) return host::Narrowed(name.data(), length);
        if (size >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

}  // namespace

// In the program's own folder, where LoadLibraryW looks first.
std::string DefaultModulePath() {
    const std::string path = LoadedFrom(nullptr);
    const std::size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "REVIRU32.DLL";
}

namespace {

template <typename Function>
bool Find(HMODULE library, WORD ordinal, Function& function, std::string& error) {
    // MAKEINTRESOURCEA packs the ordinal into the name argument, which is how GetProcAddress tells
    // a number from a string. The step through void* lets the generic function pointer be cast to
    // the operation's own type.
    function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
    if (function == nullptr)
        error = "the module has no export at ordinal " + std::to_string(ordinal);
    return function != nullptr;
}

}  // namespace

bool LoadModule(const std::string& path, ModuleApi& api, std::string& error) {
    // The name as given where it fits (the loader searches for a bare name
    // as it always does), the long form only where the name needs it.
    const std::wstring name = path.size() < MAX_PATH ? host::Widened(path) : host::SystemPath(path);
    HMODULE library = LoadLibraryW(name.c_str());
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
    // Clearing the pointers with the handle makes a second call do nothing.
    api = ModuleApi{};
}

std::string LoadedModulePath(const ModuleApi& api) {
    const std::string path = LoadedFrom(static_cast<HMODULE>(api.library));
    return path.empty() ? DefaultModulePath() : path;
}
