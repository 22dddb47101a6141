/*
 * Loads libreviru32.so from the running program's own folder and looks up its functions by name
 * into two tables. One table goes to the tests through Load; the other stays here and serves the
 * block and palette helpers. Those helpers call through pointers that are null until Load has
 * succeeded, so a test must call Load and check its result first. RunTogether needs nothing from
 * the library.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "loaded_module.h"

namespace loaded_module {

namespace {

// The host services of the loaded library: the test program links the
// module's code as well, and its own rv functions keep other tables.
struct Services {
    decltype(&rvAllocMemory) allocate = nullptr;
    decltype(&rvLockMemory) lock = nullptr;
    decltype(&rvUnlockMemory) unlock = nullptr;
    decltype(&rvFreeMemory) free = nullptr;
    decltype(&rvGetPaletteSize) paletteSize = nullptr;
    decltype(&rvGetPaletteEntries) paletteEntries = nullptr;
    decltype(&rvDeletePalette) deletePalette = nullptr;
};

Exports exports;
Services services;

// The function type is deduced from the table field, so the untyped address from dlsym gets
// exactly the signature the field declares. A missing name is reported as a test failure and
// leaves the field null.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) ADD_FAILURE() << "the module has no " << name;
    return function != nullptr;
}

std::string OwnDirectory() {
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // program at /a/b/tests gives "/a/b/", with the slash kept for appending the file name.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0) return "./";
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

bool LoadOnce() {
    const std::string path = OwnDirectory() + "libreviru32.so";
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the library's symbols out of later lookups by other libraries. The handle is never
    // closed, so the pointers stay valid until the program ends.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        return false;
    }
    return Find(library, "fioReadPalette", exports.readPalette) &&
           Find(library, "fioReadHeader", exports.readHeader) &&
           Find(library, "fioSaveHeader", exports.saveHeader) &&
           Find(library, "fioSetSaveOption", exports.setSaveOption) &&
           Find(library, "fioReadDIBImg", exports.readDib) &&
           Find(library, "fioSaveDIBImg", exports.saveDib) &&
           Find(library, "fioSetWaitingCallback", exports.setCallback) &&
           Find(library, "rvAllocMemory", services.allocate) &&
           Find(library, "rvLockMemory", services.lock) &&
           Find(library, "rvUnlockMemory", services.unlock) &&
           Find(library, "rvFreeMemory", services.free) &&
           Find(library, "rvGetPaletteSize", services.paletteSize) &&
           Find(library, "rvGetPaletteEntries", services.paletteEntries) &&
           Find(library, "rvDeletePalette", services.deletePalette);
}

}  // namespace

const Exports* Load() {
    // The static is initialised once, even with several threads calling. A failure is remembered
    // too: later calls return null without trying again.
    static const bool loaded = LoadOnce();
    return loaded ? &exports : nullptr;
}

RvMemory AllocateBlock(std::uint32_t bytes) { return services.allocate(bytes); }
void* LockBlock(RvMemory block) { return services.lock(block); }
void UnlockBlock(RvMemory block) { services.unlock(block); }
void FreeBlock(RvMemory block) { services.free(block); }

std::vector<std::uint32_t> PaletteColours(RvPalette palette) {
    std::vector<RvPaletteEntry> entries(services.paletteSize(palette));
    // The list is cut to the number of entries really copied, which may be less than the size
    // asked for.
    entries.resize(
        services.paletteEntries(palette, 0, static_cast<uint32_t>(entries.size()), entries.data()));
    std::vector<std::uint32_t> colours;
    for (const RvPaletteEntry& e : entries)
        colours.push_back(std::uint32_t{e.red} << 16 | std::uint32_t{e.green} << 8 | e.blue);
    return colours;
}

void DeletePalette(RvPalette palette) { services.deletePalette(palette); }

void RunTogether(const std::function<void()>& first, const std::function<void()>& second) {
    std::thread one(first);
    std::thread two(second);
    // Both joins must come before the return: destroying a std::thread that is still joinable ends
    // the program.
    one.join();
    two.join();
}

}  // namespace loaded_module
