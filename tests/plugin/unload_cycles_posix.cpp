/*
 * Loads and unloads the shared library that sits beside the running executable and measures the
 * process through /proc. Load fills a Module with the library handle and four functions looked up
 * by name, and Unload gives back the reference Load took. Measure is meant to be compared with an
 * earlier Measure, not read alone.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "unload_cycles.h"

namespace unload_cycles {

namespace {

std::string ModulePath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "libreviru32.so";
    const std::string path(self, static_cast<std::size_t>(length));
    // The slash stays: in "/build/tests/run" the last one is at 12, so 13 characters are kept.
    return path.substr(0, path.rfind('/') + 1) + "libreviru32.so";
}

template <typename Function>
void Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

Footprint Measure() {
    Footprint footprint;
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    footprint.committedBytes = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // The count includes ".", ".." and opendir's own descriptor, an offset that cancels out
    // between two measurements.
    if (DIR* descriptors = opendir("/proc/self/fd")) {
        while (readdir(descriptors) != nullptr) ++footprint.handles;
        closedir(descriptors);
    }
    return footprint;
}

bool CountsMemory() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

Module Load() {
    Module module;
    void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return module;
    module.library = library;
    Find(library, "fioReadHeader", module.readHeader);
    Find(library, "fioReadDIBImg", module.readDib);
    Find(library, "fioSaveHeader", module.saveHeader);
    Find(library, "fioSaveDIBImg", module.saveDib);
    return module;
}

void Unload(const Module& module) { dlclose(module.library); }

bool StillLoaded() {
    // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which must be closed again or
    // the library would stay resident.
    void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr) return false;
    dlclose(library);
    return true;
}

}  // namespace unload_cycles
