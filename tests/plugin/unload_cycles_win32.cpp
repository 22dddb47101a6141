/*
 * Loads and unloads the DLL beside the running executable and measures the process by walking its
 * address space and probing its handle table. Load resolves the four functions by export ordinal,
 * so those numbers must match the DLL's export table. Unload releases the reference Load took.
 */
#include <windows.h>

#include <string>

#include "unload_cycles.h"

namespace unload_cycles {

namespace {

std::string ModulePath() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self);
    path.resize(path.rfind('\\') + 1);
    return path + "REVIRU32.DLL";
}

template <typename Function>
void Find(HMODULE library, int ordinal, Function& function) {
    function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

Footprint Measure() {
    Footprint footprint;
    MEMORY_BASIC_INFORMATION region{};
    // Each step starts where the last region ended; VirtualQuery fails past the user address
    // range, which ends the walk.
    for (auto* address = static_cast<char*>(nullptr);
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        // Reserved and free regions are left out, since they take no committed memory.
        if (region.State == MEM_COMMIT) footprint.committedBytes += region.RegionSize;
        if (region.RegionSize == 0) break;
    }
    // Handle values are multiples of 4, the lowest free one given first: the
    // value of a new handle, in handles, grows by one with every handle that
    // stays open.
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // A probe of 0x40 gives 64 / 4 = 16.
    footprint.handles = reinterpret_cast<std::uintptr_t>(probe) / 4;
    // Left open, the probe would itself raise the next measurement by one.
    CloseHandle(probe);
    return footprint;
}

bool CountsMemory() { return true; }

Module Load() {
    Module module;
    HMODULE library = LoadLibraryA(ModulePath().c_str());
    if (library == nullptr) return module;
    module.library = library;
    Find(library, 2, module.readHeader);
    Find(library, 41, module.readDib);
    Find(library, 5, module.saveHeader);
    Find(library, 42, module.saveDib);
    return module;
}

void Unload(const Module& module) { FreeLibrary(static_cast<HMODULE>(module.library)); }

// GetModuleHandleA adds no reference, so there is nothing to release here.
bool StillLoaded() { return GetModuleHandleA(ModulePath().c_str()) != nullptr; }

}  // namespace unload_cycles
