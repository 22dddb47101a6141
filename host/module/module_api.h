// The module as a host sees it: the ten operations, found in the loaded
// library (by ordinal on Windows, by name elsewhere).
#pragma once

#include <string>

#include "reviru32.h"

struct ModuleApi {
    RvPalette(RV_API* readPalette)(RvFile) = nullptr;                                //  1
    int32_t(RV_API* readHeader)(RvFile, ImageHeader*, int32_t) = nullptr;            //  2
    int32_t(RV_API* saveHeader)(int32_t, ImageHeader*, int32_t, int32_t) = nullptr;  //  5
    int32_t(RV_API* needSaveOption)() = nullptr;                                     //  9
    int32_t(RV_API* needReadOption)() = nullptr;                                     // 10
    int32_t(RV_API* setSaveOption)() = nullptr;                                      // 11
    int32_t(RV_API* readDibImg)(RvFile, ImageBuffer*, int32_t) = nullptr;            // 41
    int32_t(RV_API* saveDibImg)(RvFile, ImageBuffer*, int32_t) = nullptr;            // 42
    void(RV_CDECL* setWaitingCallback)(WaitingCallback) = nullptr;                   // 43
    int32_t(RV_API* getCap)(void*) = nullptr;                                        // 52
    void* library = nullptr;  // the loaded library's handle
};

// Where the module lies: next to the host program.
std::string DefaultModulePath();

// Loads the module at `path` and finds its ten operations. On failure returns
// false and says why in `error`. The module stays loaded until UnloadModule.
bool LoadModule(const std::string& path, ModuleApi& api, std::string& error);
void UnloadModule(ModuleApi& api);

// The full path of the loaded module's file.
std::string LoadedModulePath(const ModuleApi& api);
