// The fuzz support on Windows: a temporary file that the system deletes when
// it is closed, GDI palettes, and the module's resources linked into the
// program itself.
#include <windows.h>

#include "fuzz_support.h"
#include "platform/module_instance.h"

namespace fuzz {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
    char directory[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, directory) == 0 || GetTempFileNameA(directory, "rvf", 0, path) == 0)
        return;
    handle_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    std::size_t written = 0;
    while (written < size) {
        DWORD put = 0;
        const DWORD count = static_cast<DWORD>(size - written);
        if (!WriteFile(handle_, data + written, count, &put, nullptr) || put == 0) return;
        written += put;
    }
    open_ = SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == 0;
}

MemoryFile::~MemoryFile() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

Bytes MemoryFile::Contents() const {
    Bytes contents;
    const DWORD before = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    std::uint8_t chunk[65536];
    DWORD got = 0;
    while (ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got > 0)
        contents.insert(contents.end(), chunk, chunk + got);
    SetFilePointer(handle_, static_cast<LONG>(before), nullptr, FILE_BEGIN);
    return contents;
}

void PrepareModule() {
    // A program has no DLL entry call: the string resources the save reads
    // come from the resource script linked into the program.
    platform::KeepModuleInstance(GetModuleHandleA(nullptr));
}

void DeletePalette(RvPalette palette) { DeleteObject(palette); }

}  // namespace fuzz
