/*
 * Loads REVIRU32.DLL from the running program's folder and fills the table of exports by ordinal,
 * once per program. Blocks, palettes and threads go straight to the Windows API, so these helpers
 * do not depend on Load having run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "loaded_module.h"

namespace loaded_module {

namespace {

Exports exports;

// MAKEINTRESOURCEA passes the ordinal in place of a name pointer, which is how GetProcAddress
// tells the two kinds of lookup apart.
template <typename Function>
bool Find(HMODULE library, int ordinal, Function& function) {
    function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
    if (function == nullptr) ADD_FAILURE() << "REVIRU32.DLL has no ordinal " << ordinal;
    return function != nullptr;
}

bool LoadOnce() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self);
    path.resize(path.rfind('\\') + 1);
    path += "REVIRU32.DLL";
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        ADD_FAILURE() << "cannot load " << path << " (error " << GetLastError() << ")";
        return false;
    }
    return Find(library, 1, exports.readPalette) && Find(library, 2, exports.readHeader) &&
           Find(library, 5, exports.saveHeader) && Find(library, 11, exports.setSaveOption) &&
           Find(library, 41, exports.readDib) && Find(library, 42, exports.saveDib) &&
           Find(library, 43, exports.setCallback);
}

// The parameter is the address of the caller's function object, not a copy, so that object must
// outlive the thread.
DWORD WINAPI RunOnThread(LPVOID function) {
    (*static_cast<const std::function<void()>*>(function))();
    return 0;
}

}  // namespace

const Exports* Load() {
    static const bool loaded = LoadOnce();
    return loaded ? &exports : nullptr;
}

// A movable block is a handle and not an address; its bytes can be reached only through LockBlock.
RvMemory AllocateBlock(std::uint32_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }
void* LockBlock(RvMemory block) { return GlobalLock(block); }
void UnlockBlock(RvMemory block) { GlobalUnlock(block); }
void FreeBlock(RvMemory block) { GlobalFree(block); }

std::vector<std::uint32_t> PaletteColours(RvPalette palette) {
    WORD count = 0;
    // For a palette GetObject stores the number of entries as a WORD, hence the two-byte count. No
    // palette, or a handle it refuses, gives an empty list.
    if (palette == nullptr || GetObjectA(palette, sizeof count, &count) == 0) return {};
    std::vector<PALETTEENTRY> entries(count);
    entries.resize(GetPaletteEntries(palette, 0, count, entries.data()));
    std::vector<std::uint32_t> colours;
    // Red ends up in the high byte: 0x12, 0x34, 0x56 gives 0x123456.
    for (const PALETTEENTRY& e : entries)
        colours.push_back(std::uint32_t{e.peRed} << 16 | std::uint32_t{e.peGreen} << 8 | e.peBlue);
    return colours;
}

void DeletePalette(RvPalette palette) { DeleteObject(palette); }

void RunTogether(const std::function<void()>& first, const std::function<void()>& second) {
    // The const_cast is only for the untyped thread parameter; RunOnThread turns it back into a
    // pointer to const.
    HANDLE threads[2] = {CreateThread(nullptr, 0, RunOnThread,
                                      const_cast<std::function<void()>*>(&first), 0, nullptr),
                         CreateThread(nullptr, 0, RunOnThread,
                                      const_cast<std::function<void()>*>(&second), 0, nullptr)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    // TRUE waits for both threads and not just the first to end. The wait has no time limit, so a
    // function that never returns hangs the test program.
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
}

}  // namespace loaded_module
