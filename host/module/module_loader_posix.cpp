// Loading the portable module with dlopen; the operations are found by name.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "module/module_api.h"
#include "module/portable_services.h"

// Opens the module with dlopen, fills a ModuleApi with its operations, and later closes it and
// empties the table. LoadModule accepts a library once the required operations and services are
// found, and closes it again otherwise. UnloadModule and LoadedModulePath work from the handle
// left in api.library; without one, the path falls back to the default beside the program.
std::string DefaultModulePath() {
    // Next to the program, as a Windows host finds its DLL.
    char self[4096];
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "libreviru32.so";
    std::string path(self, static_cast<std::size_t>(length));
    // For /usr/bin/reviru the last slash is at 8, so nine characters stay; with no slash, npos + 1
    // wraps to 0 and the bare name remains.
    return path.substr(0, path.rfind('/') + 1) + "libreviru32.so";
}

namespace {

template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& error) {
    return host::FindSymbol(library, "operation", name, function, error);
}

}  // namespace

bool LoadModule(const std::string& path, ModuleApi& api, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = "cannot load the module " + path + (reason ? std::string(": ") + reason : "");
        return false;
    }
    // The chain stops at the first missing name, so `error` names that one. Pointers found before
    // it stay in `api` after dlclose, so use `api` only after true.
    const bool found = Find(library, "fioReadPalette", api.readPalette, error) &&
                       Find(library, "fioReadHeader", api.readHeader, error) &&
                       Find(library, "fioSaveHeader", api.saveHeader, error) &&
                       Find(library, "fioNeedSaveOption", api.needSaveOption, error) &&
                       Find(library, "fioNeedReadOption", api.needReadOption, error) &&
                       Find(library, "fioSetSaveOption", api.setSaveOption, error) &&
                       Find(library, "fioReadDIBImg", api.readDibImg, error) &&
                       Find(library, "fioSaveDIBImg", api.saveDibImg, error) &&
                       Find(library, "fioSetWaitingCallback", api.setWaitingCallback, error) &&
                       Find(library, "fioGetCap", api.getCap, error) &&
                       host::BindPortableServices(library, error);
    // The dialog presenter is optional: without it only `reviru options` fails.
    std::string noDialog;
    if (found) host::BindDialogServices(library, noDialog);
    if (found)
        api.library = library;
    else
        dlclose(library);
    return found;
}

void UnloadModule(ModuleApi& api) {
    if (api.library != nullptr) dlclose(api.library);
    api = ModuleApi{};
}

std::string LoadedModulePath(const ModuleApi& api) {
    link_map* map = nullptr;
    if (api.library == nullptr || dlinfo(api.library, RTLD_DI_LINKMAP, &map) != 0 ||
        map == nullptr || map->l_name == nullptr)
        return DefaultModulePath();
    // Links are followed, so a profile placed beside the module lies beside the real file, not the
    // link.
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
}
